// Play with bots through the game's handlers: its rows change the rules, the number of bots and
// each one's skill, every choice is in the settings file at once, and Start plays that match.
#include "app/bots_screen.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings.h"
#include "tests/bots/bot_fixture.h"
#include "tests/scoped_env.h"
#include "tests/temp_folder.h"

namespace {


class BotsScreenTest : public BotMatchTest {
 protected:
  void SetUp() override {
    BotMatchTest::SetUp();
    game.withBots = &screen;
    game.settings = Settings();
    game.ReshapeView(800, 600);
  }
  void TearDown() override {
    game.withBots = nullptr;
    game.settings = Settings();
    BotMatchTest::TearDown();
  }
  // Up from Start reaches Play with bots, over Quit; Enter opens it.
  void OpenFromMenu() {
    game.menuSelection = kMenuStart;
    game.SpecialKey(GLUT_KEY_UP);
    game.SpecialKey(GLUT_KEY_UP);
    ASSERT_EQ(game.menuSelection, kMenuPlayWithBots);
    game.Keyboard(kEnter);
    ASSERT_TRUE(screen.Showing());
  }
  // The row named `name` chosen with Down.
  void Choose(const std::string& name) {
    for (int tries = 0; tries < 16 && Chosen() != name; ++tries) game.SpecialKey(GLUT_KEY_DOWN);
    ASSERT_EQ(Chosen(), name);
  }
  std::string Chosen() {
    screen.Refresh(game);
    for (const ScreenLine& line : screen.shown) {
      if (line.style == ScreenLineStyle::Chosen) return line.text;
    }
    return "";
  }
  std::string Value(const std::string& name) {
    screen.Refresh(game);
    for (const ScreenLine& line : screen.shown) {
      if (line.text == name) return line.value;
    }
    return "(no row " + name + ")";
  }
  void Press(int key, int times = 1) {
    for (int i = 0; i < times; ++i) game.SpecialKey(key);
  }
  Settings FileSettings() const {
    Settings read;
    ReadSettingsFile(folder.File("vexbolt/settings.conf"), read);
    return read;
  }

  BotsScreen screen;
  TempFolder folder{"vexbolt-bots-screen"};
  ScopedEnv config{"XDG_CONFIG_HOME", folder.path.c_str()};
};

TEST_F(BotsScreenTest, ChoicesAreSavedAndStartPlaysThemWhileTheMenusStartStaysAlone) {
  ASSERT_NO_FATAL_FAILURE(LoadShippedArena("sample.level"));
  ASSERT_NO_FATAL_FAILURE(OpenFromMenu());
  EXPECT_EQ(Value("Mode"), "Co-op");
  EXPECT_EQ(Value("Score limit"), "(no row Score limit)") << "co-op has no limits";
  EXPECT_EQ(Value("Bots"), "1");
  Press(GLUT_KEY_RIGHT);  // on Mode
  EXPECT_EQ(Value("Mode"), "Versus");
  ASSERT_NO_FATAL_FAILURE(Choose("Score limit"));
  Press(GLUT_KEY_LEFT, 7);
  ASSERT_NO_FATAL_FAILURE(Choose("Bots"));
  Press(GLUT_KEY_RIGHT, 4);  // past the most
  EXPECT_EQ(Value("Bots"), "3");
  ASSERT_NO_FATAL_FAILURE(Choose("Bot Ada"));
  Press(GLUT_KEY_RIGHT, 3);  // past the hardest
  ASSERT_NO_FATAL_FAILURE(Choose("Bot Ivo"));
  Press(GLUT_KEY_LEFT, 2);
  EXPECT_EQ(Value("Bot Ada"), "hard");
  EXPECT_EQ(Value("Bot Max"), "normal");
  EXPECT_EQ(Value("Bot Ivo"), "easy");

  const Settings saved = FileSettings();
  EXPECT_TRUE(saved.versus.on);
  EXPECT_EQ(saved.versus.scoreLimit, 3);
  EXPECT_EQ(BotSkillsText(saved.botSkills), "hard,normal,easy");
  EXPECT_EQ(saved.bots, 0) << "the menu's Start stays a match alone";

  ASSERT_NO_FATAL_FAILURE(Choose("Start"));
  testing::internal::CaptureStdout();
  game.Keyboard(kEnter);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(screen.Showing());
  ASSERT_EQ(game.state, GameState::Playing);
  ASSERT_TRUE(game.botMatch);
  ASSERT_EQ(game.players.size(), 4u);
  ASSERT_EQ(game.bots.size(), 3u);
  const BotSkill want[] = {BotSkill::Hard, BotSkill::Normal, BotSkill::Easy};
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(game.bots[i].skill, want[i]) << game.players[i + 1]->name;
  EXPECT_TRUE(game.versus.on);
  EXPECT_EQ(game.versus.rules.scoreLimit, 3);

  // Fewer bots keep the first ones' skills; reopened, the screen shows what was saved.
  game.LeaveMatch();
  game.state = GameState::Menu;
  game.settings = FileSettings();
  ASSERT_NO_FATAL_FAILURE(OpenFromMenu());
  EXPECT_EQ(Value("Bots"), "3");
  ASSERT_NO_FATAL_FAILURE(Choose("Bots"));
  Press(GLUT_KEY_LEFT, 3);  // past the fewest
  EXPECT_EQ(Value("Bots"), "1");
  EXPECT_EQ(Value("Bot Max"), "(no row Bot Max)");
  EXPECT_EQ(BotSkillsText(FileSettings().botSkills), "hard");

  game.Keyboard(27);
  EXPECT_FALSE(screen.Showing());
  game.state = GameState::Menu;
  game.menuSelection = kMenuStart;
  game.Keyboard(kEnter);
  EXPECT_FALSE(game.botMatch) << "Start plays alone";
  EXPECT_EQ(game.players.size(), 1u);
}

// The pointer chooses a row and a click acts on it as Enter: on Start the match begins.
TEST_F(BotsScreenTest, AClickOnStartPlaysAtOnce) {
  ASSERT_NO_FATAL_FAILURE(LoadShippedArena("sample.level"));
  ASSERT_NO_FATAL_FAILURE(OpenFromMenu());
  screen.Refresh(game);
  const PlacedLine* start = nullptr;
  for (const PlacedLine& line : screen.layout.placed) {
    if (screen.shown[size_t(line.line)].text == "Start") start = &line;
  }
  ASSERT_NE(start, nullptr);
  const int x = start->box.x + 1, y = start->box.y + 1;
  screen.Pointer(game, x, y);
  EXPECT_EQ(Chosen(), "Start");
  testing::internal::CaptureStdout();
  screen.Click(game, x, y);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(game.state, GameState::Playing);
  EXPECT_EQ(game.bots.size(), 1u);
}

}  // namespace
