#include "tools/arena/arena_build.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "level/level.h"
#include "tools/content/arena_parts.h"

namespace {

const V3 kPlayerStart{30, 15, 0};  // where the game puts the player
constexpr float kViewReach = 500;  // the camera's far plane
constexpr float kTessellation = 20;  // per-vertex lights show as pools on cells this size
constexpr float kTile = 40;          // texture repeat
constexpr float kTrimHeight = 6;     // hazard band at the foot of walls
constexpr float kCrateCentre = 8.5f; // crates are 16 high and stand a little above the floor
constexpr float kHoverHeight = 15;   // waypoints and starts: where robots and players hover
// A mesh's face indices are 16-bit: a new mesh is begun before one can overflow.
constexpr size_t kMeshVertexLimit = 60000;

// One surface kind of the arena: its material and the meshes that hold it.
enum SurfaceKind { kFloor, kCeiling, kWalls, kTrim, kRaised, kCover, kLamps, kRods, kSurfaceCount };
const char* const kSurfaceNames[kSurfaceCount] = {"Floor",     "Ceiling",  "WallPanels", "HazardTrim",
                                                  "DeckPlate", "Concrete", "LampGlass",  "LampRods"};

struct Meshes {
  std::vector<MeshBuilder> of[kSurfaceCount];

  MeshBuilder& Open(SurfaceKind s) {
    std::vector<MeshBuilder>& list = of[s];
    if (list.empty() || list.back().VertexCount() > kMeshVertexLimit) {
      std::string name = kSurfaceNames[s];
      if (!list.empty()) name += std::to_string(list.size() + 1);
      list.emplace_back(name, kSurfaceNames[s]);
    }
    return list.back();
  }
};

struct Placement {
  const ArenaSource& source;
  int startColumn = 0, startRow = 0;

  V3 Centre(int column, int row, float y) const {
    return {kPlayerStart.x + float(column - startColumn) * source.cell, y,
            kPlayerStart.z + float(row - startRow) * source.cell};
  }
};

Placement Place(const ArenaSource& source) {
  Placement p{source};
  for (int row = 0; row < source.rows; ++row)
    for (int column = 0; column < source.columns; ++column)
      if (source.At(column, row).kind == CellKind::Start) {
        p.startColumn = column;
        p.startRow = row;
      }
  return p;
}

bool Open(const ArenaSource& source, int column, int row) {
  return column >= 0 && row >= 0 && column < source.columns && row < source.rows &&
         source.At(column, row).kind != CellKind::Wall;
}

// The flat height of a cell's top; a ramp's is its low end.
float FlatHeight(const ArenaSource& source, int column, int row);

const int kStepX[4] = {1, -1, 0, 0};  // by RampDirection: East, West, South, North
const int kStepZ[4] = {0, 0, 1, -1};

float RampLow(const ArenaSource& source, int column, int row) {
  const int d = int(source.At(column, row).rise);
  const int bc = column - kStepX[d], br = row - kStepZ[d];
  if (!Open(source, bc, br) || source.At(bc, br).kind == CellKind::Ramp) return 0;
  return FlatHeight(source, bc, br);
}

float FlatHeight(const ArenaSource& source, int column, int row) {
  const PlanCell& cell = source.At(column, row);
  switch (cell.kind) {
    case CellKind::Raised: return float(cell.level) * kStepHeight;
    case CellKind::Cover: return kCoverHeight;
    case CellKind::Ramp: return RampLow(source, column, row);
    default: return 0;
  }
}

// Corner heights of a cell's top: north-west, north-east, south-east, south-west.
struct Corners {
  float h[4];
};

Corners TopCorners(const ArenaSource& source, int column, int row) {
  const float low = FlatHeight(source, column, row);
  Corners c{{low, low, low, low}};
  const PlanCell& cell = source.At(column, row);
  if (cell.kind != CellKind::Ramp) return c;
  const float high = low + kStepHeight;
  // The two corners on the side the ramp rises toward.
  const int raised[4][2] = {{1, 2}, {0, 3}, {2, 3}, {0, 1}};
  for (int k : raised[int(cell.rise)]) c.h[k] = high;
  return c;
}

// The cell's four edges, each as two corner numbers running so that a face from the first to the
// second and upward faces out of the cell; and the neighbour beyond it.
struct Edge {
  int c0, c1, dx, dz;
};
const Edge kEdges[4] = {{2, 1, 1, 0}, {0, 3, -1, 0}, {3, 2, 0, 1}, {1, 0, 0, -1}};

SurfaceKind TopSurface(CellKind kind) {
  if (kind == CellKind::Raised || kind == CellKind::Ramp) return kRaised;
  if (kind == CellKind::Cover) return kCover;
  return kFloor;
}

// A step face on the cell's edge from the neighbour's heights up to the cell's, facing the
// neighbour; corners where the cell is not higher close to a point.
void StepFace(MeshBuilder& m, V3 p0, V3 p1, float bottom0, float bottom1, float top0, float top1) {
  const float length = Length(p1 - p0);
  const uint16_t a = m.Vertex({p0.x, bottom0, p0.z}, 0, 0), b = m.Vertex({p1.x, bottom1, p1.z}, length / kTile, 0),
                 c = m.Vertex({p1.x, top1, p1.z}, length / kTile, (top1 - bottom1) / kTile),
                 d = m.Vertex({p0.x, top0, p0.z}, 0, (top0 - bottom0) / kTile);
  if (top1 > bottom1) m.Triangle(a, b, c, 1);
  if (top0 > bottom0) m.Triangle(a, c, d, 1);
}

void BuildCell(const ArenaSource& source, const Placement& place, int column, int row, Meshes& meshes) {
  const float half = source.cell / 2;
  const V3 centre = place.Centre(column, row, 0);
  const V3 corner[4] = {{centre.x - half, 0, centre.z - half},
                        {centre.x + half, 0, centre.z - half},
                        {centre.x + half, 0, centre.z + half},
                        {centre.x - half, 0, centre.z + half}};
  const Corners top = TopCorners(source, column, row);
  const CellKind kind = source.At(column, row).kind;
  auto at = [&](int k, float y) { return V3{corner[k].x, y, corner[k].z}; };

  // Top, from the south-west corner, facing up.
  const V3 sw = at(3, top.h[3]);
  meshes.Open(TopSurface(kind)).TiledPatch(sw, at(2, top.h[2]) - sw, at(0, top.h[0]) - sw, kTessellation, kTile);
  meshes.Open(kCeiling).TiledPatch(at(0, source.height), {source.cell, 0, 0}, {0, 0, source.cell}, kTessellation,
                                   kTile);

  for (const Edge& e : kEdges) {
    const int nc = column + e.dx, nr = row + e.dz;
    if (!Open(source, nc, nr)) {
      // A wall facing into the cell, from its lower corner up to the ceiling.
      const float bottom = std::min(top.h[e.c0], top.h[e.c1]);
      HallWall(meshes.Open(kWalls), meshes.Open(kTrim), at(e.c1, bottom), corner[e.c0] - corner[e.c1],
               source.height - bottom, kTrimHeight, kTessellation, kTile);
      continue;
    }
    // The neighbour's corners on this edge are its opposite edge's, in reverse.
    const Corners other = TopCorners(source, nc, nr);
    const Edge& back = kEdges[(&e - kEdges) ^ 1];
    const float b0 = other.h[back.c1], b1 = other.h[back.c0];
    if (top.h[e.c0] <= b0 && top.h[e.c1] <= b1) continue;
    StepFace(meshes.Open(kind == CellKind::Cover ? kCover : kTrim), corner[e.c0], corner[e.c1], b0, b1,
             std::max(top.h[e.c0], b0), std::max(top.h[e.c1], b1));
  }
}

float LampHeight(const ArenaSource& source) { return std::round(source.height * 0.47f); }

}  // namespace

bool CheckPlacement(const ArenaSource& source, std::vector<ArenaError>& errors) {
  int lo[2] = {source.columns, source.rows}, hi[2] = {-1, -1};
  const PlanCell* last = nullptr;
  for (int row = 0; row < source.rows; ++row)
    for (int column = 0; column < source.columns; ++column) {
      if (!Open(source, column, row)) continue;
      lo[0] = std::min(lo[0], column), hi[0] = std::max(hi[0], column);
      lo[1] = std::min(lo[1], row), hi[1] = std::max(hi[1], row);
      last = &source.At(column, row);
    }
  if (last == nullptr) return true;
  const float w = float(hi[0] - lo[0] + 1) * source.cell, d = float(hi[1] - lo[1] + 1) * source.cell;
  const float reach = std::sqrt(w * w + d * d + source.height * source.height);
  if (reach <= kViewReach) return true;
  char text[128];
  std::snprintf(text, sizeof(text), "the open plan spans %.0f units corner to corner, beyond the view's %.0f-unit reach",
                reach, kViewReach);
  errors.push_back({last->line, last->column, text});
  return false;
}

SceneDesc BuildArena(const ArenaSource& source, MarkerCells& cells) {
  const Placement place = Place(source);
  Meshes meshes;
  std::vector<LightDesc> lights, crates, wayPoints, starts;
  const float white[3] = {1, 1, 1};
  for (int row = 0; row < source.rows; ++row)
    for (int column = 0; column < source.columns; ++column) {
      const PlanCell& cell = source.At(column, row);
      if (cell.kind == CellKind::Wall) continue;
      BuildCell(source, place, column, row, meshes);
      switch (cell.kind) {
        case CellKind::Light: {
          const V3 p = place.Centre(column, row, LampHeight(source));
          AddLamp(meshes.Open(kLamps), meshes.Open(kRods), p, source.height);
          lights.push_back(Marker(Numbered("Light", int(lights.size()) + 1), p,
                                  source.lightColors[cell.light - 'A']));
          break;
        }
        case CellKind::Crate:
          crates.push_back(Marker(Numbered("Box", int(crates.size()) + 1), place.Centre(column, row, kCrateCentre), white));
          cells.crates.push_back(&cell);
          break;
        case CellKind::WayPoint:
          wayPoints.push_back(
              Marker(Numbered("WP", int(wayPoints.size()) + 1), place.Centre(column, row, kHoverHeight), white));
          cells.wayPoints.push_back(&cell);
          break;
        case CellKind::Start:
          cells.start = &cell;
          break;
        case CellKind::OtherStart:
          starts.push_back(
              Marker(otherStartNames[cells.otherStarts.size()], place.Centre(column, row, kHoverHeight), white));
          cells.otherStarts.push_back(&cell);
          break;
        default:
          break;
      }
    }

  SceneDesc scene;
  const std::string* textures[kSurfaceCount] = {&source.floorTexture, &source.ceilingTexture, &source.wallTexture,
                                                &source.trimTexture,  &source.raisedTexture,  &source.coverTexture};
  const float shine[6][2] = {{0.15f, 25}, {0.05f, 10}, {0.2f, 30}, {0.1f, 10}, {0.5f, 50}, {0.05f, 5}};
  for (int s = 0; s < kLamps; ++s)
    scene.materials.push_back(
        Surface(kSurfaceNames[s], textures[s]->c_str(), 0.95f, shine[s][0], int(shine[s][1])));
  scene.materials.push_back(LampGlass());
  scene.materials.push_back(LampRods());
  for (const std::vector<MeshBuilder>& list : meshes.of)
    for (const MeshBuilder& m : list)
      if (m.FaceCount() > 0) scene.meshes.push_back(m.ToDesc());
  for (const std::vector<LightDesc>* kind : {&lights, &crates, &wayPoints, &starts})
    scene.lights.insert(scene.lights.end(), kind->begin(), kind->end());
  return scene;
}
