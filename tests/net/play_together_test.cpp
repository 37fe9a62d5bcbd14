// The Play together screens' keys and lines, without a window or a session.
#include "net/play_together.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "app/game.h"
#include "app/settings.h"
#include "net/invite_code.h"
#include "net/protocol.h"

namespace {

constexpr uint16_t kPort = 29517;

TEST(MenuAddress, DottedAddressWithOrWithoutPort) {
  struct Case {
    std::string text;
    bool ok;
    const char* address;
    uint16_t port;
    const char* error;  // a part of the line the player reads
  } cases[] = {
      {"127.0.0.1:30001", true, "127.0.0.1", 30001, ""},
      {"192.168.1.20", true, "192.168.1.20", kPort, ""},
      {"10.0.0.2:65535", true, "10.0.0.2", 65535, ""},
      {"1.2.3.4:0", false, "", 0, "port 1..65535"},
      {"1.2.3.4:65536", false, "", 0, "port 1..65535"},
      {"1.2.3.4:", false, "", 0, "port 1..65535"},
      {"1.2.3.4:12x", false, "", 0, "port 1..65535"},
      {"1.2.3.4:+5", false, "", 0, "port 1..65535"},
      {":5", false, "", 0, "ADDRESS[:PORT]"},
      {"", false, "", 0, "ADDRESS[:PORT]"},
      {"box.lan:5000", false, "", 0, "dotted address"},
      {"1.2.3", false, "", 0, "dotted address"},
      {"1.2.3.4:5:6", false, "", 0, "port 1..65535"},
      {"1.1.1.1:" + std::string(kMaxAddressText, '1'), false, "", 0, "at most 64 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // These starting values show what the parser wrote: a refused text must leave the address as
    // it was, and no accepted case expects port 7, so a port left unset would fail.
    std::string address = "unchanged", error;
    uint16_t port = 7;
    EXPECT_EQ(ParseMenuAddress(c.text, kPort, &address, &port, &error), c.ok);
    if (c.ok) {
      EXPECT_EQ(address, c.address);
      EXPECT_EQ(port, c.port);
    } else {
      EXPECT_EQ(address, "unchanged");
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

// Builds an entry as the listener would hold it after hearing a host. The version is kept in step
// with joinable, since the reason shown for refusing a game names the version: an entry that
// cannot be joined carries this version plus one.
FoundGame Found(const char* host, const char* address, uint16_t port, bool joinable) {
  FoundGame found;
  found.game.hostName = host;
  found.game.arenaName = "sample";
  found.game.gamePort = port;
  found.game.players = 1;
  found.game.maxPlayers = 2;
  found.game.protocolVersion = joinable ? kProtocolVersion : uint16_t(kProtocolVersion + 1);
  found.address = address;
  found.pingMs = 3;
  found.joinable = joinable;
  return found;
}

// The choices with two games found: Host (row 0), Anna's (1), Bo's of another version (2), Join by
// code (3), Join by address (4), Name (5).
class Choices : public testing::Test {
 protected:
  // The games are put straight into the listener's list, so no socket is needed. The selection is
  // left at its starting row 0, which the first key press of several tests relies on.
  void SetUp() override {
    screen.view = TogetherView::Choices;
    screen.listener.games = {Found("Anna", "10.0.0.7", 31000, true), Found("Bo", "10.0.0.8", 29517, false)};
  }
  TogetherAction Press(unsigned char key) { return screen.Key(key, kPort); }
  // Steps down as a player would. Since Down wraps around, any existing row is reached from any
  // other, but a row past the last would keep the loop going for ever.
  void Select(int row) {
    while (screen.selection != row) screen.Move(GLUT_KEY_DOWN);
  }

  PlayTogether screen;
};

TEST_F(Choices, EnterActsOnTheRowChosen) {
  EXPECT_EQ(Press(kEnter), TogetherAction::Host);
  Select(1);
  EXPECT_EQ(Press(kEnter), TogetherAction::Join);
  EXPECT_EQ(screen.joinAddress, "10.0.0.7");
  EXPECT_EQ(screen.joinPort, 31000);
  // Another version's game is listed but not joined; the reason names its version.
  Select(2);
  screen.joinAddress.clear();
  EXPECT_EQ(Press(kEnter), TogetherAction::None);
  EXPECT_EQ(screen.joinAddress, "");
  EXPECT_NE(screen.reason.find("version " + std::to_string(kProtocolVersion + 1)), std::string::npos) << screen.reason;
  Select(3);
  EXPECT_EQ(Press(kEnter), TogetherAction::None);
  EXPECT_EQ(screen.view, TogetherView::Code);
  Press(kEscape);
  Select(4);
  EXPECT_EQ(Press(kEnter), TogetherAction::None);
  EXPECT_EQ(screen.view, TogetherView::Address);
}

TEST_F(Choices, UpAndDownWrapAroundEveryRow) {
  screen.Move(GLUT_KEY_UP);
  EXPECT_EQ(screen.selection, 5);
  screen.Move(GLUT_KEY_DOWN);
  EXPECT_EQ(screen.selection, 0);
  screen.listener.games.clear();
  screen.Move(GLUT_KEY_UP);
  EXPECT_EQ(screen.selection, 3) << "without games the name is the fourth row";
}

// On the name row every printable key types, q too; a name is saved only while valid.
TEST_F(Choices, NameRowTypesAndSavesValidNames) {
  EXPECT_EQ(Press('q'), TogetherAction::Quit) << "q away from the name quits as in the main menu";
  Select(5);
  EXPECT_EQ(Press('Z'), TogetherAction::NameChanged);
  EXPECT_EQ(Press('q'), TogetherAction::NameChanged);
  EXPECT_EQ(screen.name, "Zq");
  EXPECT_EQ(Press(kBackspace), TogetherAction::NameChanged);
  EXPECT_EQ(Press(kBackspace), TogetherAction::None) << "an empty name is not saved";
  EXPECT_EQ(Press(kBackspace), TogetherAction::None);
  EXPECT_EQ(screen.name, "");
  for (int i = 0; i < 20; ++i) Press('a');
  EXPECT_EQ(screen.name, std::string(kMaxPlayerNameLength, 'a'));
  EXPECT_EQ(Press(kEscape), TogetherAction::Back);
  EXPECT_EQ(screen.view, TogetherView::Closed);
}

TEST_F(Choices, TypedAddressJoinsOrSaysWhyNot) {
  Select(4);
  Press(kEnter);
  for (char c : std::string("box.lan")) Press(c);
  EXPECT_EQ(Press(kEnter), TogetherAction::None);
  EXPECT_EQ(screen.view, TogetherView::Address);
  EXPECT_NE(screen.reason.find("dotted address"), std::string::npos);
  for (int i = 0; i < 7; ++i) Press(kBackspace);
  for (char c : std::string("127.0.0.1:30001")) Press(c);
  EXPECT_EQ(Press(kEnter), TogetherAction::Join);
  EXPECT_EQ(screen.joinAddress, "127.0.0.1");
  EXPECT_EQ(screen.joinPort, 30001);
  // Typing stops at the longest address, with a line saying so.
  for (size_t i = 0; i < kMaxAddressText + 5; ++i) Press('1');
  EXPECT_EQ(screen.typedAddress.size(), kMaxAddressText);
  EXPECT_NE(screen.reason.find("at most"), std::string::npos);
  EXPECT_EQ(Press(kEscape), TogetherAction::None);
  EXPECT_EQ(screen.view, TogetherView::Choices);
}

// A typed code joins its address and port; a mistyped one stays on the screen with a line.
TEST_F(Choices, TypedCodeJoinsOrSaysWhyNot) {
  Select(3);
  Press(kEnter);
  const std::string code = InviteCode("203.0.113.7", 31000);
  std::string typo = code;
  typo[2] = typo[2] == 'K' ? 'M' : 'K';
  for (char c : typo) Press(char(std::tolower(c)));
  EXPECT_EQ(Press(kEnter), TogetherAction::None);
  EXPECT_EQ(screen.view, TogetherView::Code);
  EXPECT_NE(screen.reason.find("mistyped"), std::string::npos) << screen.reason;
  for (size_t i = 0; i < typo.size(); ++i) Press(kBackspace);
  for (char c : code) Press(c);
  EXPECT_EQ(Press(kEnter), TogetherAction::Join);
  EXPECT_EQ(screen.joinAddress, "203.0.113.7");
  EXPECT_EQ(screen.joinPort, 31000);
  for (size_t i = 0; i < kMaxCodeText + 5; ++i) Press('A');
  EXPECT_EQ(screen.typedCode.size(), kMaxCodeText);
}

// The choices in a window: whatever the list holds (1,000 games past any bound the listener
// keeps), the chosen row shows as Up and Down go through it, and the pointer on a row shown
// chooses that row.
TEST(ChoicesWindow, TheChosenRowShowsWhateverTheListHolds) {
  const struct { int width, height; } windows[] = {{640, 480}, {1920, 1080}};
  for (const auto& window : windows) {
    for (int count : {0, 3, int(kMaxListedGames), 1000}) {
      SCOPED_TRACE(std::to_string(window.width) + "x" + std::to_string(window.height) + ", " +
                   std::to_string(count) + " games");
      PlayTogether screen;
      screen.view = TogetherView::Choices;
      for (int i = 0; i < count; ++i)
        screen.listener.games.push_back(
            Found(("G" + std::to_string(i)).c_str(), "10.0.0.7", uint16_t(30000 + i), true));
      screen.listener.unlisted = count > int(kMaxListedGames) ? 968 : 0;
      const int rows = count + 4;
      int expected = 0;
      for (int press = 0; press < 60; ++press) {
        const bool down = press < 30;
        screen.Move(down ? GLUT_KEY_DOWN : GLUT_KEY_UP);
        screen.Refresh(LobbyView(), window.width, window.height);
        expected = (expected + (down ? 1 : rows - 1)) % rows;
        ASSERT_EQ(screen.selection, expected);
        std::string chosen;
        for (const PlacedLine& placed : screen.layout.placed) {
          if (screen.shown[size_t(placed.line)].style == ScreenLineStyle::Chosen)
            chosen += screen.shown[size_t(placed.line)].text;
        }
        const std::string want = expected == 0           ? "Host a game"
                                 : expected <= count     ? "G" + std::to_string(expected - 1) + "   "
                                 : expected == count + 1 ? "Join by code..."
                                 : expected == count + 2 ? "Join by address..."
                                                         : "Name: ";
        EXPECT_EQ(chosen.rfind(want, 0), 0u) << "press " << press << ": chosen '" << chosen << "', not " << want;
      }
      EXPECT_EQ(screen.selection, 0);
      // Each row shown, pointed at, becomes the chosen one; the title and the notes choose nothing.
      const std::vector<PlacedLine> placedAtFirst = screen.layout.placed;  // Refresh remakes the layout
      for (const PlacedLine& placed : placedAtFirst) {
        const int before = screen.selection;
        const bool chose = screen.Point(placed.box.x + 1, placed.box.y + 1);
        EXPECT_EQ(chose, placed.row) << screen.shown[size_t(placed.line)].text;
        if (!placed.row) {
          EXPECT_EQ(screen.selection, before);
          continue;
        }
        screen.Refresh(LobbyView(), window.width, window.height);
        const PlacedLine* again = nullptr;
        for (const PlacedLine& now : screen.layout.placed) again = now.line == placed.line ? &now : again;
        ASSERT_NE(again, nullptr) << "the row pointed at left the view";
        EXPECT_EQ(screen.shown[size_t(placed.line)].style, ScreenLineStyle::Chosen)
            << screen.shown[size_t(placed.line)].text;
      }
      std::string text;
      for (const ScreenLine& line : screen.shown) text += line.text + "\n";
      if (count == 0) {
        EXPECT_NE(text.find("(looking for games"), std::string::npos) << text;
      }
      if (count > int(kMaxListedGames)) {
        EXPECT_NE(text.find("968 more games answered: only the 32 nearest are listed"), std::string::npos) << text;
      }
    }
  }
}

TEST(ChoicesWindow, OneGameLeftOutIsSaidInTheSingular) {
  PlayTogether screen;
  screen.view = TogetherView::Choices;
  screen.listener.unlisted = 1;
  std::string text;
  for (const ScreenLine& line : screen.Lines(LobbyView())) text += line.text + "\n";
  EXPECT_NE(text.find("\n1 more game answered: only the 32 nearest are listed\n"), std::string::npos) << text;
}

// Away from the choices the pointer chooses nothing: the lobby's rows are players.
TEST(ChoicesWindow, PointerChoosesOnlyAmongTheChoices) {
  PlayTogether screen;
  screen.view = TogetherView::Lobby;
  LobbyView lobby;
  lobby.live = lobby.host = lobby.joined = true;
  lobby.players = {{"Hosta", -1, true, true, -1}, {"Gina", 12, false, false, -1}};
  screen.Refresh(lobby, 800, 600);
  for (const PlacedLine& placed : screen.layout.placed) {
    EXPECT_FALSE(screen.Point(placed.box.x + 1, placed.box.y + 1)) << screen.shown[size_t(placed.line)].text;
  }
  EXPECT_EQ(screen.selection, 0);
}

// The lines of a lobby's text, and the one line chosen.
struct LobbyText {
  std::string text;
  std::string chosen;
};
LobbyText TextOf(const std::vector<ScreenLine>& lines) {
  LobbyText shown;
  for (const ScreenLine& line : lines) {
    // A row's value as the layout draws it, at the row's right between arrows.
    const std::string text = line.value.empty() ? line.text : line.text + "   < " + line.value + " >";
    shown.text += text + "\n";
    if (line.style == ScreenLineStyle::Chosen) shown.chosen += text;
  }
  return shown;
}

// A host and two guests: every machine lists the same three players, the rules as rows and one
// title; only the host's rows answer Up, Down, Left and Right.
class Lobby : public testing::Test {
 protected:
  void SetUp() override {
    screen.view = TogetherView::Lobby;
    screen.hostAddresses = {"192.168.1.20", "10.0.0.2"};
    lobby.live = lobby.host = lobby.joined = lobby.rulesKnown = true;
    lobby.port = 29517;
    lobby.arena = "Crossroads";
    lobby.rules = VersusRules{true, true, 10, 300};
    lobby.news = "Gus joined and is downloading the arena";
    lobby.players = {{"Hosta", -1, true, true, -1}, {"Gina", 12, false, false, -1}, {"Gus", 9, false, false, 0.4f}};
  }
  PlayTogether screen;
  LobbyView lobby;
};

TEST_F(Lobby, EveryMachineListsEveryPlayerAndTheRules) {
  const struct {
    unsigned char key;
    TogetherAction action;
  } keys[] = {{kEnter, TogetherAction::StartMatch},
              {kEscape, TogetherAction::CloseLobby},
              {'q', TogetherAction::Quit},
              {'x', TogetherAction::None}};
  for (const auto& k : keys) {
    EXPECT_EQ(screen.Key(k.key, kPort), k.action) << int(k.key);
  }

  const LobbyText host = TextOf(screen.Lines(lobby));
  for (const char* want : {"Lobby - Crossroads\n", "Gina   12 ms   ready\n", "Gus   9 ms   downloading the arena 40%\n",
                           "Score limit   < 10 >\n", "Time limit   < 5:00 >\n", "Robots   < on >\n",
                           "How to join: port 29517, addresses 192.168.1.20 10.0.0.2\n", "Gus joined and is downloading",
                           "Enter starts the match for all"}) {
    EXPECT_NE(host.text.find(want), std::string::npos) << want << " in\n" << host.text;
  }
  EXPECT_NE(host.text.find("Hosta (host, you)\n"), std::string::npos) << host.text;
  EXPECT_EQ(host.chosen, "Mode   < Versus >");
  EXPECT_EQ(host.text.find("M: "), std::string::npos) << "no hot keys:\n" << host.text;

  // Gina's lobby: the same players and rules, Gina marked instead; nothing to choose, no way to join.
  lobby.host = false;
  lobby.players[0].you = false;
  lobby.players[1].you = true;
  const LobbyText guest = TextOf(screen.Lines(lobby));
  for (const char* want : {"Lobby - Crossroads\n", "Hosta (host)\n", "Gina (you)   12 ms   ready\n",
                           "Gus   9 ms   downloading the arena 40%\n", "Mode: Versus\n", "Score limit: 10\n",
                           "Waiting for the host"}) {
    EXPECT_NE(guest.text.find(want), std::string::npos) << want << " in\n" << guest.text;
  }
  EXPECT_EQ(guest.chosen, "");
  EXPECT_EQ(guest.text.find("<"), std::string::npos) << "a guest's rules show no arrows:\n" << guest.text;
  EXPECT_EQ(guest.text.find("How to join"), std::string::npos) << guest.text;
}

TEST_F(Lobby, UpDownChooseARuleAndLeftRightChangeIt) {
  LobbyChoice choice{lobby.rules};
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(screen.LobbyKey(GLUT_KEY_UP, &choice));
  lobby.rules = choice.rules;
  EXPECT_EQ(TextOf(screen.Lines(lobby)).chosen, "Time limit   < 5:00 >") << "Up from the mode wraps to the last rows";
  EXPECT_TRUE(screen.LobbyKey(GLUT_KEY_RIGHT, &choice));
  EXPECT_EQ(choice.rules.timeLimit, 360);
  EXPECT_FALSE(screen.LobbyKey(GLUT_KEY_DOWN, &choice));
  EXPECT_TRUE(screen.LobbyKey(GLUT_KEY_LEFT, &choice));
  EXPECT_FALSE(choice.rules.robots);
  // Under the rules, the bots: their count, then with any their skill, each within its range.
  EXPECT_FALSE(screen.LobbyKey(GLUT_KEY_DOWN, &choice));
  EXPECT_FALSE(screen.LobbyKey(GLUT_KEY_LEFT, &choice)) << "no fewer than none";
  for (int i = 0; i < 4; ++i) screen.LobbyKey(GLUT_KEY_RIGHT, &choice);
  EXPECT_EQ(choice.bots, kMaxBots);
  EXPECT_FALSE(screen.LobbyKey(GLUT_KEY_DOWN, &choice));
  EXPECT_TRUE(screen.LobbyKey(GLUT_KEY_RIGHT, &choice));
  EXPECT_FALSE(screen.LobbyKey(GLUT_KEY_RIGHT, &choice)) << "no harder than hard";
  EXPECT_EQ(choice.botSkill, BotSkill::Hard);
  lobby.bots = choice.bots;
  lobby.botSkill = choice.botSkill;
  EXPECT_EQ(TextOf(screen.Lines(lobby)).chosen, "Bot skill   < hard >");
  EXPECT_FALSE(screen.LobbyKey(GLUT_KEY_DOWN, &choice));
  EXPECT_EQ(screen.ruleRow, 0) << "Down from the bots' skill wraps to the mode";
  EXPECT_TRUE(screen.LobbyKey(GLUT_KEY_LEFT, &choice));
  EXPECT_FALSE(choice.rules.on);
  // Co-op has the mode's row alone before the bots', and the limits stay as they were.
  EXPECT_FALSE(screen.LobbyKey(GLUT_KEY_DOWN, &choice));
  EXPECT_EQ(screen.ruleRow, 1);
  lobby.rules = choice.rules;
  const LobbyText atBots = TextOf(screen.Lines(lobby));
  EXPECT_EQ(atBots.chosen, "Bots   < 3 >");
  EXPECT_EQ(atBots.text.find("Score limit"), std::string::npos) << atBots.text;
  EXPECT_EQ(choice.rules.timeLimit, 360);
  // A guest's lobby lists the host's bots among the players, marked, and has no rows of them.
  lobby.host = false;
  lobby.players.push_back({"Bot Ada", 0, false, false, -1, true});
  const LobbyText guest = TextOf(screen.Lines(lobby));
  EXPECT_NE(guest.text.find("Bot Ada   bot\n"), std::string::npos) << guest.text;
  EXPECT_EQ(guest.text.find("Bots:"), std::string::npos) << guest.text;
}

// The Name row shows the name the game plays under, set or not, whether the choices open from the
// menu or after a lobby of the command line.
TEST(ChoicesName, TheNameRowShowsTheNameInUse) {
  Game& game = Game::Instance();
  const Settings kept = game.settings;
  NetworkMode network;
  for (const char* set : {"", "Gina"}) {
    SCOPED_TRACE(set);
    game.settings.playerName = set;
    const std::string want = std::string("Name: ") + (set[0] == '\0' ? kDefaultPlayerName : set) + "\n";
    PlayTogether screen;
    screen.network = &network;
    screen.Open(game);
    EXPECT_NE(TextOf(screen.Lines(LobbyView())).text.find(want), std::string::npos);
    PlayTogether afterLobby;
    afterLobby.network = &network;
    afterLobby.ShowLobby(game);
    afterLobby.view = TogetherView::Choices;
    EXPECT_NE(TextOf(afterLobby.Lines(LobbyView())).text.find(want), std::string::npos);
  }
  game.settings = kept;
}

// A red reason answers the last try: the next key, whatever it does, clears it.
TEST_F(Choices, AReasonClearsAtTheNextKey) {
  screen.reason = "The host left the game";
  screen.Move(GLUT_KEY_DOWN);
  EXPECT_EQ(screen.reason, "");
  Select(2);
  Press(kEnter);  // Bo's game of another version: a new reason
  EXPECT_NE(screen.reason, "");
  Press('Z');
  EXPECT_EQ(screen.reason, "");
}

TEST_F(Choices, AnotherVersionIsGreyedAndTheChoiceMarked) {
  Select(1);
  const std::vector<ScreenLine> lines = screen.Lines(LobbyView());
  int chosen = 0, greyed = 0;
  for (const ScreenLine& line : lines) {
    if (line.style == ScreenLineStyle::Chosen) {
      ++chosen;
      EXPECT_EQ(line.text, "Anna   sample   co-op   1/2 players   3 ms");
    }
    if (line.style == ScreenLineStyle::Greyed) {
      ++greyed;
      EXPECT_NE(line.text.find("cannot join"), std::string::npos) << line.text;
    }
  }
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(greyed, 1);
}

}  // namespace
