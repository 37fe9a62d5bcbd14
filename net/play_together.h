#pragma once
// The menu's Play together screens: the choices (host a game, the games found on the network, join
// by address, the player's name), the address being typed, and the lobby of a game hosted or
// joined. The screens' state lives here; the session itself is the network game's (network_mode.h).
#include <cstdint>
#include <string>
#include <vector>

#include "app/menu_screen.h"
#include "net/discovery.h"
#include "net/network_mode.h"
#include "render/hud.h"

constexpr size_t kMaxAddressText = 64;  // characters of a typed ADDRESS[:PORT]
constexpr size_t kMaxCodeText = 16;     // characters of a typed invite code, hyphens included

enum class TogetherView {
  Closed,   // the main menu shows
  Choices,  // host, the games found, join by code, join by address, the name
  Address,  // an address being typed
  Code,     // an invite code being typed
  Lobby,    // a game hosted or joined, before its match and between matches
};

// What a key asks of the game beyond the screen's own state.
enum class TogetherAction {
  None,
  Back,         // to the main menu
  Host,         // host the arena chosen in the main menu
  Join,         // join joinAddress:joinPort
  NameChanged,  // `name` is a valid new name: use and save it
  StartMatch,   // the lobby's Enter
  CloseLobby,   // the lobby's Escape: leave or close the game
  Quit,         // end the program (q where no text is typed)
};

// A typed ADDRESS[:PORT]: a dotted IPv4 address (a name would need a lookup, which may take
// seconds that a painted window must not wait), the port `defaultPort` when none is typed. False
// with `error` in the player's words.
bool ParseMenuAddress(const std::string& text, uint16_t defaultPort, std::string* address, uint16_t* port,
                      std::string* error);

// The games the choices show in a window of some height: `count` rows from listener.games[first].
struct ShownGames {
  int first = 0;
  int count = 0;
};

class PlayTogether : public MenuScreen {
 public:
  bool Showing() const override { return view != TogetherView::Closed; }
  void Open(Game& game) override;
  void Keyboard(Game& game, unsigned char key) override;
  void Special(Game& game, int key) override;
  void Idle(Game& game) override;
  void Draw(const Game& game) const override;

  // A session started from the command line: its lobby shows at once.
  void ShowLobby(Game& game);
  // The key's effect on the screen's state, and what is left for the game to do.
  TogetherAction Key(unsigned char key, uint16_t defaultPort);
  // Up and Down through the choices.
  void Move(int key);
  // Scrolls the games shown in a window `windowHeight` pixels high just enough to show the chosen one.
  void Follow(int windowHeight);
  // The games shown in a window `windowHeight` pixels high: as many as fit beside the other rows,
  // from firstGame moved just enough to show the chosen game.
  ShownGames GamesInView(int windowHeight) const;
  // The lobby's Up and Down through the rows of `rules`, Left and Right on the chosen one: true
  // when `rules` changed.
  bool LobbyKey(int key, VersusRules* rules);
  // The lines of the screen in view in a window `windowHeight` pixels high, with the session as
  // `lobby`.
  std::vector<ScreenLine> Lines(const LobbyView& lobby, int windowHeight) const;

  TogetherView view = TogetherView::Closed;
  int selection = 0;         // row of the choices: 0 host, then the games found, then join by code,
                             // join by address, name
  int firstGame = 0;         // index of the first game shown; written by Follow
  std::string typedAddress;  // Address view
  std::string typedCode;     // Code view
  std::string name;          // the name as typed; saved once valid
  std::string nameInUse;     // the name the game plays under (PlayerNameInUse), shown while none is typed
  std::string reason;        // why the last try failed; shown until the next key
  int ruleRow = 0;           // Lobby: the host's chosen row of the rules (RuleRows)
  std::string joinAddress;   // the target of a Join action
  uint16_t joinPort = 0;
  std::vector<std::string> hostAddresses;  // this machine's, found when hosting
  DiscoveryListener listener;              // open while the choices show
  bool listening = false;                  // the listener was opened (or failed to) for the choices shown
  std::vector<std::string> listed;         // "ADDRESS:PORT" of each game the console was told of
  bool toldUnlisted = false;               // the console heard of games left out since the choices opened
  NetworkMode* network = nullptr;          // the sessions hosted and joined; set before the screens open

 private:
  enum class Row { Host, Game, Code, Address, Name };
  Row RowAt(int row) const;
  int RowCount() const { return 4 + int(listener.games.size()); }
  ScreenLine Entry(int row, const std::string& text, bool greyed) const;
  // The choices' lines with `shown` games, or none but their note when null (to measure the room).
  void AddChoices(const ShownGames* shown, std::vector<ScreenLine>& lines) const;
  std::string GamesNote(const ShownGames& shown) const;
  void AddLobby(const LobbyView& lobby, std::vector<ScreenLine>& lines) const;
  // After the list changed under it: the selection stays on its fixed row, counted from the end.
  void KeepSelection(Row was, int rowsFromEnd);
  TogetherAction ChoicesKey(unsigned char key);
  TogetherAction AddressKey(unsigned char key, uint16_t defaultPort);
  TogetherAction CodeKey(unsigned char key);
  void Perform(Game& game, TogetherAction action);
  void ShowChoices();
  void TellListChanges();
};
