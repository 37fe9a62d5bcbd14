// The Play together screens' keys and lines, without a window or a session.
#include "net/play_together.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <string>

#include "net/protocol.h"

namespace {

constexpr unsigned char kEnter = 13;
constexpr unsigned char kEscape = 27;
constexpr unsigned char kBackspace = 8;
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
// address (3), Name (4).
class Choices : public testing::Test {
 protected:
  void SetUp() override {
    screen.view = TogetherView::Choices;
    screen.listener.games = {Found("Anna", "10.0.0.7", 31000, true), Found("Bo", "10.0.0.8", 29517, false)};
  }
  TogetherAction Press(unsigned char key) { return screen.Key(key, kPort); }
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
  EXPECT_EQ(screen.view, TogetherView::Address);
}

TEST_F(Choices, UpAndDownWrapAroundEveryRow) {
  screen.Move(GLUT_KEY_UP);
  EXPECT_EQ(screen.selection, 4);
  screen.Move(GLUT_KEY_DOWN);
  EXPECT_EQ(screen.selection, 0);
  screen.listener.games.clear();
  screen.Move(GLUT_KEY_UP);
  EXPECT_EQ(screen.selection, 2) << "without games the name is the third row";
}

// On the name row every printable key types, q too; a name is saved only while valid.
TEST_F(Choices, NameRowTypesAndSavesValidNames) {
  EXPECT_EQ(Press('q'), TogetherAction::Quit) << "q away from the name quits as in the main menu";
  Select(4);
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
  Select(3);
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
      const int rows = count + 3;
      int expected = 0;
      for (int press = 0; press < 60; ++press) {
        const bool down = press < 30;
        screen.Move(down ? GLUT_KEY_DOWN : GLUT_KEY_UP);
        screen.Refresh(LobbyView(), "", window.width, window.height);
        expected = (expected + (down ? 1 : rows - 1)) % rows;
        ASSERT_EQ(screen.selection, expected);
        std::string chosen;
        for (const PlacedLine& placed : screen.layout.placed) {
          if (screen.shown[size_t(placed.line)].style == ScreenLineStyle::Chosen)
            chosen += screen.shown[size_t(placed.line)].text;
        }
        const std::string want = expected == 0           ? "Host a game"
                                 : expected <= count     ? "G" + std::to_string(expected - 1) + "   "
                                 : expected == count + 1 ? "Join by address..."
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
        screen.Refresh(LobbyView(), "", window.width, window.height);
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
  for (const ScreenLine& line : screen.Lines(LobbyView(), "")) text += line.text + "\n";
  EXPECT_NE(text.find("\n1 more game answered: only the 32 nearest are listed\n"), std::string::npos) << text;
}

// Away from the choices the pointer chooses nothing: the lobby's rows are players.
TEST(ChoicesWindow, PointerChoosesOnlyAmongTheChoices) {
  PlayTogether screen;
  screen.view = TogetherView::Lobby;
  LobbyView lobby;
  lobby.live = lobby.host = lobby.joined = true;
  lobby.players = {{"Hosta", "", -1, false}, {"Gina", "192.168.1.21", 12, false}};
  screen.Refresh(lobby, "", 800, 600);
  for (const PlacedLine& placed : screen.layout.placed) {
    EXPECT_FALSE(screen.Point(placed.box.x + 1, placed.box.y + 1)) << screen.shown[size_t(placed.line)].text;
  }
  EXPECT_EQ(screen.selection, 0);
}

TEST(Lobby, KeysAndLines) {
  PlayTogether screen;
  screen.view = TogetherView::Lobby;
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

  LobbyView lobby;
  lobby.live = lobby.host = lobby.joined = true;
  lobby.port = 29517;
  lobby.arena = "sample";
  lobby.players = {{"Hosta", "", -1, false}, {"Gina", "192.168.1.21", 12, false}, {"Gus", "192.168.1.22", 9, true}};
  screen.hostAddresses = {"192.168.1.20", "10.0.0.2"};
  std::string text;
  for (const ScreenLine& line : screen.Lines(lobby, "Gina joined")) text += line.text + "\n";
  for (const char* want : {"Gina   192.168.1.21   12 ms\n", "Gus   192.168.1.22   9 ms   downloading the arena\n",
                           "port 29517, addresses 192.168.1.20 10.0.0.2\n", "M: versus\n", "Enter starts the match for all"}) {
    EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
  }
  // A guest's lobby: a bar while the host's arena downloads, none before or after.
  lobby.host = false;
  for (float download : {-1.0f, 0.0f, 0.4f}) {
    lobby.download = download;
    text.clear();
    std::vector<float> bars;
    for (const ScreenLine& line : screen.Lines(lobby, "")) {
      text += line.text + "\n";
      if (line.progress >= 0) bars.push_back(line.progress);
    }
    EXPECT_NE(text.find("Waiting for the host"), std::string::npos) << text;
    EXPECT_EQ(text.find("How to join"), std::string::npos) << text;
    EXPECT_EQ(text.find("M: versus"), std::string::npos) << "only the host chooses the mode:\n" << text;
    EXPECT_EQ(bars, download < 0 ? std::vector<float>() : std::vector<float>{download});
  }
}

TEST_F(Choices, AnotherVersionIsGreyedAndTheChoiceMarked) {
  Select(1);
  const std::vector<ScreenLine> lines = screen.Lines(LobbyView(), "");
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
