// The sample arena: a closed, lit hall with pillars, low walls and a raised platform with a ramp,
// the light, crate and waypoint markers, and the level file that names it. Built in world axes
// (y up, floor at y = 0); the markers are 3DS light objects told apart by their names.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/content/arena_parts.h"
#include "tools/content/content.h"
#include "tools/content/geometry.h"
#include "tools/writer3ds.h"

namespace {

// ---- Parameters ---------------------------------------------------------------------------------

const char* kLevelFile = "sample.level";
const char* kArenaFile = "resources/arena.3ds";

struct HallParams {
  float half = 160;     // footprint from -half to +half on x and z
  float height = 72;
  float trim = 6;       // hazard band at the foot of the walls
  float cell = 20;      // tessellation, so per-vertex lights show as pools
  float tile = 40;      // texture repeat on floor, walls and ceiling
};
const HallParams kHall;

struct Block {
  V3 lo, hi;
};
// Full-height pillars and low walls (cover that bombs cannot pass).
const Block kPillars[] = {{{92, 0, 22}, {108, 72, 38}},
                          {{-60, 0, 84}, {-44, 72, 100}},
                          {{-60, 0, -100}, {-44, 72, -84}}};
const Block kLowWalls[] = {{{0, 0, 89}, {40, 12, 95}}, {{0, 0, -95}, {40, 12, -89}}};

// Raised platform against the west wall and the ramp that climbs to it from the east.
struct PlatformParams {
  float x0 = -160, x1 = -110, z0 = -50, z1 = 50, height = 12;
  float rampEnd = -70, rampZ0 = -15, rampZ1 = 15;
};
const PlatformParams kPlatform;

struct Lamp {
  const char* name;
  V3 position;
  float color[3];
};
// Few and moderate lights hung low: with the game's weak linear fall-off, more or brighter lights
// add up to a flat white and the pools of light disappear.
const Lamp kLamps[] = {
    {"Light01", {-80, 34, -85}, {0.6f, 0.42f, 0.25f}},   // warm
    {"Light02", {-80, 34, 85}, {0.22f, 0.34f, 0.62f}},   // cool blue
    {"Light03", {85, 34, -85}, {0.2f, 0.5f, 0.4f}},      // teal
    {"Light04", {85, 34, 85}, {0.62f, 0.34f, 0.15f}},    // orange
    {"Light05", {-135, 32, 0}, {0.5f, 0.48f, 0.42f}},    // over the platform
    {"Light06", {130, 34, 0}, {0.65f, 0.16f, 0.12f}},    // red, at the far end of the start view
};

// Crate centres: 8 above the floor they stand on (crates are 13 x 16 x 19).
const V3 kCrates[] = {{88, 8.5f, 92},  {104, 8.5f, 92}, {88, 8.5f, -92},  {104, 8.5f, -92},
                      {-40, 8.5f, 0},  {-40, 8.5f, 24}, {-135, 20.5f, 30}, {-135, 20.5f, -30}};

// Waypoints at hover height: a ring around the open floor (east of the platform) whose
// neighbours are each other's nearest, so patrols go round, and four inner points that join it.
// Every leg between nearest neighbours is clear of pillars, low walls, the platform and crates.
const float kWay[][2] = {{-90, -135}, {-15, -135}, {60, -135},  {135, -135}, {135, -67.5f}, {135, 0},
                         {135, 67.5f}, {135, 135},  {60, 135},   {-15, 135},  {-90, 135},   {-90, 67.5f},
                         {-90, 0},     {-90, -67.5f}, {-15, -50}, {60, -50},   {60, 50},     {-15, 50}};
const float kWayHeight = 15;

void Hall(MeshBuilder& floor, MeshBuilder& ceiling, MeshBuilder& walls, MeshBuilder& trim) {
  const HallParams& h = kHall;
  float s = h.half, w = 2 * s;
  floor.TiledPatch({-s, 0, s}, {w, 0, 0}, {0, 0, -w}, h.cell, h.tile);
  ceiling.TiledPatch({-s, h.height, -s}, {w, 0, 0}, {0, 0, w}, h.cell, h.tile);
  const V3 corners[][2] = {{{-s, 0, -s}, {w, 0, 0}},    // north, facing +z
                           {{s, 0, s}, {-w, 0, 0}},     // south, facing -z
                           {{-s, 0, s}, {0, 0, -w}},    // west, facing +x
                           {{s, 0, -s}, {0, 0, w}}};    // east, facing -x
  for (const auto& c : corners) HallWall(walls, trim, c[0], c[1], h.height, h.trim, h.cell, h.tile);
}

void Platform(MeshBuilder& plate, MeshBuilder& trim) {
  const PlatformParams& p = kPlatform;
  const float cell = kHall.cell, tile = kHall.tile;
  float h = p.height;
  // Top, and the three faces open to the hall (the fourth stands against the west wall).
  plate.TiledPatch({p.x0, h, p.z1}, {p.x1 - p.x0, 0, 0}, {0, 0, p.z0 - p.z1}, cell, tile);
  int along = int((p.z1 - p.z0) / cell);
  trim.Patch({p.x1, 0, p.z1}, {0, 0, p.z0 - p.z1}, {0, h, 0}, along, 1, 0, 0, (p.z1 - p.z0) / (2 * h), 1);
  int across = int((p.x1 - p.x0) / cell) + 1;
  trim.Patch({p.x0, 0, p.z1}, {p.x1 - p.x0, 0, 0}, {0, h, 0}, across, 1, 0, 0, (p.x1 - p.x0) / (2 * h), 1);
  trim.Patch({p.x1, 0, p.z0}, {p.x0 - p.x1, 0, 0}, {0, h, 0}, across, 1, 0, 0, (p.x1 - p.x0) / (2 * h), 1);
  // Ramp down to the east: a sloped plate and two triangular sides.
  float run = p.rampEnd - p.x1, width = p.rampZ1 - p.rampZ0;
  plate.Patch({p.rampEnd, 0, p.rampZ1}, {0, 0, -width}, {-run, h, 0}, 2, 3, 0, 0, width / tile, run / tile);
  uint16_t a = trim.Vertex({p.x1, 0, p.rampZ1}, 0, 0), b = trim.Vertex({p.rampEnd, 0, p.rampZ1}, 1.5f, 0),
           c = trim.Vertex({p.x1, h, p.rampZ1}, 0, 0.5f);
  trim.Triangle(a, b, c, 1);
  a = trim.Vertex({p.rampEnd, 0, p.rampZ0}, 1.5f, 0);
  b = trim.Vertex({p.x1, 0, p.rampZ0}, 0, 0);
  c = trim.Vertex({p.x1, h, p.rampZ0}, 0, 0.5f);
  trim.Triangle(a, b, c, 1);
}

void Lamps(MeshBuilder& lamps, MeshBuilder& rods) {
  for (const Lamp& l : kLamps) AddLamp(lamps, rods, l.position, kHall.height);
}

}  // namespace

bool GenerateArena(const std::string& dir) {
  MeshBuilder floor("Floor", "Floor"), ceiling("Ceiling", "Ceiling"), walls("Walls", "WallPanels"),
      trim("Trim", "HazardTrim"), concrete("Pillars", "Concrete"), plate("Deck", "DeckPlate"),
      lamps("Lamps", "LampGlass"), rods("LampRods", "LampRods");
  Hall(floor, ceiling, walls, trim);
  for (const Block& b : kPillars) concrete.Box(b.lo, b.hi, kHall.cell, kHall.tile, 4 | 8);
  for (const Block& b : kLowWalls) concrete.Box(b.lo, b.hi, kHall.cell, kHall.tile, 8);
  Platform(plate, trim);
  Lamps(lamps, rods);

  SceneDesc scene;
  scene.materials = {Surface("Floor", texfile::kFloor, 0.95f, 0.15f, 25),
                     Surface("Ceiling", texfile::kCeiling, 0.9f, 0.05f, 10),
                     Surface("WallPanels", texfile::kWall, 0.95f, 0.2f, 30),
                     Surface("HazardTrim", texfile::kTrim, 0.95f, 0.1f, 10),
                     Surface("Concrete", texfile::kConcrete, 0.95f, 0.05f, 5),
                     Surface("DeckPlate", texfile::kPlate, 0.95f, 0.5f, 50),
                     LampGlass(),
                     LampRods()};
  for (const MeshBuilder* m : {&floor, &ceiling, &walls, &trim, &concrete, &plate, &lamps, &rods})
    scene.meshes.push_back(m->ToDesc());
  int n = 0;
  for (const Lamp& l : kLamps) scene.lights.push_back(Marker(l.name, l.position, l.color));
  const float white[3] = {1, 1, 1};
  n = 0;
  for (const V3& c : kCrates) scene.lights.push_back(Marker(Numbered("Box", ++n), c, white));
  n = 0;
  for (const auto& w : kWay) scene.lights.push_back(Marker(Numbered("WP", ++n), {w[0], kWayHeight, w[1]}, white));

  std::string arenaPath = dir + "/" + kArenaFile;
  if (!Write3ds(arenaPath, scene)) {
    std::fprintf(stderr, "content: cannot write %s\n", arenaPath.c_str());
    return false;
  }
  std::string levelPath = dir + "/" + kLevelFile;
  if (!WriteLevelFile(levelPath, kArenaFile, "")) {
    std::fprintf(stderr, "content: cannot write %s\n", levelPath.c_str());
    return false;
  }
  return true;
}
