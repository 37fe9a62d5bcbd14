// The level file, the arena's objects and collision triangles, and the crates and pickups they
// put into a physics world.
#include "level/level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/game.h"
#include "gameplay/crate.h"
#include "gameplay/random.h"
#include "gameplay/pickup.h"
#include "gameplay/world.h"
#include "tests/level/level_fixture.h"

namespace {

// Builds small 3DS scenes and level files in temporary folders, loads them into a Level and checks
// what it makes of them. An object's role comes from a tag in its light's name, so most scenes are
// just lists of named lights. Positions change axes on the way in: file (x, y, z) becomes world
// (-x, z, y), which the expected numbers rely on. The plain tests load without GL and read the
// Level's lists. The LevelWorld tests first make a world in the shared Game, then let CreateBodies
// turn the lists into ODE bodies, and must leave Game clean for the next test.
SceneDesc OneWayPointArena() {
  SceneDesc scene;
  scene.meshes.push_back(Floor(100));
  scene.lights.push_back(Light("WP1", 0, 0, 0));
  return scene;
}

// Each case settles where the name starts and stops: blanks and newlines before it are skipped,
// then it runs up to the next blank or NUL byte, with 255 characters as the limit.
TEST(LevelFile, FirstTokenNamesTheArena) {
  TempFolder folder;
  const std::string arena = folder.File("arena.3ds");
  ASSERT_TRUE(Write3ds(arena, OneWayPointArena()));
  // The text is a std::string because two cases carry NUL bytes, which a plain C string would end
  // at.
  struct Case {
    const char* what;
    std::string text;
    bool loads;
    std::string modelFileName;
  };
  // The length arguments beside the "\0" literals matter: built from the bare literal, "\0junk"
  // would be an empty string and the case would lose its NUL.
  const Case cases[] = {
      {"name then further words", arena + " more words here\n", true, arena},
      {"name on the second line", "\n  " + arena + "\n", true, arena},
      {"empty file", "", false, ""},
      {"blanks only", " \n\t\n", false, ""},
      {"path with a blank ends at the blank", folder.path + "/my arena.3ds\n", true, folder.path + "/my"},
      {"255 characters is the longest name", std::string(255, 'a'), true, std::string(255, 'a')},
      {"256 characters is refused", std::string(256, 'a'), false, ""},
      {"far too long is refused", std::string(5000, 'b') + " x", false, ""},
      {"a NUL byte before any name is refused", std::string("\0", 1) + arena, false, ""},
      {"a NUL byte ends the name", arena + std::string("\0junk", 5), true, arena},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string levelFile = folder.File("case.level");
    WriteText(levelFile, c.text);
    Level level;
    // stdout is captured only to keep the light banner out of the test's output; stderr is the one
    // compared.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const bool loaded = level.LoadWithoutGl(levelFile.c_str());
    testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded, c.loads);
    EXPECT_EQ(std::string(level.modelFileName), c.modelFileName);
    // Reading a name is enough to count as loaded. The 255 letters name no arena file, yet the
    // load succeeds and nothing is written to stderr.
    EXPECT_EQ(errors, c.loads ? "" : "Error reading level file\n");
    // Only the real arena has a waypoint; a refused file builds nothing at all.
    EXPECT_EQ(level.wayPoints.size(), c.modelFileName == arena ? 1u : 0u);
    if (!c.loads) {
      EXPECT_EQ(level.triMeshData, nullptr);
    }
  }
}

// A level file that cannot be opened gives the same message as one that holds no name.
TEST(LevelFile, MissingFileIsAnError) {
  Level level;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(level.LoadWithoutGl("/nonexistent/none.level"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error reading level file\n");
  EXPECT_EQ(level.lightCount, 0);
  EXPECT_TRUE(level.crateX.empty());
}

// Here the level file is good but the arena it names is not there. That is no error: the load
// returns true with an empty scene, and the banner is still printed, counting 0 lights.
TEST(LevelFile, MissingArenaLoadsAnEmptyLevel) {
  TempFolder folder;
  const std::string levelFile = folder.File("test.level");
  WriteText(levelFile, folder.File("absent.3ds"));
  Level level;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(level.LoadWithoutGl(levelFile.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "*****\n0 lights.\n*****\n");
  EXPECT_EQ(level.triMeshData, nullptr);
  EXPECT_TRUE(level.collisionIndices.empty());
  EXPECT_TRUE(level.wayPoints.empty());
}

// The menu loads another arena into the same level: nothing of the one before may remain, whether
// the next one loads, has no arena file, or has no level file at all.
TEST(LevelFile, LoadingAgainReplacesTheArenaBefore) {
  TempFolder first;
  SceneDesc full;
  full.meshes.push_back(Floor(100));
  // Two lights, a crate, three waypoints and another start, so that each list has something to
  // lose in the second load.
  full.lights = {Light("Light01", 1, 2, 3), Light("Light02", 4, 5, 6), Light("Box01", 10, 20, 30),
                 Light("WP1", 0, 0, 0), Light("WP2", 1, 0, 0), Light("WP3", 2, 0, 0), Light("Player2", 3, 4, 5)};
  TempFolder second;
  struct Case {
    const char* what;
    std::string levelFile;
    bool loads;
    // Also tells the checks below which case has an arena: one waypoint means its floor is there
    // too, whose two triangles give 6 indices.
    size_t wayPoints;
    int lights;
  };
  const std::string missingArena = second.File("missing-arena.level");
  WriteText(missingArena, second.File("absent.3ds"));
  const Case cases[] = {
      {"another arena", WriteLevel(second, OneWayPointArena()), true, 1, 0},
      {"a level whose arena is missing", missingArena, true, 0, 0},
      {"a level file that is missing", second.File("absent.level"), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Level level;
    // Asserting the three waypoints of the first load makes sure there was something to replace;
    // without it, empty lists afterwards would prove nothing.
    ASSERT_TRUE(LoadArena(level, first, full));
    ASSERT_EQ(level.wayPoints.size(), 3u);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(level.LoadWithoutGl(c.levelFile.c_str()), c.loads);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(level.wayPoints.size(), c.wayPoints);
    EXPECT_EQ(level.lightCount, c.lights);
    EXPECT_TRUE(level.crateX.empty() && level.crateY.empty() && level.crateZ.empty());
    EXPECT_TRUE(level.otherStarts.empty());
    // Only the new arena's floor, or nothing: the old triangles must not collide any more.
    EXPECT_EQ(level.collisionIndices.size(), c.wayPoints == 1 ? 6u : 0u);
    EXPECT_EQ(level.triMeshData == nullptr, c.wayPoints == 0);
    // The scene's own light list must be replaced as well. The new arena's single light object is
    // its WP1, so the count equals the number of waypoints: 1, 0 and 0.
    EXPECT_EQ(level.model.scene.lights.size(), c.wayPoints);
  }
}

// A tag may stand anywhere in the name and its case counts: BoxLight is a light although that word
// comes last, while lightbox holds neither tag as spelled.
TEST(LevelObjects, NamesTellLightsCratesAndWayPointsApart) {
  TempFolder folder;
  SceneDesc scene;
  scene.lights = {Light("Light01", 1, 2, 3, 1, 0.5f, 0), Light("lightbox", 7, 7, 7),
                  Light("Box01", 10, 20, 30), Light("BoxLight", 5, 6, 7, 0, 0, 1),
                  Light("WP7", -4, 0, 5), Light("Lamp", 1, 1, 1)};
  Level level;
  std::string banner;
  ASSERT_TRUE(LoadArena(level, folder, scene, &banner));
  // The banner counts every light object of the file, tags included.
  EXPECT_EQ(banner, "*****\n6 lights.\n*****\n");

  // Light01 and BoxLight ("Light" is tested before "Box"); lightbox and Lamp match nothing.
  ASSERT_EQ(level.lightCount, 2);
  // File (1, 2, 3) gives (-1, 3, 2). The fourth value is w, and 1 makes OpenGL treat the light as
  // standing at a point instead of shining from a direction.
  const float light0[4] = {-1, 3, 2, 1};
  const float light1[4] = {-5, 7, 6, 1};
  const float color0[3] = {1, 0.5f, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(level.lightPositions[0][i], light0[i]);
    EXPECT_FLOAT_EQ(level.lightPositions[1][i], light1[i]);
  }
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(level.lightColors[0][i], color0[i]);
  EXPECT_FLOAT_EQ(level.lightColors[1][2], 1);

  ASSERT_EQ(level.crateX.size(), 1u);
  // A crate's position is spread over three lists that share one index: file (10, 20, 30) gives
  // -10, 30 and 20.
  EXPECT_FLOAT_EQ(level.crateX[0], -10);
  EXPECT_FLOAT_EQ(level.crateY[0], 30);
  EXPECT_FLOAT_EQ(level.crateZ[0], 20);

  const std::vector<WayPoint*> points = level.GetWayPoints();
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0], level.wayPoints[0]);  // the copy shares the points
  EXPECT_FLOAT_EQ(points[0]->x, 4);
  EXPECT_FLOAT_EQ(points[0]->y, 5);
  EXPECT_FLOAT_EQ(points[0]->z, 0);
}

TEST(LevelObjects, OtherStartsAreRecordedInFileOrderAndTakeNoOtherRole) {
  TempFolder folder;
  SceneDesc scene;
  // "WPPlayer2" is a waypoint (the "WP" test comes first); the starts count in file order, whatever
  // their digit, and a fourth is ignored.
  scene.lights = {Light("WPPlayer2", 1, 1, 1), Light("Player3", 10, 20, 30), Light("Player2", 5, 6, 7),
                  Light("Player4", 1, 2, 3), Light("Player2b", 9, 9, 9)};
  Level level;
  ASSERT_TRUE(LoadArena(level, folder, scene, nullptr));
  ASSERT_EQ(level.otherStarts.size(), 3u);
  // The rows are Player3, Player2 and Player4 as they stand in the file; (10, 20, 30) becomes
  // (-10, 30, 20).
  const float expected[3][3] = {{-10, 30, 20}, {-5, 7, 6}, {-1, 3, 2}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(level.otherStarts[i].x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(level.otherStarts[i].y, expected[i][1]) << i;
    EXPECT_FLOAT_EQ(level.otherStarts[i].z, expected[i][2]) << i;
  }
  EXPECT_EQ(level.wayPoints.size(), 1u);
  EXPECT_EQ(level.lightCount, 0);
  EXPECT_TRUE(level.crateX.empty());

  // An arena need not name other starts. The list is then empty and is not filled with defaults.
  Level without;
  ASSERT_TRUE(LoadArena(without, folder, OneWayPointArena(), nullptr));
  EXPECT_TRUE(without.otherStarts.empty());
}

// The last two names contain "Light" too, but with eight lights taken that test lets them pass,
// and the next tag decides: file x 8 becomes a crate at -8, file x 9 a waypoint at -9.
TEST(LevelObjects, OnlyEightLightsAndTheRestFallThrough) {
  TempFolder folder;
  SceneDesc scene;
  for (int i = 0; i < 8; ++i) scene.lights.push_back(Light("Light" + std::to_string(i), float(i), 0, 0));
  scene.lights.push_back(Light("LightBox8", 8, 0, 0));
  scene.lights.push_back(Light("LightWP9", 9, 0, 0));
  Level level;
  std::string banner;
  ASSERT_TRUE(LoadArena(level, folder, scene, &banner));
  EXPECT_EQ(banner, "*****\n10 lights.\n*****\n");
  EXPECT_EQ(level.lightCount, 8);
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(level.lightPositions[i][0], -float(i));
  ASSERT_EQ(level.crateX.size(), 1u);
  EXPECT_FLOAT_EQ(level.crateX[0], -8);
  ASSERT_EQ(level.wayPoints.size(), 1u);
  EXPECT_FLOAT_EQ(level.wayPoints[0]->x, -9);
}

TEST(LevelCollision, MeshesShareOneVertexArrayInWorldAxes) {
  TempFolder folder;
  SceneDesc scene;
  MeshDesc first;
  first.name = "A";
  first.positions = {1, 2, 3, 4, 0, 0, 0, 4, 0};
  first.faces = {0, 1, 2};
  MeshDesc second;
  second.name = "B";
  // The fourth vertex belongs to no face and is copied all the same, which makes 3 + 4 = 7
  // vertices in the shared array.
  second.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5};
  second.faces = {0, 1, 2};
  scene.meshes = {first, second};
  Level level;
  ASSERT_TRUE(LoadArena(level, folder, scene));
  // Faces count from 0 within their own mesh, so the second mesh's corners move up by the 3
  // vertices before them: 0, 1, 2 becomes 3, 4, 5.
  EXPECT_EQ(level.collisionIndices, (std::vector<dTriIndex>{0, 1, 2, 3, 4, 5}));
  // Each vertex takes four values, because ODE's dVector3 is padded to four dReals.
  ASSERT_EQ(level.collisionVertices.size(), 7u * 4);
  EXPECT_DOUBLE_EQ(level.collisionVertices[0], -1);  // file (1, 2, 3) is world (-1, 3, 2)
  EXPECT_DOUBLE_EQ(level.collisionVertices[1], 3);
  EXPECT_DOUBLE_EQ(level.collisionVertices[2], 2);
  ASSERT_NE(level.triMeshData, nullptr);
}

// The mesh is put together by hand and BuildCollision called directly, since the 3DS reader drops
// such faces itself and they would not get this far.
TEST(LevelCollision, FacesOutsideTheirMeshAreSkipped) {
  Level level;
  Mesh mesh;
  mesh.SetVertexCount(3);
  // With 3 vertices the highest usable corner is 2. One bad corner, be it 3 or 65535, drops the
  // whole face.
  mesh.faceIndices = {{0, 1, 2}, {0, 1, 3}, {2, 1, 65535}};
  level.model.scene.meshes.push_back(mesh);
  level.BuildCollision();
  EXPECT_EQ(level.collisionIndices, (std::vector<dTriIndex>{0, 1, 2}));
  EXPECT_NE(level.triMeshData, nullptr);
}

// The 5 vertices are still copied, 5 * 4 = 20 values, but without a face no triangle mesh is made
// and triMeshData stays null.
TEST(LevelCollision, NoTrianglesBuildNoMesh) {
  Level level;
  Mesh mesh;
  mesh.SetVertexCount(5);
  level.model.scene.meshes.push_back(mesh);
  level.BuildCollision();
  EXPECT_EQ(level.collisionVertices.size(), 20u);
  EXPECT_EQ(level.triMeshData, nullptr);
}

// A fresh world and space in Game for each test, torn down in the order ODE needs.
class LevelWorld : public testing::Test {
 protected:
  // The fixed seed makes the random draws repeat from run to run.
  void SetUp() override {
    SeedRandom(1);
    Game::Instance().CreateWorld();
  }
  // The crates go before ClearMatch: ODE frees a world's bodies together with the world, so
  // releasing them later would touch freed memory. The waypoints are emptied because Game's level
  // outlives the test.
  void TearDown() override {
    level.DestroyCrates();
    SetGameWayPoints({});
    Game::Instance().ClearMatch();
  }

  void Load(const SceneDesc& scene) {
    ASSERT_TRUE(LoadArena(level, folder, scene));
  }

  // The game's own level supplies the waypoints that pickups spawn at.
  static void SetGameWayPoints(const std::vector<WayPoint>& points) {
    // The list holds owning raw pointers, so the old points are deleted before it is cleared, and
    // the new ones are heap copies. An empty argument just empties the list.
    Level& gameLevel = Game::Instance().level;
    for (WayPoint* point : gameLevel.wayPoints) delete point;
    gameLevel.wayPoints.clear();
    for (const WayPoint& point : points) gameLevel.wayPoints.push_back(new WayPoint(point));
  }

  // A frame is 1/45 of a second, so 400 frames cover about 8.9 seconds.
  static void Step(int frames) {
    for (int i = 0; i < frames; ++i) StepWorld(1.0f / 45);
  }

  TempFolder folder;
  Level level;
};

TEST_F(LevelWorld, CratesAreBoxesInFileOrder) {
  SceneDesc scene;
  scene.meshes.push_back(Floor(200));
  scene.lights = {Light("Box1", 10, 20, 30), Light("Box2", -40, 0, 50), Light("Box3", 0, 60, 5)};
  Load(scene);
  level.CreateBodies();
  ASSERT_NE(level.triMeshGeom, nullptr);
  EXPECT_EQ(dGeomGetClass(level.triMeshGeom), dTriMeshClass);
  EXPECT_EQ(dGeomGetSpace(level.triMeshGeom), Game::Instance().space);
  // A geom without a body does not move in ODE, which is what keeps the arena in place.
  EXPECT_EQ(dGeomGetBody(level.triMeshGeom), nullptr);

  const std::vector<Crate*> crates = level.GetCrates();
  ASSERT_EQ(crates.size(), 3u);
  const float expected[3][3] = {{-10, 30, 20}, {40, 50, 0}, {0, 5, 60}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Crate* crate = crates[i];
    EXPECT_EQ(crate->kind, EntityKind::Crate);
    EXPECT_EQ(EntityOf(crate->body), crate);
    const dReal* p = dBodyGetPosition(crate->body);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(p[k], expected[i][k]);
    // The geom has its lengths in world order x, y, z with the height 16 in the middle. The
    // crate's own size array swaps the last two, so the arrays cannot be compared index by index.
    dVector3 sides;
    dGeomBoxGetLengths(crate->geom, sides);
    EXPECT_DOUBLE_EQ(sides[0], 13);
    EXPECT_DOUBLE_EQ(sides[1], 16);
    EXPECT_DOUBLE_EQ(sides[2], 19);
    EXPECT_FLOAT_EQ(crate->size[0], 13);  // stored x, z, y
    EXPECT_FLOAT_EQ(crate->size[1], 19);
    EXPECT_FLOAT_EQ(crate->size[2], 16);
    dMass mass;
    dBodyGetMass(crate->body, &mass);
    EXPECT_NEAR(mass.mass, 1.25, 1e-9);
  }
  // TearDown calls DestroyCrates again after this, so it has to accept a level with no crates
  // left.
  level.DestroyCrates();
  EXPECT_TRUE(level.crates.empty());
  EXPECT_EQ(crateTexture, nullptr);
}

TEST_F(LevelWorld, ArenaWithoutTrianglesMakesNoGeometry) {
  SceneDesc scene;
  scene.lights = {Light("Box1", 0, 0, 10)};
  Load(scene);
  level.CreateBodies();
  EXPECT_EQ(level.triMeshGeom, nullptr);
  ASSERT_EQ(level.crates.size(), 1u);
  Step(5);  // nothing to collide with, nothing to crash on
}

// File z is the height, so the crates start at 30 and 60 and have time to fall and settle.
TEST_F(LevelWorld, CratesComeToRestOnTheFloor) {
  SceneDesc scene;
  scene.meshes.push_back(Floor(200));
  scene.lights = {Light("Box1", 0, 0, 30), Light("Box2", 50, 50, 60)};
  Load(scene);
  level.CreateBodies();
  Step(400);
  for (const Crate* crate : level.crates) {
    const dReal* p = dBodyGetPosition(crate->body);
    EXPECT_NEAR(p[1], 8.0, 0.6);  // half the crate's 16-unit height; contact softness allowed
  }
}

TEST_F(LevelWorld, NoWayPointsNoPickup) {
  SetGameWayPoints({});
  Game::Instance().SpawnPickup();
  EXPECT_TRUE(Game::Instance().pickups.empty());
}

TEST_F(LevelWorld, PickupsOfEveryKindAppearAboveWayPoints) {
  const std::vector<WayPoint> points = {{10, 0, 20}, {-30, 5, 40}, {50, -2, -60}};
  SetGameWayPoints(points);
  Game& game = Game::Instance();
  std::set<int32_t> kinds;
  std::set<size_t> places;
  // Sixty draws over three kinds and three places leave next to no chance of missing one.
  for (int i = 0; i < 60; ++i) game.SpawnPickup();
  ASSERT_EQ(game.pickups.size(), 60u);
  for (const Pickup* pickup : game.pickups) {
    kinds.insert(pickup->pickupKind);
    EXPECT_EQ(pickup->spin, 0);
    EXPECT_EQ(EntityOf(pickup->body), pickup);
    const dReal* p = dBodyGetPosition(pickup->body);
    // The waypoints lie at heights 0, 5 and -2, yet each pickup starts at 4: only x and z are
    // taken from the waypoint.
    EXPECT_DOUBLE_EQ(p[1], 4.0);
    const auto at = std::find_if(points.begin(), points.end(),
                                 [&](const WayPoint& w) { return w.x == p[0] && w.z == p[2]; });
    ASSERT_NE(at, points.end());
    places.insert(at - points.begin());
    dVector3 sides;
    dGeomBoxGetLengths(pickup->geom, sides);
    EXPECT_DOUBLE_EQ(sides[0], 4);
    dMass mass;
    dBodyGetMass(pickup->body, &mass);
    EXPECT_NEAR(mass.mass, 5.0, 1e-9);
  }
  EXPECT_EQ(kinds, (std::set<int32_t>{0, 1, 2}));
  EXPECT_EQ(places.size(), 3u);
}

TEST_F(LevelWorld, PickupFallsOntoTheFloor) {
  SceneDesc scene;
  scene.meshes.push_back(Floor(200));
  Load(scene);
  level.CreateBodies();
  SetGameWayPoints({{20, 0, 20}});
  Game& game = Game::Instance();
  game.SpawnPickup();
  ASSERT_EQ(game.pickups.size(), 1u);
  // The pickup starts at height 4 and drops until its lower face meets the floor, which leaves its
  // centre at 2. The x and z checks show that it fell straight down.
  Step(200);
  const dReal* p = dBodyGetPosition(game.pickups[0]->body);
  EXPECT_NEAR(p[1], 2.0, 0.4);  // half the 4-unit box
  EXPECT_NEAR(p[0], 20, 0.5);
  EXPECT_NEAR(p[2], 20, 0.5);
}

}  // namespace
