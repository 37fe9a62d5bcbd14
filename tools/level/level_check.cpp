// vexbolt-level: loads a level the way the game does and tells an arena maker what a match
// would get from it and what would spoil one.
#include <GL/freeglut.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gameplay/crate.h"
#include "level/level.h"
#include "tools/level/level_map.h"

namespace {

// Where the game puts things, mirrored here to test the arena against them.
constexpr float kRobotHeight = 17.0f;    // robots start at a waypoint's x, z at this height
constexpr float kRobotSide = 10.0f;      // a robot is about a 10-unit box
const float kPlayerStart[3] = {30, 15, 0};
constexpr float kPlayerRadius = 5.0f;
constexpr float kViewDistance = 500.0f;  // the camera's far plane
constexpr int kMinWayPoints = 3;         // robots and pickups are waypoints / 3

struct Check {
  int warnings = 0;
  void Warn(const std::string& text) {
    std::printf("warning: %s\n", text.c_str());
    ++warnings;
  }
};

std::string Point(float x, float y, float z) {
  char text[96];
  std::snprintf(text, sizeof(text), "(%.1f, %.1f, %.1f)", x, y, z);
  return text;
}

// The level's own triangles as a free geometry, to test boxes and spheres against.
bool Touches(dGeomID arena, dGeomID probe) {
  if (!arena) return false;
  dContactGeom contact;
  return dCollide(arena, probe, 1, &contact, sizeof(contact)) > 0;
}

bool BoxTouches(dGeomID arena, float x, float y, float z, float sx, float sy, float sz) {
  dGeomID box = dCreateBox(nullptr, sx, sy, sz);
  dGeomSetPosition(box, x, y, z);
  const bool touches = Touches(arena, box);
  dGeomDestroy(box);
  return touches;
}

bool SphereTouches(dGeomID arena, const float p[3], float radius) {
  dGeomID sphere = dCreateSphere(nullptr, radius);
  dGeomSetPosition(sphere, p[0], p[1], p[2]);
  const bool touches = Touches(arena, sphere);
  dGeomDestroy(sphere);
  return touches;
}

// The game's loader needs a GL context for textures, the display list and the lights.
bool OpenHiddenWindow(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
  glutInitWindowSize(64, 64);
  glutCreateWindow("vexbolt-level");
  glutHideWindow();
  return true;
}

void ReportLights(const Level& level, Check& check) {
  std::printf("Lights: %d set up of %zu light objects\n", level.lightCount, level.model.scene.lights.size());
  int k = 0;
  int lightNamed = 0;
  for (const SceneLight& light : level.model.scene.lights) {
    const bool namedLight = light.name.find("Light") != std::string::npos;
    lightNamed += namedLight;
    const ObjectRole role = ClassifyObject(light.name, k);
    if (role == ObjectRole::Light) {
      std::printf("  GL_LIGHT%d \"%s\" at %s colour (%.2f, %.2f, %.2f)\n", k, light.name.c_str(),
                  Point(level.lightPositions[k][0], level.lightPositions[k][1], level.lightPositions[k][2]).c_str(),
                  light.color[0], light.color[1], light.color[2]);
      ++k;
    } else if (role == ObjectRole::None) {
      std::printf("  skipped \"%s\": %s\n", light.name.c_str(),
                  namedLight ? "eight lights are already set up" : "its name holds no \"Light\", \"Box\" or \"WP\"");
    }
  }
  if (lightNamed > maxLevelLights) {
    check.Warn(std::to_string(lightNamed) + " objects are named \"Light\"; only the first " +
               std::to_string(maxLevelLights) + " light the arena");
  }
  if (level.lightCount == 0) check.Warn("no lights: the arena is lit by the dim ambient light only");
}

void CheckCrates(const Level& level, dGeomID arena, Check& check, std::vector<MapMarker>& markers) {
  std::printf("Crates: %zu\n", level.crateX.size());
  for (size_t i = 0; i < level.crateX.size(); ++i) {
    const float x = level.crateX[i], y = level.crateY[i], z = level.crateZ[i];
    std::printf("  crate %zu at %s\n", i, Point(x, y, z).c_str());
    markers.push_back({MarkerKind::Crate, x, z, kCrateSideX / 2, kCrateSideZ / 2});
    if (BoxTouches(arena, x, y, z, kCrateSideX, kCrateSideY, kCrateSideZ)) {
      check.Warn("crate " + std::to_string(i) + " at " + Point(x, y, z) + " is inside the arena's geometry");
      markers.push_back({MarkerKind::Problem, x, z, kCrateSideX / 2 + 2, kCrateSideZ / 2 + 2});
    }
  }
}

void CheckWayPoints(const Level& level, dGeomID arena, Check& check, std::vector<MapMarker>& markers) {
  const std::vector<WayPoint*> points = level.GetWayPoints();
  std::printf("Waypoints: %zu\n", points.size());
  const std::vector<dReal>& v = level.collisionVertices;
  for (size_t i = 0; i < points.size(); ++i) {
    const WayPoint& p = *points[i];
    float farthest = 0;
    for (size_t k = 0; k + 3 < v.size(); k += 4) {
      const float dx = float(v[k]) - p.x, dy = float(v[k + 1]) - p.y, dz = float(v[k + 2]) - p.z;
      farthest = std::max(farthest, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    std::printf("  waypoint %zu at %s\n", i, Point(p.x, p.y, p.z).c_str());
    markers.push_back({MarkerKind::WayPoint, p.x, p.z, 0, 0});
    if (BoxTouches(arena, p.x, kRobotHeight, p.z, kRobotSide, kRobotSide, kRobotSide)) {
      check.Warn("waypoint " + std::to_string(i) + ": a robot at " + Point(p.x, kRobotHeight, p.z) +
                 " would start inside the arena's geometry");
      markers.push_back({MarkerKind::Problem, p.x, p.z, kRobotSide / 2, kRobotSide / 2});
    }
    if (farthest > kViewDistance) {
      char text[160];
      std::snprintf(text, sizeof(text), "waypoint %zu: geometry up to %.0f units away, beyond the %.0f-unit view",
                    i, farthest, kViewDistance);
      check.Warn(text);
    }
  }
  if (points.size() < size_t(kMinWayPoints)) {
    check.Warn("fewer than " + std::to_string(kMinWayPoints) + " waypoints (\"WP\" objects): no robots and no pickups");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "Usage - vexbolt-level LEVELFILE [MAP.png]\n");
    return 2;
  }
  dInitODE2(0);
  Level level;
  if (!level.ReadLevelFile(argv[1])) return 1;
  // The game says nothing about an unreadable arena; an arena maker wants to know.
  {
    Loader3ds probe;
    if (!probe.Load(level.modelFileName)) {
      std::fprintf(stderr, "Cannot read the arena \"%s\" named by %s\n", level.modelFileName, argv[1]);
      return 1;
    }
  }
  const bool withGl = OpenHiddenWindow(argc, argv);
  if (!(withGl ? level.Load(argv[1]) : level.LoadWithoutGl(argv[1]))) return 1;

  std::printf("Level file: %s\nArena: %s%s\n", argv[1], level.modelFileName,
              withGl ? "" : " (read without GL: textures not checked)");
  std::printf("Triangles: %zu (vertices %zu, meshes %zu)\n", level.collisionIndices.size() / 3,
              level.collisionVertices.size() / 4, level.model.scene.meshes.size());
  Check check;
  if (level.collisionIndices.empty()) check.Warn("no triangles: nothing to stand on or collide with");

  dGeomID arena = level.triMeshData ? dCreateTriMesh(nullptr, level.triMeshData, nullptr, nullptr, nullptr) : nullptr;
  std::vector<MapMarker> markers;
  ReportLights(level, check);
  for (int k = 0; k < level.lightCount; ++k) {
    markers.push_back({MarkerKind::Light, level.lightPositions[k][0], level.lightPositions[k][2], 0, 0});
  }
  CheckCrates(level, arena, check, markers);
  CheckWayPoints(level, arena, check, markers);
  const size_t perMatch = level.wayPoints.size() / kMinWayPoints;
  std::printf("Robots: %zu\nPickup cap: %zu\n", perMatch, perMatch);

  markers.push_back({MarkerKind::Start, kPlayerStart[0], kPlayerStart[2], 0, 0});
  if (SphereTouches(arena, kPlayerStart, kPlayerRadius)) {
    check.Warn("the player's start " + Point(kPlayerStart[0], kPlayerStart[1], kPlayerStart[2]) +
               " is blocked by the arena's geometry");
    markers.push_back({MarkerKind::Problem, kPlayerStart[0], kPlayerStart[2], kPlayerRadius, kPlayerRadius});
  }
  std::printf("%d warning%s\n", check.warnings, check.warnings == 1 ? "" : "s");

  int status = 0;
  if (argc == 3) {
    if (WriteLevelMap(level, markers, argv[2])) {
      std::printf("Map: %s\n", argv[2]);
    } else {
      status = 1;
    }
  }
  if (arena) dGeomDestroy(arena);
  return status;
}
