// The run folder as the game meets it: every file loads through the game's loaders, models have
// the sizes their uses need, the arena is closed and faces inward, its markers sit where robots,
// crates and the player can use them, and the generator writes the same bytes every time.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/loader3ds.h"
#include "render/texture.h"
#include "sound/audio.h"
#include "tests/temp_folder.h"

namespace {

// Checks the game's content by loading it and measuring its geometry, pixels and samples. Scenes
// become lists of world-space triangles, and a few distance, ray and volume helpers answer
// questions about them: Clearance builds on DistanceToTriangle, FirstHit on RayHit. The model,
// texture and sound tests each load their own files, while the arena tests share one scene that
// the fixture loads once and the tests only read. The last test leaves the run folder alone: it
// runs the tools into two folders of its own and compares what they wrote.
const std::string kRun = VEXBOLT_RUN_DIR;

struct P {
  float x, y, z;
};
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P operator+(P a, P b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
P operator*(P a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(P a, P b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P Cross(P a, P b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Len(P a) { return std::sqrt(Dot(a, a)); }

// The game's file-to-world mapping.
P World(float x, float y, float z) { return {-x, z, y}; }

struct Tri {
  P a, b, c;
  // Not normalised: its length is twice the triangle's area, so callers use its sign or compare
  // against Len. It points to the side from which a, b, c run counter-clockwise: corners (0,0,0),
  // (0,0,1), (1,0,0) give (0,1,0), straight up.
  P Normal() const { return Cross(b - a, c - a); }
};

// Keeps each face's corner order. World is a pure rotation, so the winding in the file survives
// and the facing tests can rely on it. With a mesh name given, all meshes of that name contribute,
// and a name that matches none gives an empty list.
std::vector<Tri> WorldTriangles(const Scene& scene, const std::string& onlyMesh = "") {
  std::vector<Tri> out;
  for (const Mesh& m : scene.meshes) {
    if (!onlyMesh.empty() && m.name != onlyMesh) continue;
    for (const FaceIndices& f : m.faceIndices) {
      auto w = [&](uint16_t i) { return World(m.positions[i].x, m.positions[i].y, m.positions[i].z); };
      out.push_back({w(f.a), w(f.b), w(f.c)});
    }
  }
  return out;
}

// Closest distance from a point to a triangle (Ericson's region test).
float DistanceToTriangle(P p, const Tri& t) {
  // The dot products place p against each corner and edge in turn. The corners' and edges' regions
  // are ruled out one by one, so the last return may assume that p projects inside the triangle.
  P ab = t.b - t.a, ac = t.c - t.a, ap = p - t.a;
  float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return Len(ap);
  P bp = p - t.b;
  float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return Len(bp);
  // vc has the sign of c's barycentric weight, so vc <= 0 puts the projection on or beyond edge
  // ab. As d1 - d3 is ab's squared length, d1 / (d1 - d3) is the fraction along the edge. For a
  // (0,0,0), b (4,0,0), c (0,0,4) and p (1,3,-2): d1 = 4, d3 = -12, fraction 0.25, nearest point
  // (1,0,0), distance about 3.6.
  float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return Len(p - (t.a + ab * (d1 / (d1 - d3))));
  P cp = p - t.c;
  float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return Len(cp);
  float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return Len(p - (t.a + ac * (d2 / (d2 - d6))));
  float va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
    return Len(p - (t.b + (t.c - t.b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)))));
  // va, vb and vc are the unscaled weights of the three corners; dividing by their sum turns them
  // into the coordinates of the projected point.
  float denom = 1.0f / (va + vb + vc);
  return Len(p - (t.a + ab * (vb * denom) + ac * (vc * denom)));
}

// The distance has no sign, so it does not tell which side of a surface p is on. An empty list
// gives 1e9.
float Clearance(P p, const std::vector<Tri>& tris) {
  float best = 1e9f;
  for (const Tri& t : tris) best = std::min(best, DistanceToTriangle(p, t));
  return best;
}

// Möller-Trumbore; the hit distance along a unit direction, or a negative number.
float RayHit(P o, P d, const Tri& t) {
  // d must have length 1 for the result to be a distance in world units. Both sides of a triangle
  // are hit, which is what lets the arena test notice faces seen from behind.
  P e1 = t.b - t.a, e2 = t.c - t.a, h = Cross(d, e2);
  float det = Dot(e1, h);
  // A determinant near zero means the ray runs parallel to the triangle's plane, and the division
  // below would blow up.
  if (std::fabs(det) < 1e-9f) return -1;
  float inv = 1 / det;
  P s = o - t.a;
  float u = Dot(s, h) * inv;
  if (u < 0 || u > 1) return -1;
  P q = Cross(s, e1);
  float v = Dot(d, q) * inv;
  if (v < 0 || u + v > 1) return -1;
  // Negative when the triangle lies behind the origin; FirstHit drops such hits.
  return Dot(e2, q) * inv;
}

// The nearest triangle along a ray: its index and distance, or -1.
std::pair<int, float> FirstHit(P o, P d, const std::vector<Tri>& tris) {
  // A miss leaves the index at -1 and the distance at 1e9, so callers check the index before using
  // either value.
  std::pair<int, float> best{-1, 1e9f};
  for (size_t i = 0; i < tris.size(); ++i) {
    float t = RayHit(o, d, tris[i]);
    // The small lower bound drops hits behind the origin and on a surface the ray starts from. Of
    // equally near triangles the first in the list wins.
    if (t > 1e-3f && t < best.second) best = {int(i), t};
  }
  return best;
}

// Signed volume enclosed by the triangles: positive when they face outward.
float SignedVolume(const std::vector<Tri>& tris) {
  // Each triangle adds the signed volume of the tetrahedron it forms with the origin; over a
  // closed surface the parts outside cancel. A cube of side 2 around the origin, wound outward,
  // has twelve triangles adding 2/3 each, 8 in all.
  double v = 0;
  for (const Tri& t : tris) v += Dot(t.a, Cross(t.b, t.c)) / 6.0;
  return float(v);
}

struct Extent {
  P lo{0, 0, 0}, hi{0, 0, 0};  // starts at the origin, as the game measures models
  P Size() const { return hi - lo; }
};

// Since the box begins as the single point at the origin, it always contains that point: vertices
// spanning x from 2 to 5 measure as 0 to 5, size 5. A model placed off its origin therefore shows
// up in both its size and its centre.
Extent Measure(const Scene& scene) {
  Extent e;
  for (const Mesh& m : scene.meshes)
    for (const Position& p : m.positions) {
      P w = World(p.x, p.y, p.z);
      e.lo = {std::min(e.lo.x, w.x), std::min(e.lo.y, w.y), std::min(e.lo.z, w.z)};
      e.hi = {std::max(e.hi.x, w.x), std::max(e.hi.y, w.y), std::max(e.hi.z, w.z)};
    }
  return e;
}

// Every material texture of a scene loads through the game's texture loader.
void ExpectMaterialTexturesLoad(const Scene& scene) {
  for (const Material& m : scene.materials) {
    // Only a material's first map is looked at, and a material without one passes.
    std::string file = m.maps[0].fileName;
    if (file.empty()) continue;
    EXPECT_LE(file.size(), 19u) << m.name;
    Texture t;
    EXPECT_TRUE(t.Load((kRun + "/textures/" + file).c_str())) << file;
  }
}

// v & (v - 1) clears the lowest set bit: 64 & 63 is 0, while 96 & 95 leaves 64. Zero would pass
// that test too, hence v > 0.
bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// ---- Models -------------------------------------------------------------------------------------

struct ModelCase {
  // The limits are inclusive and apply after the mapping to world axes, so y is the height, the
  // file's z.
  const char* file;
  P minSize, maxSize;  // world x, y, z
  float maxCentreOffset;
};

const ModelCase kModels[] = {
    {"pipebomb.3ds", {3.0f, 0.8f, 0.8f}, {4.0f, 1.4f, 1.4f}, 0.3f},
    {"dynamite.3ds", {3.0f, 0.8f, 0.8f}, {4.2f, 1.4f, 1.4f}, 0.3f},
    {"robot.3ds", {9.99f, 9.49f, 9.99f}, {10.01f, 9.51f, 10.01f}, 0.01f},
    {"healthcross.3ds", {3.2f, 3.2f, 0.5f}, {3.6f, 3.6f, 1.2f}, 0.05f},
    {"drone.3ds", {7.5f, 2.5f, 7.5f}, {9.5f, 4.0f, 8.5f}, 0.5f},  // within the player's sphere
};

// A failed ASSERT ends the whole test, so the models after one that does not load go unchecked; a
// failed EXPECT lets the loop go on.
TEST(ContentModels, LoadWithSizesForTheirUseAndFaceOutward) {
  for (const ModelCase& c : kModels) {
    SCOPED_TRACE(c.file);
    Loader3ds scene;
    ASSERT_TRUE(scene.Load((kRun + "/resources/" + c.file).c_str()));
    ASSERT_FALSE(scene.meshes.empty());
    for (const Mesh& m : scene.meshes) EXPECT_FALSE(m.materialIds.empty()) << m.name << " would not be drawn";
    Extent e = Measure(scene);
    P size = e.Size();
    EXPECT_GE(size.x, c.minSize.x);
    EXPECT_LE(size.x, c.maxSize.x);
    EXPECT_GE(size.y, c.minSize.y);
    EXPECT_LE(size.y, c.maxSize.y);
    EXPECT_GE(size.z, c.minSize.z);
    EXPECT_LE(size.z, c.maxSize.z);
    // The collision box is centred on the body; the drawn model must sit in it.
    P centre = (e.lo + e.hi) * 0.5f;
    EXPECT_LE(Len(centre), c.maxCentreOffset);
    EXPECT_GT(SignedVolume(WorldTriangles(scene)), 0.0f) << "faces are wound inward";
    ExpectMaterialTexturesLoad(scene);
  }
}

// The robot looks toward -x (its heading's forward axis), the drone toward +x (a player's look at
// yaw 0): each eye sits at that end of the model.
TEST(ContentModels, EyesFaceTheModelsFront) {
  struct Case {
    const char* file;
    const char* eyeMesh;
    float frontX;  // the eye's mean x lies beyond this, on its side of 0
  } cases[] = {{"robot.3ds", "RobotPupil", -4.0f}, {"drone.3ds", "DroneEye", 3.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Loader3ds scene;
    ASSERT_TRUE(scene.Load((kRun + "/resources/" + c.file).c_str()));
    std::vector<Tri> eye = WorldTriangles(scene, c.eyeMesh);
    ASSERT_FALSE(eye.empty());
    float x = 0;
    // Averages the triangles' centroids, each counting the same whatever its area. The sum is in
    // world x, whose sign is opposite to the file's.
    for (const Tri& t : eye) x += (t.a.x + t.b.x + t.c.x) / 3;
    x /= float(eye.size());
    // The sign of frontX chooses the direction: -4 demands a mean below -4, 3.5 one above 3.5.
    if (c.frontX < 0) {
      EXPECT_LT(x, c.frontX);
    } else {
      EXPECT_GT(x, c.frontX);
    }
  }
}

// ---- Arena --------------------------------------------------------------------------------------

class Arena : public ::testing::Test {
 protected:
  // Runs once before the first arena test and fills the static members that all of them use. Tests
  // must leave these unchanged, or the outcome would depend on the order they run in.
  static void SetUpTestSuite() {
    std::ifstream level(kRun + "/sample.level");
    std::string name;
    // Only the first word of the level file is read: the arena's path relative to the run folder.
    // Any title after it is ignored.
    ASSERT_TRUE(level >> name);
    scene_ = new Loader3ds;
    ASSERT_TRUE(scene_->Load((kRun + "/" + name).c_str())) << name;
    tris_ = WorldTriangles(*scene_);
    for (const SceneLight& l : scene_->lights) {
      P w = World(l.position.x, l.position.y, l.position.z);
      // Markers are stored as scene lights and told apart by a part of their name. The first match
      // wins, so a marker lands in one list at most; a name such as "Player2" lands in none.
      if (l.name.find("Light") != std::string::npos) lights_.push_back(w);
      else if (l.name.find("Box") != std::string::npos) crates_.push_back(w);
      else if (l.name.find("WP") != std::string::npos) waypoints_.push_back(w);
    }
    hall_ = Measure(*scene_);
  }
  static void TearDownTestSuite() { delete scene_; }

  // Tests the hall's bounding box, not its walls, and a point exactly on a face of the box is
  // outside.
  static bool Inside(P p) {
    return p.x > hall_.lo.x && p.x < hall_.hi.x && p.y > hall_.lo.y && p.y < hall_.hi.y && p.z > hall_.lo.z &&
           p.z < hall_.hi.z;
  }
  // A robot-sized box can drive straight from a to b at hover height.
  static bool Clear(P a, P b, float radius) {
    // Tests a sphere of the given radius at points along the leg, both ends included. A leg of 45
    // units takes 22 steps, so 23 samples about 2.05 apart. At least one step is forced, or a leg
    // shorter than 2 would divide by zero.
    float len = Len(b - a);
    int steps = std::max(1, int(len / 2));
    for (int i = 0; i <= steps; ++i)
      if (Clearance(a + (b - a) * (float(i) / steps), tris_) < radius) return false;
    return true;
  }

  static Loader3ds* scene_;
  static std::vector<Tri> tris_;
  static std::vector<P> lights_, crates_, waypoints_;
  static Extent hall_;
};
Loader3ds* Arena::scene_ = nullptr;
std::vector<Tri> Arena::tris_;
std::vector<P> Arena::lights_, Arena::crates_, Arena::waypoints_;
Extent Arena::hall_;

// The arena compiler's test expects a plan's start cell at this same ground position, x 30 and z
// 0.
const P kStart{30, 15, 0};
// Half the width of the robot model, which kModels holds to 10 units in x and z.
const float kRobotHalf = 5.0f;

TEST_F(Arena, IsAClosedHallWithinTheFarPlaneWithTexturedMaterials) {
  EXPECT_NEAR(hall_.lo.y, 0.0f, 1e-4f);
  // No sight line inside the hall is longer than its box's diagonal. The limit stays below the
  // 500-unit reach of the view that the arena compiler reports: a 400 x 60 x 250 hall has a
  // diagonal of about 475.5 and passes.
  EXPECT_LT(Len(hall_.Size()), 480.0f);
  EXPECT_GE(scene_->materials.size(), 4u);
  ExpectMaterialTexturesLoad(*scene_);
  for (const Mesh& m : scene_->meshes) EXPECT_FALSE(m.materialIds.empty()) << m.name;
}

// Rays from where players and robots stand must hit a front face: nothing seen from inside is
// culled away, and no ray escapes the hall.
TEST_F(Arena, EverySurfaceSeenFromInsideFacesTheViewer) {
  std::vector<P> eyes = waypoints_;
  eyes.push_back(kStart);
  for (const P& eye : eyes)
    for (int i = 0; i < 96; ++i) {
      // Spreads 96 directions evenly over the sphere: the cosine of the polar angle falls in equal
      // steps while the azimuth turns by the golden angle. For i = 0 the cosine is 1 - 1/96, about
      // 8 degrees from straight up. The resulting d has length 1, as RayHit needs.
      float polar = std::acos(1 - 2 * (i + 0.5f) / 96), azimuth = 2.39996f * i;
      P d{std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth)};
      auto hit = FirstHit(eye, d, tris_);
      // Must stay an ASSERT ahead of the next check, which would otherwise index the triangles
      // with -1.
      ASSERT_GE(hit.first, 0) << "a ray escapes the hall from " << eye.x << ", " << eye.z;
      EXPECT_LT(Dot(tris_[hit.first].Normal(), d), 0.0f)
          << "back face seen from " << eye.x << ", " << eye.y << ", " << eye.z;
    }
}

TEST_F(Arena, FloorIsFinelyTessellatedForLightPools) {
  int floorTris = 0;
  for (const Tri& t : tris_) {
    // Only triangles with all three corners at height 0 count as floor; raised surfaces are passed
    // over.
    if (std::fabs(t.a.y) > 1e-4f || std::fabs(t.b.y) > 1e-4f || std::fabs(t.c.y) > 1e-4f) continue;
    ++floorTris;
    // The longest edge, diagonal included, is what counts: a 20 x 20 square cut in two has edges
    // up to 28.3 and passes, a 30 x 30 one reaches 42.4 and fails.
    float longest = std::max({Len(t.b - t.a), Len(t.c - t.b), Len(t.a - t.c)});
    EXPECT_LE(longest, 30.0f);
  }
  EXPECT_GT(floorTris, 200);
}

TEST_F(Arena, HasLightsCratesAndWaypointsInsideTheHall) {
  EXPECT_GE(lights_.size(), 4u);
  // The arena compiler refuses a plan with more than 8 lights as well.
  EXPECT_LE(lights_.size(), 8u);
  EXPECT_GE(crates_.size(), 6u);
  EXPECT_LE(crates_.size(), 10u);
  EXPECT_GE(waypoints_.size(), 12u);
  EXPECT_LE(waypoints_.size(), 24u);
  for (const SceneLight& l : scene_->lights)
    if (l.name.find("Light") != std::string::npos) {
      // Crates and waypoints sit in the same list, so the name check keeps them out; only real
      // lights need a colour. Light 1, 0.5, 0 sums to 1.5 and passes.
      EXPECT_GT(l.color[0] + l.color[1] + l.color[2], 0.5f) << l.name;
    }
  for (const std::vector<P>* list : {&lights_, &crates_, &waypoints_})
    for (const P& p : *list) EXPECT_TRUE(Inside(p)) << p.x << ", " << p.y << ", " << p.z;
}

TEST_F(Arena, CratesStandOnFloorClearOfWallsAndEachOther) {
  for (const P& c : crates_) {
    SCOPED_TRACE(testing::Message() << "crate at " << c.x << ", " << c.y << ", " << c.z);
    auto below = FirstHit(c, {0, -1, 0}, tris_);
    ASSERT_GE(below.first, 0);
    // The marker is the crate's centre, half of its 16-unit height above what it stands on.
    EXPECT_NEAR(below.second, 8.0f, 1.0f);
    // The crate's 13 x 16 x 19 box stands clear of every surface but the one beneath.
    for (const Tri& t : tris_) {
      P n = t.Normal();
      // Skips every face within about 8 degrees of pointing straight up, wherever it lies. The
      // nine points tested against the others are the corners, edge middles and centre of the
      // crate's outline at marker height.
      if (n.y > 0.99f * Len(n)) continue;
      for (float dx : {-6.5f, 0.0f, 6.5f})
        for (float dz : {-9.5f, 0.0f, 9.5f}) EXPECT_GT(DistanceToTriangle(c + P{dx, 0, dz}, t), 1.0f);
    }
  }
  // Two boxes of equal size are apart as soon as their centres differ by a full side on one axis.
  // Centres 13 apart in x just touch and pass; 12 apart in x and 18 in z at the same height
  // overlap and fail.
  for (size_t i = 0; i < crates_.size(); ++i)
    for (size_t j = i + 1; j < crates_.size(); ++j)
      EXPECT_TRUE(std::fabs(crates_[i].x - crates_[j].x) >= 13 || std::fabs(crates_[i].z - crates_[j].z) >= 19 ||
                  std::fabs(crates_[i].y - crates_[j].y) >= 16);
}

TEST_F(Arena, WaypointsAreOpenAndConnectedForHoveringRobots) {
  for (const P& w : waypoints_) {
    EXPECT_NEAR(w.y, 15.0f, 3.0f);
    EXPECT_GE(Clearance(w, tris_), kRobotHalf) << w.x << ", " << w.z;
    // Pickups drop from height 4 above a waypoint onto the floor at 0.
    auto below = FirstHit({w.x, 4, w.z}, {0, -1, 0}, tris_);
    ASSERT_GE(below.first, 0);
    // A distance of 4 from height 4 means the floor here is at 0, neither raised nor sunk.
    EXPECT_NEAR(below.second, 4.0f, 1e-3f);
    // Half a crate plus half a robot gives 11.5 in x and 14.5 in z; exceeding one of them is
    // enough. Height is ignored.
    for (const P& c : crates_)
      EXPECT_TRUE(std::fabs(w.x - c.x) > 6.5f + kRobotHalf || std::fabs(w.z - c.z) > 9.5f + kRobotHalf);
  }
  // Robots drive to their nearest or second-nearest waypoint: those legs must be clear.
  size_t n = waypoints_.size();
  std::vector<std::vector<bool>> edge(n, std::vector<bool>(n, false));
  for (size_t i = 0; i < n; ++i) {
    std::vector<size_t> order;
    for (size_t j = 0; j < n; ++j)
      if (j != i) order.push_back(j);
    // Squared ground distance without height; the square root would not change the order.
    auto ground = [&](size_t j) {
      P d = waypoints_[j] - waypoints_[i];
      return d.x * d.x + d.z * d.z;
    };
    // Stable, so waypoints at equal distance stay in index order and the choice of the nearest two
    // does not vary.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ground(a) < ground(b); });
    for (size_t k = 0; k < 2 && k < order.size(); ++k) {
      bool clear = Clear(waypoints_[i], waypoints_[order[k]], kRobotHalf);
      EXPECT_TRUE(clear) << "leg " << i << " -> " << order[k];
      // An edge counts both ways, even if the other waypoint has two nearer neighbours of its own.
      // A blocked leg stays out of the graph, so it may also make the check for a split graph
      // fail.
      edge[i][order[k]] = edge[order[k]][i] = clear;
    }
  }
  std::vector<bool> seen(n, false);
  std::vector<size_t> stack{0};
  seen[0] = true;
  while (!stack.empty()) {
    size_t i = stack.back();
    stack.pop_back();
    // Marking on push, not on pop, keeps a waypoint from being stacked twice. Edges being mutual,
    // reaching all of them from waypoint 0 means that any two are connected.
    for (size_t j = 0; j < n; ++j)
      if (edge[i][j] && !seen[j]) seen[j] = true, stack.push_back(j);
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), long(n)) << "waypoint graph is split";
}

TEST_F(Arena, PlayerStartIsOpenFloor) {
  EXPECT_GE(Clearance(kStart, tris_), 5.0f);
  auto below = FirstHit(kStart, {0, -1, 0}, tris_);
  ASSERT_GE(below.first, 0);
  // Equal to kStart's own height, so the floor below the start is at 0.
  EXPECT_NEAR(below.second, 15.0f, 1e-3f);
}

// ---- Textures -----------------------------------------------------------------------------------

TEST(ContentTextures, ScreenAndEffectImagesLoadAtPowerOfTwoSizes) {
  struct Case {
    const char* file;
    int minWidth, minHeight;
  };
  const Case cases[] = {{"512ui.tif", 512, 512},       {"splashscreen.tif", 1024, 512}, {"endscreen.tif", 1024, 512},
                        {"fire.tif", 64, 64},          {"crate.tif", 64, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Texture t;
    ASSERT_TRUE(t.Load((kRun + "/textures/" + c.file).c_str()));
    EXPECT_GE(t.width, c.minWidth);
    EXPECT_GE(t.height, c.minHeight);
    EXPECT_TRUE(IsPowerOfTwo(t.width) && IsPowerOfTwo(t.height));
  }
}

// The HUD sheet's three regions are addressed from the bottom left: they must hold visible
// texels and the rest of the sheet must be see-through.
TEST(ContentTextures, HudSheetRegionsAreWhereTheHudDrawsThem) {
  Texture t;
  ASSERT_TRUE(t.Load((kRun + "/textures/512ui.tif").c_str()));
  ASSERT_EQ(t.width, 512);
  ASSERT_EQ(t.height, 512);
  // Four bytes a texel with alpha last, rows counted from the bottom. The fixed 512 is valid only
  // because the sheet's size was asserted first.
  auto alpha = [&](int x, int y) { return t.pixels[(size_t(y) * 512 + x) * 4 + 3]; };
  struct Region {
    int x0, y0, x1, y1;
  };
  // x1 and y1 are exclusive. The second region spans 467 to 511 by 0 to 42, which makes texel
  // (489, 21) its exact centre, the one checked at the end.
  const Region regions[] = {{0, 0, 350, 84}, {467, 0, 512, 43}, {0, 86, 287, 273}};
  auto inRegion = [&](int x, int y) {
    for (const Region& r : regions)
      if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) return true;
    return false;
  };
  // Counted first and checked once, so a misplaced drawing gives one failure with its size, not
  // one for every texel.
  int stray = 0;
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x)
      if (!inRegion(x, y) && alpha(x, y) != 0) ++stray;
  EXPECT_EQ(stray, 0);
  for (const Region& r : regions) {
    int visible = 0;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) visible += alpha(x, y) > 64;
    // More than a twentieth of the region must be clearly visible: for the 350 x 84 region, over
    // 1470 texels with alpha above 64.
    EXPECT_GT(visible, (r.x1 - r.x0) * (r.y1 - r.y0) / 20) << "region at " << r.x0 << ", " << r.y0;
  }
  // The crosshair's centre texel is marked, so the aim point shows.
  EXPECT_GT(alpha(489, 21), 128);
}

// ---- Sounds -------------------------------------------------------------------------------------

struct SoundCase {
  // The mode is handed to the loader as it stands, while mono and loop steer only the checks on
  // the file's samples. Changing one does not change the others.
  const char* file;
  unsigned mode;
  bool mono;
  bool loop;
};
const SoundCase kSounds[] = {{"explosion_vorlen.mp3", 0x1050, false, false}, {"grenad01.wav", 0x1028, false, false},
                             {"beep.wav", 0x1028, false, false},            {"robot_loop2mono.wav", 0x1032, true, true},
                             {"clock.wav", 0x1032, false, true},            {"robot_die_mono.wav", 0x1030, true, false},
                             {"powerup.mp3", 0x30, false, false},           {"Bounce2.wav", 0x28, false, false}};

TEST(ContentSounds, EverySampleLoadsInTheBanksMode) {
  for (const SoundCase& c : kSounds) {
    std::string path = kRun + "/sounds/" + c.file;
    EXPECT_NE(FSOUND_Sample_Load(0, path.c_str(), c.mode, 0, 0), nullptr) << c.file;
  }
}

TEST(ContentSounds, RatesChannelsLevelsAndSeamlessLoops) {
  for (const SoundCase& c : kSounds) {
    SCOPED_TRACE(c.file);
    // Zeroed because libsndfile expects the format field to be 0 when it opens a file for reading.
    SF_INFO info{};
    SNDFILE* f = sf_open((kRun + "/sounds/" + c.file).c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.samplerate, 44100);
    if (c.mono) {
      EXPECT_EQ(info.channels, 1);
    }
    // The sample format is checked for WAV files only, so the MP3 files skip it.
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV) {
      EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    }
    // One float for each channel of each frame, while the read below counts in frames: 44100
    // stereo frames need 88200 floats.
    std::vector<float> b(size_t(info.frames * info.channels));
    ASSERT_EQ(sf_readf_float(f, b.data(), info.frames), info.frames);
    sf_close(f);
    float peak = 0, step = 0;
    for (size_t i = 0; i < b.size(); ++i) {
      peak = std::max(peak, std::fabs(b[i]));
      if (i > 0) step = std::max(step, std::fabs(b[i] - b[i - 1]));
    }
    EXPECT_GT(peak, 0.5f);
    EXPECT_LT(peak, 0.97f);
    // A loop's wrap from last to first sample is no bigger a jump than any inside it.
    if (c.loop) {
      // With a largest inner step of 0.2, a mono loop ending at -0.1 and starting at 0.05 wraps
      // with a jump of 0.15 and passes.
      EXPECT_LE(std::fabs(b.front() - b.back()), step);
    }
  }
}

// ---- Determinism --------------------------------------------------------------------------------

std::string Slurp(const std::string& path) {
  // A file that cannot be opened gives an empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ContentGenerator, WritesTheSameBytesEveryRun) {
  TempFolder runA("vexbolt-content-a"), runB("vexbolt-content-b");
  // The shipped arenas are compiled into the run folder after the generator has laid it out.
  const char* arenas[] = {"foundry", "crossroads", "pit", "lattice"};
  for (const std::string& dir : {runA.path, runB.path}) {
    std::string cmd = std::string(VEXBOLT_CONTENT_TOOL) + " " + dir + " > /dev/null";
    // Only standard output is discarded, so a tool's error messages still appear in the test log.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const char* arena : arenas) {
      cmd = std::string(VEXBOLT_ARENA_TOOL) + " " + VEXBOLT_SOURCE_DIR + "/tools/arena/arenas/" + arena + ".arena " + dir +
            " > /dev/null";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << arena;
    }
  }
  const char* files[] = {"sample.level",
                         "resources/arena.3ds",
                         "resources/pipebomb.3ds",
                         "resources/dynamite.3ds",
                         "resources/robot.3ds",
                         "resources/healthcross.3ds",
                         "resources/drone.3ds",
                         "textures/512ui.tif",
                         "textures/splashscreen.tif",
                         "textures/endscreen.tif",
                         "textures/fire.tif",
                         "textures/crate.tif",
                         "sounds/explosion_vorlen.mp3",
                         "sounds/grenad01.wav",
                         "sounds/beep.wav",
                         "sounds/robot_loop2mono.wav",
                         "sounds/robot_die_mono.wav",
                         "sounds/powerup.mp3",
                         "sounds/clock.wav",
                         "sounds/Bounce2.wav"};
  // Only files named here or added below are compared; a new output of the generator has to be
  // listed to be covered.
  std::vector<std::string> all(std::begin(files), std::end(files));
  for (const char* arena : arenas) {
    all.push_back(std::string(arena) + ".level");
    all.push_back(std::string("resources/") + arena + ".3ds");
  }
  for (const std::string& file : all) {
    std::string a = Slurp(runA.File(file)), b = Slurp(runB.File(file));
    // Needed beside the comparison: a file missing from both folders would read as two equal empty
    // strings.
    EXPECT_FALSE(a.empty()) << file;
    // Compared as a bool, since EXPECT_EQ would print the binary contents of both files on a
    // mismatch.
    EXPECT_TRUE(a == b) << file << " differs between runs";
  }
}

}  // namespace
