// The arena in a running match: what stands on its floor, what a blast does to its crates and
// how its waypoints feed pickups, driven through Game::Update with a fake clock.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "gameplay/random.h"
#include "tests/app/game_fixture.h"
#include "tests/level/level_fixture.h"

namespace {

class LevelMatch : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    SeedRandom(7);
  }

  // Replaces the game's level by the arena `scene` and starts a match on it, as Game::Init and
  // the menu would.
  void StartOn(const SceneDesc& scene) {
    Level& level = game.level;
    ForgetArena();
    ASSERT_TRUE(LoadArena(level, folder, scene));
    game.maxPickups = uint32_t(level.GetWayPoints().size() / 3);
    testing::internal::CaptureStdout();
    game.StartMatch();
    testing::internal::GetCapturedStdout();
    game.state = GameState::Playing;
  }

  // Playing frames 22 ms apart, until the match ends.
  void Frames(int count) {
    for (int i = 0; i < count && game.state == GameState::Playing; ++i) Frame(22);
  }

  static SceneDesc Arena(bool withFloor, std::vector<LightDesc> objects) {
    SceneDesc scene;
    if (withFloor) scene.meshes.push_back(Floor(3000));  // wide enough for a flung crate
    scene.lights = objects;
    return scene;
  }

  TempFolder folder;
};

TEST_F(LevelMatch, PlayerStandsOnTheFloorNotInTheVoid) {
  // Hovering low, the player's sphere (radius 5) reaches below the floor unless the floor holds it.
  struct Case {
    bool withFloor;
    double low, high;
  };
  const Case cases[] = {{true, 4.6, 5.4}, {false, 3.0, 4.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.withFloor ? "floor" : "no floor");
    StartOn(Arena(c.withFloor, {}));
    game.player->hoverHeight = 5;
    Frames(600);
    const double y = dBodyGetPosition(game.player->body)[1];
    EXPECT_GT(y, c.low);
    EXPECT_LT(y, c.high);
  }
}

TEST_F(LevelMatch, BlastPushesCrateAcrossTheFloor) {
  StartOn(Arena(true, {Light("Box1", 100, 0, 20)}));  // world (-100, 20, 0), far from the player
  ASSERT_EQ(game.level.crates.size(), 1u);
  Crate* crate = game.level.crates[0];
  Frames(300);
  const dReal* p = dBodyGetPosition(crate->body);
  EXPECT_NEAR(p[1], 8.0, 0.6);  // resting on its 16-unit side
  const double before = p[0];

  // A pipe bomb 10 units along +x from the crate, at the crate's height.
  const float at[3] = {float(p[0] + 10), float(p[1]), float(p[2])};
  const float still[3] = {0, 0, 0};
  Bomb* bomb = new Bomb();
  bomb->kind = EntityKind::Bomb;
  bomb->Init(at, still);
  game.player->bombs[0].push_back(bomb);
  Detonate(bomb);
  Frames(10);
  p = dBodyGetPosition(crate->body);
  EXPECT_LT(p[0], before - 5);                     // pushed away from the blast
  EXPECT_LT(dBodyGetLinearVel(crate->body)[0], 0);  // and still moving away
  // It comes down onto the floor again somewhere out there, not through it.
  Frames(1500);
  p = dBodyGetPosition(crate->body);
  // Tumbled onto any of its faces: half of 13, 16 or 19 above the floor.
  EXPECT_GT(p[1], 6.0);
  EXPECT_LT(p[1], 10.0);
  EXPECT_LT(std::fabs(dBodyGetLinearVel(crate->body)[1]), 1.0);
}

TEST_F(LevelMatch, PickupFallsToTheFloorAndIsCollectedWithinTenUnits) {
  StartOn(Arena(true, {Light("WP1", -60, 0, 0)}));  // world (60, 0, 0); the player starts at x 30
  game.player->health = 50;
  game.SpawnPickup();
  ASSERT_EQ(game.pickups.size(), 1u);
  const Pickup* pickup = game.pickups[0];
  const int32_t kind = pickup->pickupKind;
  EXPECT_DOUBLE_EQ(dBodyGetPosition(pickup->body)[1], 4.0);

  // Keep the player put while the pickup drops, 10.5 units away in the x-z plane.
  auto holdPlayerAt = [&](double x) {
    dBodySetPosition(game.player->body, x, 15, 0);
    dBodySetLinearVel(game.player->body, 0, 0, 0);
  };
  for (int i = 0; i < 200; ++i) {
    holdPlayerAt(60 - 10.5);
    Frames(1);
  }
  ASSERT_EQ(game.pickups.size(), 1u);
  EXPECT_NEAR(dBodyGetPosition(pickup->body)[1], 2.0, 0.4);  // lying on the floor

  const int ammo[2] = {game.player->ammo[0], game.player->ammo[1]};
  holdPlayerAt(60 - 9.5);
  Frames(1);
  EXPECT_TRUE(game.pickups.empty());
  EXPECT_EQ(game.player->ammo[0], ammo[0] + (kind == 0 ? 20 : 0));
  EXPECT_EQ(game.player->ammo[1], ammo[1] + (kind == 1 ? 20 : 0));
  EXPECT_EQ(game.player->health, kind == 2 ? 70 : 50);
}

TEST_F(LevelMatch, FewerThanThreeWayPointsGiveNoRobotsAndNoPickups) {
  for (int points = 0; points < 3; ++points) {
    SCOPED_TRACE(points);
    std::vector<LightDesc> objects;
    for (int i = 0; i < points; ++i) objects.push_back(Light("WP" + std::to_string(i), 100.0f * i, 50, 0));
    StartOn(Arena(true, objects));
    EXPECT_EQ(game.maxPickups, 0u);
    EXPECT_TRUE(game.robots.empty());
    Frames(3000);
    EXPECT_TRUE(game.pickups.empty());
  }
}

TEST_F(LevelMatch, PickupsOfEveryKindTurnUpOverTime) {
  StartOn(Arena(true, {Light("WP1", -200, 0, 0), Light("WP2", 0, 200, 0)}));
  game.maxPickups = 1;
  std::set<int32_t> kinds;
  int frames = 0;
  for (; frames < 30000 && kinds.size() < 3; ++frames) {
    Frames(1);
    if (game.pickups.empty()) continue;
    Pickup* pickup = game.pickups[0];
    const dReal* p = dBodyGetPosition(pickup->body);
    const bool atWayPoint = (p[0] == 200 && p[2] == 0) || (p[0] == 0 && p[2] == 200);
    EXPECT_TRUE(atWayPoint) << p[0] << ", " << p[2];
    EXPECT_DOUBLE_EQ(p[1], 4.0);  // the frame it appears, before any step
    kinds.insert(pickup->pickupKind);
    DestroyPickup(pickup);
    game.pickups.clear();
  }
  EXPECT_EQ(kinds, (std::set<int32_t>{0, 1, 2})) << "after " << frames << " frames";
}

}  // namespace
