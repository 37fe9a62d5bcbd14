// The game shell driven through its handlers, with the toolkit replaced by a fake host.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/menu_layout.h"
#include "tests/app/game_fixture.h"

namespace {

class GameShell : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    game.state = GameState::Menu;
  }

  void StartMatchFromMenu() {
    game.state = GameState::Menu;
    game.menuSelection = 0;
    game.Keyboard(13);
    ASSERT_EQ(game.state, GameState::Playing);
    ASSERT_NE(game.player, nullptr);
  }
};

TEST_F(GameShell, MenuKeys) {
  struct Case {
    int selection;
    unsigned char key;
    GameState state;
    int exitStatus;
  } cases[] = {
      {kMenuQuit, 13, GameState::Menu, 0},   // Enter on Quit
      {kMenuPlayTogether, 13, GameState::Menu, -1},  // no Play together screens here: nothing
      {0, 27, GameState::Menu, 0},   // Escape
      {kMenuPlayTogether, 'q', GameState::Menu, 0},  // q
      {0, 'x', GameState::Menu, -1}, // nothing
      {0, 'w', GameState::Menu, -1},
  };
  for (const Case& c : cases) {
    SetUp();
    game.menuSelection = c.selection;
    game.Keyboard(c.key);
    EXPECT_EQ(game.state, c.state) << "key " << int(c.key);
    EXPECT_EQ(FakeHost::exitStatus, c.exitStatus) << "key " << int(c.key);
    EXPECT_EQ(game.keyDown[c.key], 0) << "the menu records no key";
  }
}

TEST_F(GameShell, WindowKeysWorkInMenuAndMatch) {
  game.Keyboard('f');
  game.Keyboard('g');
  StartMatchFromMenu();
  game.Keyboard('f');
  game.Keyboard('g');
  EXPECT_EQ(FakeHost::fullScreens, 2);
  EXPECT_EQ(FakeHost::reshapes, 2);
  EXPECT_EQ(game.keyDown['f'], 0);
  EXPECT_EQ(game.state, GameState::Playing);
}

TEST_F(GameShell, MatchStartsLeavesAndStartsAfresh) {
  StartMatchFromMenu();
  Player* first = game.player;
  EXPECT_EQ(game.players.size(), 1u);
  EXPECT_EQ(game.player->health, 100);
  EXPECT_EQ(game.player->ammo[0], 50);
  const dReal* p = dBodyGetPosition(game.player->body);
  EXPECT_NEAR(p[0], 30, 1e-9);
  EXPECT_NEAR(p[1], 15, 1e-9);
  EXPECT_NEAR(p[2], 0, 1e-9);

  game.Keyboard('w');
  EXPECT_EQ(game.keyDown['w'], 1);
  game.Keyboard(27);  // Escape freezes the match
  EXPECT_EQ(game.state, GameState::Menu);
  EXPECT_EQ(game.player, first);
  game.KeyUp('w');  // released in the menu, still cleared
  EXPECT_EQ(game.keyDown['w'], 0);

  game.robotsKilled = 3;
  game.lastTickMs = 1234;
  StartMatchFromMenu();
  EXPECT_EQ(game.players.size(), 1u);
  EXPECT_EQ(game.players[0], game.player);
  EXPECT_EQ(game.robotsKilled, 0);
  EXPECT_EQ(game.lastTickMs, 0);
}

TEST_F(GameShell, HealthAndHoverKeys) {
  StartMatchFromMenu();
  game.player->health = 30;
  game.Keyboard('p');
  EXPECT_EQ(game.player->health, 0);
  EXPECT_EQ(game.hud.targetHealth, 0);
  game.Keyboard('p');
  EXPECT_EQ(game.player->health, 0);

  EXPECT_EQ(game.player->hoverHeight, 15.0f);
  game.Keyboard('z');
  EXPECT_EQ(game.player->hoverHeight, 5.0f);
  game.Keyboard('z');
  EXPECT_EQ(game.player->hoverHeight, 15.0f);
  EXPECT_EQ(game.keyDown['p'] + game.keyDown['z'], 0);
}

TEST_F(GameShell, WeaponKeysUpdateTheHud) {
  StartMatchFromMenu();
  game.player->ammo[1] = 7;
  game.Keyboard('2');
  EXPECT_EQ(game.player->weapon, 1);
  EXPECT_EQ(game.hud.displayedWeapon, 1);
  EXPECT_EQ(game.hud.displayedAmmo, 7);
  game.Keyboard('1');
  EXPECT_EQ(game.player->weapon, 0);
  EXPECT_EQ(game.hud.displayedWeapon, 0);
}

TEST_F(GameShell, EndScreenWaitsForEnter) {
  game.state = GameState::End;
  game.Keyboard('q');
  game.Keyboard(27);
  EXPECT_EQ(game.state, GameState::End);
  EXPECT_EQ(FakeHost::exitStatus, -1);
  game.Keyboard(13);
  EXPECT_EQ(game.state, GameState::Menu);
}

// A Play together screen that only records what reaches it.
struct FakeScreen : MenuScreen {
  bool showing = false;
  std::string seen;
  bool Showing() const override { return showing; }
  void Open(Game&) override {
    showing = true;
    seen += "open ";
  }
  void Keyboard(Game&, unsigned char key) override { seen += std::string("key ") + char(key) + " "; }
  void Special(Game&, int) override { seen += "special "; }
  void Idle(Game&) override { seen += "idle "; }
  void Pointer(Game&, int x, int y) override { seen += "pointer " + std::to_string(x) + "," + std::to_string(y) + " "; }
  void Click(Game&, int x, int y) override { seen += "click " + std::to_string(x) + "," + std::to_string(y) + " "; }
  void Draw(const Game&) const override {}
};

// In the menu the pointer is the menus': it moves freely (no look, no warp), chooses the entry it
// comes onto and clicks the one under it; over a screen it is the screen's, from the bottom up.
TEST_F(GameShell, MenuPointerChoosesAndClicksEntries) {
  FakeScreen screen;
  game.together = &screen;
  game.ReshapeView(800, 600);
  // Plates of the 1024 x 768 picture, stretched: Start at y 451, Play together 387, Options 323 and
  // Play with bots 259 (neither offered here: no entry), Quit 195.
  const auto windowY = [](float layoutY) { return 599 - int(layoutY * 600 / 768); };
  const struct {
    int x, y;
    int selection;  // after the motion
  } moves[] = {{200, windowY(kMenuEntryY[0]), kMenuStart},
               {200, windowY(kMenuEntryY[1]), kMenuPlayTogether},
               {200, windowY((kMenuEntryY[0] + kMenuEntryY[1]) / 2), kMenuPlayTogether},
               {200, windowY(kMenuEntryY[2]), kMenuPlayTogether},
               {200, windowY(kMenuEntryY[3]), kMenuPlayTogether},
               {700, windowY(kMenuEntryY[4]), kMenuPlayTogether},
               {200, windowY(kMenuEntryY[4]), kMenuQuit}};
  for (const auto& move : moves) {
    game.PassiveMotion(move.x, move.y);
    EXPECT_EQ(game.menuSelection, move.selection) << move.x << "," << move.y;
  }
  EXPECT_EQ(game.camera.yaw, 0.0f);
  EXPECT_EQ(game.camera.pitch, 0.0f);
  EXPECT_EQ(FakeHost::warps, 0);
  // A key's choice stands while the pointer moves along the plate it rests on.
  game.SpecialKey(GLUT_KEY_UP);
  game.PassiveMotion(210, windowY(kMenuEntryY[4]));
  EXPECT_EQ(game.menuSelection, kMenuPlayTogether);

  game.PassiveMotion(200, windowY((kMenuEntryY[0] + kMenuEntryY[1]) / 2));  // between two plates: a click there does nothing
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN);
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_UP);
  EXPECT_EQ(screen.seen, "");
  game.PassiveMotion(200, windowY(kMenuEntryY[1]));
  game.mouseButton(GLUT_RIGHT_BUTTON, GLUT_DOWN);  // only the left button clicks
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN);
  EXPECT_EQ(screen.seen, "open ");
  game.PassiveMotion(100, 99);
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_UP);
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN);
  EXPECT_EQ(screen.seen, "open pointer 100,500 click 100,500 ");
  screen.showing = false;
  game.PassiveMotion(200, windowY(kMenuEntryY[4]));
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_UP);
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN);
  EXPECT_EQ(FakeHost::exitStatus, 0) << "a click on Quit";
  game.together = &NoMenuScreen();
}

// Without Play together screens its plate is no entry; a click on Start starts a match, and the
// match takes the pointer back to the window's centre.
TEST_F(GameShell, MenuClickStartsAMatchWithThePointerCentred) {
  game.ReshapeView(800, 600);
  const auto windowY = [](float layoutY) { return 599 - int(layoutY * 600 / 768); };
  game.menuSelection = kMenuQuit;
  game.PassiveMotion(200, windowY(kMenuEntryY[1]));
  EXPECT_EQ(game.menuSelection, kMenuQuit);
  game.PassiveMotion(200, windowY(kMenuEntryY[0]));
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN);
  ASSERT_EQ(game.state, GameState::Playing);
  EXPECT_EQ(FakeHost::warps, 1);
  EXPECT_EQ(FakeHost::warpX, 400);
  EXPECT_EQ(FakeHost::warpY, 300);
  EXPECT_EQ(game.menuPointerX, -1) << "the menus' pointer is gone with the match";
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_UP);
}

TEST_F(GameShell, ArrowsMoveThroughTheMenuOnlyInTheMenu) {
  FakeScreen screen;
  game.together = &screen;
  const struct {
    int key;
    int selection;  // after the key
  } steps[] = {{GLUT_KEY_DOWN, kMenuPlayTogether}, {GLUT_KEY_DOWN, kMenuQuit},
               {GLUT_KEY_DOWN, kMenuStart},        {GLUT_KEY_UP, kMenuQuit},
               {GLUT_KEY_UP, kMenuPlayTogether},   {GLUT_KEY_LEFT, kMenuPlayTogether}};
  for (const auto& step : steps) {
    game.SpecialKey(step.key);
    EXPECT_EQ(game.menuSelection, step.selection) << "key " << step.key;
  }
  game.state = GameState::End;
  game.SpecialKey(GLUT_KEY_UP);
  EXPECT_EQ(game.menuSelection, kMenuPlayTogether);
  game.together = &NoMenuScreen();
}

// Without Play together screens (a recording's run) Up and Down alternate Start and Quit, as the
// committed recordings' "Down Down Enter" expects.
TEST_F(GameShell, ArrowsPassOverPlayTogetherWithoutItsScreens) {
  for (int key : {GLUT_KEY_DOWN, GLUT_KEY_UP}) {
    game.menuSelection = kMenuStart;
    game.SpecialKey(key);
    EXPECT_EQ(game.menuSelection, kMenuQuit) << "key " << key;
    game.SpecialKey(key);
    EXPECT_EQ(game.menuSelection, kMenuStart) << "key " << key;
  }
}

// A screen opened from the menu takes the menu's keys, idle work and picture while it shows.
TEST_F(GameShell, PlayTogetherScreenTakesTheMenuWhileItShows) {
  FakeScreen screen;
  game.together = &screen;
  game.Update();
  game.SpecialKey(GLUT_KEY_DOWN);
  EXPECT_EQ(game.menuSelection, kMenuPlayTogether);
  game.Keyboard(13);
  game.Keyboard('q');
  game.SpecialKey(GLUT_KEY_DOWN);
  game.Update();
  game.together = &NoMenuScreen();
  EXPECT_EQ(screen.seen, "open key q special idle ");
  EXPECT_EQ(FakeHost::exitStatus, -1) << "q went to the screen, not to the menu";
  EXPECT_EQ(game.menuSelection, kMenuPlayTogether);
}

TEST_F(GameShell, LeftAndRightChooseTheArenaOnlyWithSeveral) {
  struct Case {
    const char* what;
    size_t arenas;
    std::vector<int> keys;
    std::vector<size_t> choices;  // arenaChoice after each key
  };
  const Case cases[] = {
      {"one arena: nothing to choose", 1, {GLUT_KEY_RIGHT, GLUT_KEY_LEFT}, {0, 0}},
      {"Right goes forward and wraps", 3, {GLUT_KEY_RIGHT, GLUT_KEY_RIGHT, GLUT_KEY_RIGHT}, {1, 2, 0}},
      {"Left wraps to the last", 3, {GLUT_KEY_LEFT, GLUT_KEY_LEFT, GLUT_KEY_RIGHT}, {2, 1, 2}},
      {"Up and Down leave the arena", 2, {GLUT_KEY_RIGHT, GLUT_KEY_UP, GLUT_KEY_DOWN}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.state = GameState::Menu;
    game.arenas.assign(c.arenas, ArenaEntry{"a.level", "a.level", "A"});
    game.arenaChoice = 0;
    for (size_t i = 0; i < c.keys.size(); ++i) {
      game.SpecialKey(c.keys[i]);
      EXPECT_EQ(game.arenaChoice, c.choices[i]) << "after key " << i;
    }
    EXPECT_EQ(game.menuSelection, 0);
  }
  // Outside the menu the arrows choose nothing.
  game.arenaChoice = 0;
  game.state = GameState::End;
  game.SpecialKey(GLUT_KEY_RIGHT);
  game.state = GameState::Playing;
  game.SpecialKey(GLUT_KEY_LEFT);
  EXPECT_EQ(game.arenaChoice, 0u);
}

TEST_F(GameShell, PointerLook) {
  game.state = GameState::Playing;
  game.PassiveMotion(400, 300);  // the warp's own event
  EXPECT_EQ(FakeHost::warps, 0);
  EXPECT_EQ(game.camera.yaw, 0.0f);

  game.PassiveMotion(400 + 150, 300 - 75);  // one radian right, half a radian up
  EXPECT_NEAR(game.camera.yaw, 1.0f, 1e-6);
  EXPECT_NEAR(game.camera.pitch, 0.5f, 1e-6);
  EXPECT_EQ(FakeHost::warps, 1);
  EXPECT_EQ(FakeHost::warpX, 400);
  EXPECT_EQ(FakeHost::warpY, 300);

  game.camera.yaw = 3.1315927f;  // 0.01 short of pi; turn 0.02 further
  game.PassiveMotion(400 + 3, 300);
  EXPECT_NEAR(game.camera.yaw, -3.1415927f + 0.01f, 1e-4);

  for (int i = 0; i < 10; ++i) game.PassiveMotion(400, 0);
  EXPECT_EQ(game.camera.pitch, 1.0471976f);
  for (int i = 0; i < 10; ++i) game.PassiveMotion(400, 599);
  EXPECT_EQ(game.camera.pitch, -1.0471976f);
}

TEST_F(GameShell, PointerLookSettings) {
  struct Case {
    float sensitivity;
    bool invert;
    float yaw, pitch;  // after 15 pixels right and 30 up
  };
  const Case cases[] = {{1, false, 0.1f, 0.2f}, {2, false, 0.2f, 0.4f}, {0.5f, true, 0.05f, -0.1f}, {1, true, 0.1f, -0.2f}};
  game.state = GameState::Playing;
  for (const Case& c : cases) {
    game.camera.yaw = game.camera.pitch = 0;
    game.settings.mouseSensitivity = c.sensitivity;
    game.settings.invertMouse = c.invert;
    game.PassiveMotion(400 + 15, 300 - 30);
    EXPECT_NEAR(game.camera.yaw, c.yaw, 1e-6) << c.sensitivity << " " << c.invert;
    EXPECT_NEAR(game.camera.pitch, c.pitch, 1e-6) << c.sensitivity << " " << c.invert;
  }
  // The default factor gives the very bits of the plain formula, so recorded matches replay alike.
  game.settings = Settings();
  game.camera.yaw = 0.3f;
  game.camera.pitch = -0.2f;
  game.PassiveMotion(400 + 7, 300 + 11);
  EXPECT_EQ(game.camera.yaw, float(0.3f + 7 * (1.0 / 150.0)));
  EXPECT_EQ(game.camera.pitch, float(-0.2f - 11 * (1.0 / 150.0)));
}

// Fast turns, high factors and pointer jumps across the screen: the look stays within a half turn,
// turned by the motion less whole turns, and the input taken from it is one the other side accepts.
TEST_F(GameShell, ExtremeTurnsStayInRange) {
  struct Case {
    float sensitivity;
    float startYaw;
    int dx;
  };
  const Case cases[] = {{100, 0, 30},      {100, 3.1f, 30},   {100, -3.1f, -30},       {1, 3.1f, 950},
                        {1, -3.1f, -950}, {100, 0, 399},     {100, 0, -400},          {100, 2.0f, 1000000},
                        {100, -2.0f, -2000000000}};
  game.state = GameState::Playing;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sensitivity " << c.sensitivity << ", yaw " << c.startYaw << ", " << c.dx << " px");
    game.settings.mouseSensitivity = c.sensitivity;
    game.camera.yaw = c.startYaw;
    game.PassiveMotion(400 + c.dx, 300);
    const float turned = float(c.startYaw + c.dx * (1.0 / 150.0) * c.sensitivity);
    EXPECT_LE(std::fabs(game.camera.yaw), kPi);
    // Whole turns apart (up to the double rounding of a billion radians less a small angle).
    EXPECT_NEAR(std::remainder(double(turned) - double(game.camera.yaw), double(kTwoPi)), 0.0, 1e-6);

    const PlayerInput taken = game.TakeLocalInput();
    uint8_t bytes[kPlayerInputSize];
    EncodePlayerInput(taken, bytes);
    PlayerInput read;
    ASSERT_TRUE(DecodePlayerInput(bytes, &read));
    EXPECT_EQ(read.yaw, game.camera.yaw);
  }
}

TEST_F(GameShell, ReshapeRefusesTinyWindows) {
  game.Reshape(640, 480);
  EXPECT_EQ(game.windowWidth, 640);
  EXPECT_FLOAT_EQ(game.camera.aspect, 640.0f / 480.0f);
  testing::internal::CaptureStderr();
  game.Reshape(5, 400);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Game::Reshape - bad window size: 5, 400\n");
  EXPECT_EQ(game.windowWidth, 640);
  EXPECT_EQ(game.windowHeight, 480);
  EXPECT_FLOAT_EQ(game.camera.aspect, 640.0f / 480.0f);
}

// A recording played back: its sizes steer the match, the live window's is drawn in.
TEST_F(GameShell, MatchAndViewSizesApart) {
  game.Reshape(800, 600);
  game.ReshapeMatch(200, 150);
  game.ReshapeView(1280, 720);
  EXPECT_EQ(game.windowWidth, 200);
  EXPECT_EQ(game.windowHeight, 150);
  EXPECT_EQ(game.viewWidth, 1280);
  EXPECT_EQ(game.viewHeight, 720);
  EXPECT_FLOAT_EQ(game.camera.aspect, 1280.0f / 720.0f);
  // The pointer look turns about the recorded window's centre.
  game.state = GameState::Playing;
  game.PassiveMotion(100 + 15, 75);
  EXPECT_EQ(game.camera.yaw, float(15 * (1.0 / 150.0)));
  EXPECT_EQ(game.camera.pitch, 0.0f);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(game.ReshapeMatch(640, 3));
  game.ReshapeView(2, 480);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Game::Reshape - bad window size: 640, 3\nGame::Reshape - bad window size: 2, 480\n");
  EXPECT_EQ(game.windowWidth, 200);
  EXPECT_EQ(game.viewWidth, 1280);
}

TEST_F(GameShell, MouseButtonsInEveryState) {
  StartMatchFromMenu();
  game.Update();
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN);  // the first two seconds are inside the cooldown
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_UP);
  EXPECT_TRUE(game.player->bombs[0].empty());
  EXPECT_EQ(game.player->ammo[0], 50);

  game.gameClock = 10;  // past the throw cooldown
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN);
  EXPECT_EQ(game.player->bombs[0].size(), 1u);
  EXPECT_EQ(game.player->ammo[0], 49);
  EXPECT_EQ(game.hud.displayedAmmo, 49);
  EXPECT_TRUE(game.leftButtonDown);
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_UP);  // the release never throws
  EXPECT_EQ(game.player->ammo[0], 49);
  EXPECT_FALSE(game.leftButtonDown);

  game.Keyboard(27);  // frozen match: buttons still reach the player
  game.gameClock = 20;
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN);
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_UP);
  EXPECT_EQ(game.player->ammo[0], 48);
  game.mouseButton(GLUT_RIGHT_BUTTON, GLUT_DOWN);
  EXPECT_TRUE(game.rightButtonDown);
  EXPECT_EQ(game.player->weapon, 1);
  EXPECT_EQ(game.hud.displayedWeapon, 1);
  game.mouseButton(GLUT_RIGHT_BUTTON, GLUT_UP);
  EXPECT_EQ(game.player->weapon, 1);
  game.mouseButton(GLUT_MIDDLE_BUTTON, GLUT_DOWN);
  EXPECT_TRUE(game.middleButtonDown);

  testing::internal::CaptureStderr();
  game.mouseButton(7, GLUT_DOWN);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Game::mouseButton : unknown button\n");
}

}  // namespace
