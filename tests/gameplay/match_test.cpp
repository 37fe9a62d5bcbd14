// A match driven through the Game object's own handlers, as the toolkit would.
#include <cmath>

#include "tests/app/game_fixture.h"

namespace {


// Plays matches through the handlers for keys, pointer and frames, starting from the menu. Enter
// starts a match, the frame updates move the player and notice its death, and Enter then leads
// back to the menu and into a fresh match. Key presses only take effect on movement in the frames
// that follow, so each test alternates handler calls with runs of frames.
class MatchTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    game.state = GameState::Menu;
  }
  void Frames(int count) {
    // Three frames take 17 + 16 + 16 = 49 ms, so 60 frames last 980 ms.
    for (int i = 0; i < count; ++i) Frame(i % 3 == 0 ? 17 : 16);  // about 60 per second
  }
};

TEST_F(MatchTest, HeldWMovesThePlayerAlongTheLookAndThePointerTurnsIt) {
  game.Keyboard(kEnter);
  ASSERT_EQ(game.state, GameState::Playing);
  ASSERT_NE(game.player, nullptr);
  Player* player = game.player;
  EXPECT_NEAR(Position(player)[0], 30.0, 1e-6);
  EXPECT_NEAR(Position(player)[1], 15.0, 1e-6);

  game.Update();
  game.Keyboard('w');
  Frames(60);
  EXPECT_GT(Position(player)[0] - 30.0, 20.0);
  EXPECT_NEAR(Position(player)[2], 0.0, 1e-3);

  game.KeyUp('w');
  Frames(60);  // let the drift die down
  game.PassiveMotion(400 + 236, 300);  // 236 pixels at 150 per radian: about a quarter turn
  EXPECT_NEAR(game.camera.yaw, 236.0 / 150.0, 1e-5);
  // The values are copied because Position returns a pointer into the body, whose contents change
  // as it moves.
  const dReal start[3] = {Position(player)[0], Position(player)[1], Position(player)[2]};
  game.Keyboard('w');
  Frames(60);
  const dReal dx = Position(player)[0] - start[0];
  const dReal dz = Position(player)[2] - start[2];
  EXPECT_GT(std::hypot(dx, dz), 20.0);
  // Yaw is measured from +x towards +z, hence dz comes first.
  EXPECT_NEAR(std::atan2(dz, dx), game.camera.yaw, 0.02);
}

TEST_F(MatchTest, PEndsTheMatchEnterReturnsToTheMenuAndTheNextMatchStartsClean) {
  for (int i = 0; i < 3; ++i) AddWayPoint(1000.0f + 50 * i, 0, 1000);  // one robot, far away
  game.Keyboard(kEnter);
  ASSERT_EQ(game.robots.size(), 1u);
  game.Update();
  game.Keyboard('w');
  Frames(30);
  // Beyond the player's reach, so it is still there for the restart to remove.
  MakePickup(-500, 15, 0, PickupKind::Health);
  game.robotsKilled = 2;

  game.Keyboard('p');
  EXPECT_EQ(game.player->health, 0);
  EXPECT_EQ(game.state, GameState::Playing);  // the frame notices
  Frame(16);
  EXPECT_EQ(game.state, GameState::End);
  EXPECT_FLOAT_EQ(game.timeSurvived, game.gameClock);
  // The first frame gives 0.033 s, thirty frames 0.49 s and the last 0.016 s, about 0.539 s in
  // all.
  EXPECT_GT(game.timeSurvived, 0.5f);

  game.KeyUp('w');
  game.Keyboard(kEnter);
  EXPECT_EQ(game.state, GameState::Menu);
  game.Keyboard(kEnter);
  ASSERT_EQ(game.state, GameState::Playing);

  Player* player = game.player;
  ASSERT_EQ(game.players.size(), 1u);
  EXPECT_EQ(game.players[0], player);
  EXPECT_EQ(player->health, 100);
  EXPECT_NEAR(Position(player)[0], 30.0, 1e-6);
  EXPECT_EQ(game.robots.size(), 1u);
  EXPECT_TRUE(game.pickups.empty());
  EXPECT_EQ(game.robotsKilled, 0);
  EXPECT_EQ(dSpaceGetNumGeoms(game.space), 2);  // the new player and the new robot only
  game.Update();
  EXPECT_FLOAT_EQ(game.gameClock, 0.033333335f);
}

}  // namespace
