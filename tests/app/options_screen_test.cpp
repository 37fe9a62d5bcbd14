// The Options screen through the game's handlers: each change takes effect and is in the settings
// file at once, and a key bound there is the key the match answers.
#include "app/options_screen.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "app/settings.h"
#include "sound/sound_bank.h"
#include "tests/app/game_fixture.h"
#include "tests/scoped_env.h"
#include "tests/temp_folder.h"

namespace {


class OptionsScreenTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    game.state = GameState::Menu;
    game.options = &screen;
  }
  void TearDown() override {
    game.options = nullptr;
    SoundBank::Instance().masterVolume = 255;
    GameTest::TearDown();
  }

  // From the main menu: Down passes over Play together (none here) to Options, Enter opens it.
  void OpenFromMenu() {
    game.menuSelection = kMenuStart;
    game.SpecialKey(GLUT_KEY_DOWN);
    ASSERT_EQ(game.menuSelection, kMenuOptions);
    game.Keyboard(kEnter);
    ASSERT_TRUE(screen.Showing());
  }
  void Choose(int row) {
    while (screen.selection != row) game.SpecialKey(GLUT_KEY_DOWN);
  }
  void Choose(KeyAction action) { Choose(kFirstBindingRow + int(action)); }
  std::string FileText() const {
    std::ifstream in(folder.File("vexbolt/settings.conf"), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  Settings FileSettings() const {
    Settings read;
    ReadSettingsFile(folder.File("vexbolt/settings.conf"), read);
    return read;
  }
  void StartMatch() {
    game.SpecialKey(GLUT_KEY_UP);
    ASSERT_EQ(game.menuSelection, kMenuStart);
    game.Keyboard(kEnter);
    ASSERT_EQ(game.state, GameState::Playing);
  }

  OptionsScreen screen;
  TempFolder folder{"vexbolt-options"};
  ScopedEnv config{"XDG_CONFIG_HOME", folder.path.c_str()};
};

TEST_F(OptionsScreenTest, EachChangeTakesEffectAndIsSavedAtOnce) {
  OpenFromMenu();
  game.SpecialKey(GLUT_KEY_LEFT);
  EXPECT_EQ(game.settings.volume, 90);
  EXPECT_EQ(SoundBank::Instance().masterVolume, MasterVolume(game.settings));
  EXPECT_EQ(FileText(), "volume = 90\n");
  for (int i = 0; i < 12; ++i) game.SpecialKey(GLUT_KEY_RIGHT);
  EXPECT_EQ(game.settings.volume, 100) << "held within 0..100";

  Choose(int(OptionRow::Sensitivity));
  game.SpecialKey(GLUT_KEY_RIGHT);
  game.SpecialKey(GLUT_KEY_RIGHT);
  EXPECT_FLOAT_EQ(game.settings.mouseSensitivity, 1.2f);
  // The look of a match uses it at once: 15 pixels at 1.2 turn 0.12 radians.
  game.state = GameState::Playing;
  game.PassiveMotion(400 + 15, 300);
  game.state = GameState::Menu;
  EXPECT_NEAR(game.camera.yaw, 0.12f, 1e-6f);

  Choose(int(OptionRow::Invert));
  game.Keyboard(kEnter);
  EXPECT_TRUE(game.settings.invertMouse);
  Choose(int(OptionRow::FullScreen));
  game.Keyboard(kEnter);
  EXPECT_EQ(FakeHost::fullScreens, 1);
  game.SpecialKey(GLUT_KEY_RIGHT);  // and back to the window
  EXPECT_EQ(FakeHost::reshapes, 1);
  EXPECT_FALSE(game.settings.fullscreen);

  Choose(int(OptionRow::Name));
  for (unsigned char key : {'A', 'l', 'q', '\b'}) game.Keyboard(key);  // q is a letter here; Backspace
  EXPECT_EQ(game.settings.playerName, "Al");
  EXPECT_EQ(FakeHost::exitStatus, -1);

  const Settings read = FileSettings();
  EXPECT_EQ(read.volume, 100);
  EXPECT_FLOAT_EQ(read.mouseSensitivity, 1.2f);
  EXPECT_TRUE(read.invertMouse);
  EXPECT_FALSE(read.fullscreen);
  EXPECT_EQ(read.playerName, "Al");

  game.Keyboard(kEscape);
  EXPECT_FALSE(screen.Showing());
  EXPECT_EQ(game.state, GameState::Menu);
}

// Enter on a binding waits for the next key or button; a key another action has is refused with a
// line and the wait goes on; Escape ends it with the key as it was. The match then answers the new
// keys and not the old.
TEST_F(OptionsScreenTest, ABindingTakesTheNextKeyAndTheMatchAnswersIt) {
  OpenFromMenu();
  Choose(KeyAction::Snapshot);
  game.Keyboard(kEnter);
  testing::internal::CaptureStderr();
  game.Keyboard('p');
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Options: P is already bound to Self-destruct\n");
  EXPECT_EQ(screen.message, "P is already bound to Self-destruct");
  EXPECT_TRUE(screen.capturing);
  game.Keyboard(kEscape);
  EXPECT_FALSE(screen.capturing);
  EXPECT_TRUE(screen.Showing()) << "Escape ended the wait, not the screen";
  EXPECT_EQ(game.settings.keys.key[int(KeyAction::Snapshot)], 'c');

  Choose(KeyAction::Throw);
  game.Keyboard(kEnter);
  game.Keyboard('t');
  Choose(KeyAction::Forward);
  game.Keyboard(kEnter);
  game.mouseButton(GLUT_MIDDLE_BUTTON, GLUT_DOWN);
  game.mouseButton(GLUT_MIDDLE_BUTTON, GLUT_UP);
  EXPECT_FALSE(game.middleButtonDown) << "the screen took the click";
  EXPECT_NE(FileText().find("key-throw = t\n"), std::string::npos) << FileText();
  EXPECT_NE(FileText().find("key-forward = mouse-middle\n"), std::string::npos) << FileText();

  game.Keyboard(kEscape);
  StartMatch();
  game.gameClock = 10;  // past the throw cooldown
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN);
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_UP);
  EXPECT_EQ(game.player->ammo[0], 50) << "the left button throws no more";
  game.Keyboard('t');
  EXPECT_EQ(game.player->ammo[0], 49);
  EXPECT_EQ(game.keyDown['t'], 0);

  game.Keyboard('w');
  game.Update();
  EXPECT_EQ(game.player->held, 0) << "w moves no more";
  game.mouseButton(GLUT_MIDDLE_BUTTON, GLUT_DOWN);
  game.Update();
  EXPECT_EQ(game.player->held, kHoldForward);
}

TEST_F(OptionsScreenTest, DefaultsPutEveryOptionBackButTheName) {
  game.settings.playerName = "Zoe";
  game.settings.volume = 20;
  game.settings.invertMouse = true;
  game.settings.fullscreen = true;
  game.settings.keys.key[int(KeyAction::Hover)] = 'h';
  OpenFromMenu();
  Choose(kOptionRows - 2);
  ASSERT_EQ(screen.RowAt(screen.selection), OptionRow::Defaults);
  game.Keyboard(kEnter);
  const Settings plain;
  for (const Settings& s : {game.settings, FileSettings()}) {
    EXPECT_EQ(s.volume, plain.volume);
    EXPECT_EQ(s.invertMouse, plain.invertMouse);
    EXPECT_EQ(s.fullscreen, plain.fullscreen);
    for (int i = 0; i < kKeyActions; ++i) EXPECT_EQ(s.keys.key[i], plain.keys.key[i]) << kKeyBindingRows[i].label;
  }
  EXPECT_EQ(game.settings.playerName, "Zoe");
  EXPECT_EQ(FakeHost::reshapes, 1) << "out of full screen";
  EXPECT_EQ(SoundBank::Instance().masterVolume, 255);
}

// Until a name is typed, the Name row shows the one the game plays under.
TEST_F(OptionsScreenTest, TheNameRowShowsTheNameInUse) {
  for (const char* set : {"", "Zoe"}) {
    game.settings.playerName = set;
    OpenFromMenu();
    const std::string want = std::string("Name: ") + (set[0] == '\0' ? kDefaultPlayerName : set);
    EXPECT_EQ(screen.Lines(game.settings)[1 + int(OptionRow::Name)].text, want);
    game.Keyboard(kEscape);
  }
}

// The rows in view always hold the chosen one, however low the window, with the title and the help.
TEST_F(OptionsScreenTest, TheChosenRowStaysInViewAndThePointerChoosesRows) {
  screen.Open(game);
  for (int h : {200, 480, 768, 1440}) {
    game.viewWidth = 800;
    game.viewHeight = h;
    for (int row = 0; row < kOptionRows; ++row) {
      screen.selection = row;
      screen.Refresh(game);
      SCOPED_TRACE("height " + std::to_string(h) + " row " + std::to_string(row));
      int chosen = 0;
      for (const PlacedLine& placed : screen.layout.placed) {
        if (screen.shown[size_t(placed.line)].style == ScreenLineStyle::Chosen) ++chosen;
      }
      EXPECT_EQ(chosen, 1);
      EXPECT_EQ(screen.shown.front().style, ScreenLineStyle::Title);
    }
  }
  // The last row is Back, right above the help.
  EXPECT_EQ(screen.shown[screen.shown.size() - 2].text, "Back");
  // Each row shown, pointed at, becomes the chosen one; a click on Defaults acts as Enter there.
  game.viewHeight = 768;
  screen.selection = 0;
  screen.Refresh(game);
  const std::vector<PlacedLine> placed = screen.layout.placed;
  for (const PlacedLine& line : placed) {
    if (!line.row) continue;
    screen.Pointer(game, line.box.x + 1, line.box.y + 1);
    EXPECT_EQ(screen.shown[size_t(line.line)].style, ScreenLineStyle::Chosen) << screen.shown[size_t(line.line)].text;
  }
  screen.selection = kOptionRows - 1;
  screen.Refresh(game);
  const PlacedLine* back = nullptr;
  for (const PlacedLine& line : screen.layout.placed) back = screen.shown[size_t(line.line)].text == "Back" ? &line : back;
  ASSERT_NE(back, nullptr);
  screen.Click(game, back->box.x + 1, back->box.y + 1);
  EXPECT_FALSE(screen.Showing()) << "a click on Back closes the screen";
}

}  // namespace
