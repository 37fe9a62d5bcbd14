/*
 * Tests a loaded level against copies of the game's own sizes and start positions and records what
 * would go wrong in a match. CheckLevel wraps the level's triangles in one temporary ODE geometry
 * and hands it to the crate, waypoint and start checks, which put a short-lived box or sphere at
 * each spot and ask for a contact. Findings gather in the shared LevelCheck: text goes to its
 * stream if it has one, while warnings and map markers are stored either way. Without mesh data
 * the contact tests find nothing and the other checks still run.
 */
#include "tools/level/level_checks.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "gameplay/crate.h"

namespace {

// Where the game puts things, mirrored here to test the arena against them.
constexpr float kRobotHeight = 17.0f;    // robots start at a waypoint's x, z at this height
constexpr float kRobotSide = 10.0f;      // a robot is about a 10-unit box
// With kPlayerRadius the tested sphere spans y 10 to 20 here, so a floor at y 0 leaves it free and
// a ledge at y 12 under it does not.
const float kPlayerStart[3] = {30, 15, 0};
constexpr float kPlayerRadius = 5.0f;
constexpr float kViewDistance = 500.0f;  // the camera's far plane
// Also the divisor in CheckLevel, so the warning threshold and the robot count change together.
constexpr int kMinWayPoints = 3;         // robots and pickups are waypoints / 3

// A report line, printf-style, when the check reports at all.
void Say(const LevelCheck& check, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Say(const LevelCheck& check, const char* format, ...) {
  if (check.out == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(check.out, format, args);
  va_end(args);
}

// Returning a string keeps the text alive until the end of the full expression, so callers can
// pass c_str() straight into Say.
std::string Point(float x, float y, float z) {
  char text[96];
  std::snprintf(text, sizeof(text), "(%.1f, %.1f, %.1f)", x, y, z);
  return text;
}

// The level's own triangles as a free geometry, to test boxes and spheres against.
bool Touches(dGeomID arena, dGeomID probe) {
  // A level without mesh data has a null arena; answering here keeps null away from dCollide.
  if (!arena) return false;
  dContactGeom contact;
  // One contact settles the question, so the buffer holds one and the count passed to dCollide
  // must not exceed that.
  return dCollide(arena, probe, 1, &contact, sizeof(contact)) > 0;
}

// Sizes are full side lengths, as dCreateBox expects, whereas map markers take halves. The box
// belongs to no space, so it must be destroyed here.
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

void ReportLights(const Level& level, LevelCheck& check) {
  Say(check, "Lights: %d set up of %zu light objects\n", level.lightCount, level.model.scene.lights.size());
  // Counts the lights accepted so far. It feeds ClassifyObject and indexes lightPositions, so this
  // walk has to accept lights in the same order as the level did when it filled that array.
  int k = 0;
  int lightNamed = 0;
  for (const SceneLight& light : level.model.scene.lights) {
    const bool namedLight = light.name.find("Light") != std::string::npos;
    lightNamed += namedLight;
    const ObjectRole role = ClassifyObject(light.name, k);
    if (role == ObjectRole::Light) {
      Say(check, "  GL_LIGHT%d \"%s\" at %s colour (%.2f, %.2f, %.2f)\n", k, light.name.c_str(),
                  Point(level.lightPositions[k][0], level.lightPositions[k][1], level.lightPositions[k][2]).c_str(),
                  light.color[0], light.color[1], light.color[2]);
      ++k;
    } else if (role == ObjectRole::None) {
      // Only objects with no role at all are listed as skipped; those with another role pass
      // without a line. A name holding "Light" that still got no role is put down to the limit on
      // lights.
      Say(check, "  skipped \"%s\": %s\n", light.name.c_str(),
                  namedLight ? "eight lights are already set up" : "its name holds no \"Light\", \"Box\" or \"WP\"");
    }
  }
  if (lightNamed > maxLevelLights) {
    check.Warn(CheckSubject::Lights, 0, std::to_string(lightNamed) + " objects are named \"Light\"; only the first " +
               std::to_string(maxLevelLights) + " light the arena");
  }
  if (level.lightCount == 0) check.Warn(CheckSubject::Lights, 0, "no lights: the arena is lit by the dim ambient light only");
}

void CheckCrates(const Level& level, dGeomID arena, LevelCheck& check) {
  Say(check, "Crates: %zu\n", level.crateX.size());
  for (size_t i = 0; i < level.crateX.size(); ++i) {
    const float x = level.crateX[i], y = level.crateY[i], z = level.crateZ[i];
    Say(check, "  crate %zu at %s\n", i, Point(x, y, z).c_str());
    check.markers.push_back({MarkerKind::Crate, x, z, kCrateSideX / 2, kCrateSideZ / 2});
    if (BoxTouches(arena, x, y, z, kCrateSideX, kCrateSideY, kCrateSideZ)) {
      check.Warn(CheckSubject::Crate, i, "crate " + std::to_string(i) + " at " + Point(x, y, z) + " is inside the arena's geometry");
      // Two units wider on each side than the crate, and pushed after it, so the outline is drawn
      // around the filled crate instead of over its edge.
      check.markers.push_back({MarkerKind::Problem, x, z, kCrateSideX / 2 + 2, kCrateSideZ / 2 + 2});
    }
  }
}

void CheckWayPoints(const Level& level, dGeomID arena, LevelCheck& check) {
  const std::vector<WayPoint*> points = level.GetWayPoints();
  Say(check, "Waypoints: %zu\n", points.size());
  const std::vector<dReal>& v = level.collisionVertices;
  for (size_t i = 0; i < points.size(); ++i) {
    const WayPoint& p = *points[i];
    float farthest = 0;
    // Vertices are stored four values apart with x, y, z first. Corners are enough, because no
    // point of a triangle lies farther from the waypoint than its farthest corner.
    for (size_t k = 0; k + 3 < v.size(); k += 4) {
      const float dx = float(v[k]) - p.x, dy = float(v[k + 1]) - p.y, dz = float(v[k + 2]) - p.z;
      farthest = std::max(farthest, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    Say(check, "  waypoint %zu at %s\n", i, Point(p.x, p.y, p.z).c_str());
    check.markers.push_back({MarkerKind::WayPoint, p.x, p.z, 0, 0});
    // Uses the robots' fixed height, not the waypoint's own y: the box spans y 12 to 22 wherever
    // the waypoint was modelled.
    if (BoxTouches(arena, p.x, kRobotHeight, p.z, kRobotSide, kRobotSide, kRobotSide)) {
      check.Warn(CheckSubject::WayPoint, i, "waypoint " + std::to_string(i) + ": a robot at " + Point(p.x, kRobotHeight, p.z) +
                 " would start inside the arena's geometry");
      check.markers.push_back({MarkerKind::Problem, p.x, p.z, kRobotSide / 2, kRobotSide / 2});
    }
    // Strictly greater: a vertex 300 units off in x and 400 in z is exactly 500 away and gives no
    // warning.
    if (farthest > kViewDistance) {
      char text[160];
      std::snprintf(text, sizeof(text), "waypoint %zu: geometry up to %.0f units away, beyond the %.0f-unit view",
                    i, farthest, kViewDistance);
      check.Warn(CheckSubject::WayPoint, i, text);
    }
  }
  if (points.size() < size_t(kMinWayPoints)) {
    check.Warn(CheckSubject::WayPoint, 0, "fewer than " + std::to_string(kMinWayPoints) + " waypoints (\"WP\" objects): no robots and no pickups");
  }
}

// The player at a start point: a sphere of the player's size must be free of the arena.
void CheckStart(dGeomID arena, const float p[3], CheckSubject subject, const char* what, LevelCheck& check,
                size_t index = 0) {
  // The start is marked whether or not it is blocked; a problem outline then follows it in the
  // list and is drawn on top.
  check.markers.push_back({MarkerKind::Start, p[0], p[2], 0, 0});
  if (SphereTouches(arena, p, kPlayerRadius)) {
    check.Warn(subject, index, std::string(what) + " " + Point(p[0], p[1], p[2]) + " is blocked by the arena's geometry");
    check.markers.push_back({MarkerKind::Problem, p[0], p[2], kPlayerRadius, kPlayerRadius});
  }
}

}  // namespace

// Stores the warning even when out is null, so a silent caller can still act on the list.
void LevelCheck::Warn(CheckSubject subject, size_t index, const std::string& text) {
  if (out != nullptr) std::fprintf(out, "warning: %s\n", text.c_str());
  warnings.push_back({subject, index, text});
}

void CheckLevel(const Level& level, LevelCheck& check) {
  Say(check, "Triangles: %zu (vertices %zu, meshes %zu)\n", level.collisionIndices.size() / 3,
      level.collisionVertices.size() / 4, level.model.scene.meshes.size());
  if (level.collisionIndices.empty()) check.Warn(CheckSubject::Arena, 0, "no triangles: nothing to stand on or collide with");

  // The geometry only refers to the mesh data, which stays with the level; the destroy at the end
  // releases the geometry alone.
  dGeomID arena = level.triMeshData ? dCreateTriMesh(nullptr, level.triMeshData, nullptr, nullptr, nullptr) : nullptr;
  ReportLights(level, check);
  for (int k = 0; k < level.lightCount; ++k) {
    check.markers.push_back({MarkerKind::Light, level.lightPositions[k][0], level.lightPositions[k][2], 0, 0});
  }
  CheckCrates(level, arena, check);
  CheckWayPoints(level, arena, check);
  // Integer division: 7 waypoints give 2 robots and a pickup cap of 2, and 2 waypoints give none
  // of either.
  const size_t perMatch = level.wayPoints.size() / kMinWayPoints;
  Say(check, "Robots: %zu\nPickup cap: %zu\n", perMatch, perMatch);

  CheckStart(arena, kPlayerStart, CheckSubject::Start, "the player's start", check);
  // People count from player 1, whose start was checked above, so otherStarts[0] is reported as
  // player 2 while the warning keeps index 0.
  for (size_t i = 0; i < level.otherStarts.size(); ++i) {
    const WayPoint& start = level.otherStarts[i];
    const float at[3] = {start.x, start.y, start.z};
    const std::string what = "player " + std::to_string(i + 2) + "'s start";
    Say(check, "Player %zu's start: %s\n", i + 2, Point(at[0], at[1], at[2]).c_str());
    CheckStart(arena, at, CheckSubject::OtherStart, what.c_str(), check, i);
  }
  if (arena) dGeomDestroy(arena);
}
