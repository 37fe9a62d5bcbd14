// The playing frame: timing, pickup collection, HUD animation, order and death.
#include "gameplay/random.h"
#include "tests/app/game_fixture.h"

namespace {

class FrameUpdateTest : public GameTest {
 protected:
  Player* player = nullptr;
  void SetUp() override {
    GameTest::SetUp();
    player = MakePlayer(30, 15, 0);
  }
};

TEST_F(FrameUpdateTest, FirstFrameStartsTheClockAtAThirtiethAndCapsTheStep) {
  FakeHost::nowMs = 5000;
  game.Update();
  EXPECT_FLOAT_EQ(game.frameTime, 0.022222223f);
  EXPECT_FLOAT_EQ(game.lastFrameTime, 0.022222223f);
  EXPECT_FLOAT_EQ(game.gameClock, 0.033333335f);
  EXPECT_EQ(game.lastTickMs, 5000);
  EXPECT_EQ(FakeHost::redisplays, 1);
}

TEST_F(FrameUpdateTest, SteadyTenMillisecondFramesPassUnchangedAndASpikeIsSmoothed) {
  game.Update();
  for (int frame = 0; frame < 10; ++frame) Frame(10);  // the step shrinks 20 % per frame to 10 ms
  EXPECT_EQ(game.frameTime, 0.0099999998f);
  const float clock = game.gameClock;
  Frame(10);
  EXPECT_EQ(game.frameTime, 0.0099999998f);
  EXPECT_FLOAT_EQ(game.gameClock, clock + 0.01f);

  Frame(200);
  EXPECT_FLOAT_EQ(game.frameTime, 0.0099999998f * 1.2f);
  EXPECT_FLOAT_EQ(game.gameClock, clock + 0.21f);  // the clock takes the whole spike
  Frame(1);
  EXPECT_FLOAT_EQ(game.frameTime, 0.0099999998f * 1.2f * 0.8f);
}

TEST_F(FrameUpdateTest, NothingMovesOutsideThePlayingState) {
  for (GameState state : {GameState::Menu, GameState::End}) {
    game.state = state;
    const dReal y = Position(player)[1];
    Frame(16);
    EXPECT_EQ(game.gameClock, 0.0f);
    EXPECT_EQ(game.lastTickMs, 0);
    EXPECT_EQ(Position(player)[1], y);
  }
  EXPECT_EQ(FakeHost::redisplays, 2);
}

TEST_F(FrameUpdateTest, PickupsAreCollectedWithinTenUnitsInTheHorizontalPlane) {
  player->health = 50;
  player->ammo[1] = 3;
  player->SelectWeapon(1);
  MakePickup(39.9f, -35, 0, PickupKind::Health);        // 9.9 across, 50 below
  Pickup* outOfReach = MakePickup(40, 15, 0, PickupKind::Health);  // exactly 10
  MakePickup(30, 15, -9, PickupKind::DynamiteAmmo);
  MakePickup(21, 15, 0, PickupKind::PipeBombAmmo);
  game.Update();
  EXPECT_EQ(player->health, 70);
  EXPECT_EQ(game.hud.targetHealth, 70);
  EXPECT_EQ(player->ammo[1], 23);
  EXPECT_EQ(player->ammo[0], 70);
  EXPECT_EQ(game.hud.displayedAmmo, 23);  // only the current slot is shown
  ASSERT_EQ(game.pickups.size(), 1u);
  EXPECT_EQ(game.pickups[0], outOfReach);
}

TEST_F(FrameUpdateTest, HealthDisplayMovesAHundredPointsPerSecond) {
  // (step in ms, previous step in s, display change per frame)
  const struct {
    int ms;
    float previous;
    int change;
  } cases[] = {{10, 0.01f, 0}, {15, 0.015f, 1}, {20, 0.02f, 1}, {21, 0.021f, 2}, {30, 0.0222f, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ms << " ms");
    game.lastTickMs = FakeHost::nowMs;
    game.lastFrameTime = c.previous;
    game.hud.targetHealth = 100;
    game.hud.displayedHealth = 50;
    game.hud.healthStepCarry = 0;
    Frame(c.ms);
    EXPECT_EQ(game.hud.displayedHealth, 50 + c.change);
    game.hud.targetHealth = 0;
    game.hud.healthStepCarry = 0;
    game.lastFrameTime = c.previous;
    Frame(c.ms);
    EXPECT_EQ(game.hud.displayedHealth, 50);
  }
  // It stops on the target.
  game.hud.targetHealth = 51;
  game.hud.displayedHealth = 50;
  Frame(30);
  EXPECT_EQ(game.hud.displayedHealth, 51);
}

TEST_F(FrameUpdateTest, HealthDisplayClimbsWithShortFramesToo) {
  // Frames of 10 ms or less move it less than a point each: the parts add up instead of being
  // dropped, so a fast machine shows the health climbing like a slow one.
  const struct {
    int ms;
    int frames;
    int climbed;  // points after that many frames, give or take one for float rounding
  } cases[] = {{5, 100, 50}, {10, 100, 100}, {4, 250, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ms << " ms");
    game.hud.targetHealth = 100;
    game.hud.displayedHealth = 0;
    game.hud.healthStepCarry = 0;
    game.lastFrameTime = c.ms / 1000.0f;
    game.lastTickMs = FakeHost::nowMs;
    for (int i = 0; i < c.frames; ++i) Frame(c.ms);
    EXPECT_NEAR(game.hud.displayedHealth, c.climbed, 1);
  }
}

TEST_F(FrameUpdateTest, SpinsAdvanceTwoDegreesAFrame) {
  Pickup* pickup = MakePickup(200, 15, 0, PickupKind::Health);
  pickup->spin = 359.0f;
  game.hud.spinAngle = 720.0f;
  game.Update();
  EXPECT_FLOAT_EQ(pickup->spin, 1.0f);
  EXPECT_FLOAT_EQ(game.hud.spinAngle, 722.0f);  // the HUD's spin never wraps
}

TEST_F(FrameUpdateTest, NoRandomPickupAtTheCap) {
  AddWayPoint(200, 0, 200);
  game.maxPickups = 0;
  for (int frame = 0; frame < 3000; ++frame) Frame(16);
  EXPECT_TRUE(game.pickups.empty());
  game.maxPickups = 1;
  for (int frame = 0; frame < 30000 && game.pickups.empty(); ++frame) Frame(16);
  EXPECT_EQ(game.pickups.size(), 1u);
  for (int frame = 0; frame < 3000; ++frame) Frame(16);
  EXPECT_EQ(game.pickups.size(), 1u);
}

// With two players a pickup goes to the first in players order within reach and still playing.
TEST_F(FrameUpdateTest, APickupGoesToTheFirstPlayerWithinReach) {
  Player* second = MakePlayer(30, 15, 10, 100, false);
  game.player = player;
  player->health = second->health = 50;
  MakePickup(30, 15, 5, PickupKind::Health);      // both within reach: the first takes it
  MakePickup(30, 15, 19, PickupKind::Health);     // the second alone
  MakePickup(30, 15, -5, PickupKind::PipeBombAmmo);
  MakePickup(30, 15, 15, PickupKind::DynamiteAmmo);
  game.Update();
  EXPECT_EQ(player->health, 70);
  EXPECT_EQ(player->ammo[0], 70);
  EXPECT_EQ(second->health, 70);
  EXPECT_EQ(second->ammo[1], 70);
  EXPECT_EQ(player->ammo[1], 50);
  EXPECT_TRUE(game.pickups.empty());

  // Once the second player is out, the first takes what lies within its own reach only.
  second->dead = true;
  MakePickup(30, 15, 15, PickupKind::DynamiteAmmo);
  Frame(16);
  EXPECT_EQ(second->ammo[1], 70);
  EXPECT_EQ(player->ammo[1], 50);
  EXPECT_EQ(game.pickups.size(), 1u);
}

// The match goes on while any player plays; each player's time is the clock at its own death.
TEST_F(FrameUpdateTest, TheMatchEndsOnlyWhenEveryPlayerIsDead) {
  Player* second = MakePlayer(-30, 15, 0, 100, false);
  game.player = player;
  game.Update();
  player->health = 0;
  Frame(16);
  EXPECT_EQ(game.state, GameState::Playing);
  EXPECT_TRUE(player->dead);
  EXPECT_FLOAT_EQ(player->timeSurvived, game.gameClock);
  EXPECT_EQ(game.WatchedPlayer(), second);
  const float firstDeath = game.gameClock;
  Frame(16);
  second->health = 0;
  Frame(16);
  EXPECT_EQ(game.state, GameState::End);
  EXPECT_FLOAT_EQ(player->timeSurvived, firstDeath);
  EXPECT_FLOAT_EQ(second->timeSurvived, game.gameClock);
  EXPECT_FLOAT_EQ(game.timeSurvived, game.gameClock);
  EXPECT_EQ(game.WatchedPlayer(), nullptr);
}

TEST_F(FrameUpdateTest, DeathEndsTheMatchAfterTheWholeFrame) {
  game.Update();
  Frame(16);
  player->health = 0;
  Frame(16);
  EXPECT_EQ(game.state, GameState::End);
  EXPECT_FLOAT_EQ(game.timeSurvived, game.gameClock);
  EXPECT_FLOAT_EQ(game.hud.spinAngle, 6.0f);  // the last frame ran in full
  EXPECT_EQ(FakeHost::redisplays, 3);
  const float clock = game.gameClock;
  Frame(16);
  EXPECT_EQ(game.gameClock, clock);
  EXPECT_EQ(FakeHost::redisplays, 4);
}

TEST_F(FrameUpdateTest, HeldMovementKeysDriveThePlayer) {
  game.keyDown['w'] = 1;
  game.keyDown['W'] = 1;  // recorded, but nothing reads upper case
  game.camera.yaw = 1.5707964f;
  game.Update();
  for (int frame = 0; frame < 60; ++frame) Frame(16);
  EXPECT_NEAR(Position(player)[0], 30.0, 0.05);
  EXPECT_GT(Position(player)[2], 10.0);
  // The camera followed the player, and the listener with it.
  EXPECT_FLOAT_EQ(game.camera.eye.z, float(Position(player)[2]));
}

// The eye jitter of the frame drawn next is drawn by the frame update, z first, three draws per
// playing frame; the frame that ends the match draws none (no playing frame is drawn after it).
TEST_F(FrameUpdateTest, APlayingFrameDrawsTheEyeJitterOnce) {
  game.maxPickups = 0;
  SeedRandom(3);
  const int z = NextRandom() % 10, y = NextRandom() % 10, x = NextRandom() % 10;
  const int next = NextRandom();
  SeedRandom(3);
  game.Update();
  EXPECT_EQ(game.camera.jitter[0], x);
  EXPECT_EQ(game.camera.jitter[1], y);
  EXPECT_EQ(game.camera.jitter[2], z);
  EXPECT_EQ(PeekRandom(), next);

  player->health = 0;
  game.Update();
  EXPECT_EQ(game.state, GameState::End);
  EXPECT_EQ(PeekRandom(), next);
}

}  // namespace
