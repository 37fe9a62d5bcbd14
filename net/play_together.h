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

class PlayTogether : public MenuScreen {
 public:
  bool Showing() const override { return view != TogetherView::Closed; }
  void Open(Game& game) override;
  void Keyboard(Game& game, unsigned char key) override;
  void Special(Game& game, int key) override;
  void Pointer(Game& game, int x, int y) override;
  void Click(Game& game, int x, int y) override;
  void Idle(Game& game) override;
  void Draw(const Game& game) const override;

  // A session started from the command line: its lobby shows at once.
  void ShowLobby(Game& game);
  // The key's effect on the screen's state, and what is left for the game to do.
  TogetherAction Key(unsigned char key, uint16_t defaultPort);
  // Up and Down through the choices.
  void Move(int key);
  // The host's lobby's Up and Down through the rows of `choice` (its rules, then the bots and,
  // with any, their skill), Left and Right on the chosen one: true when `choice` changed.
  bool LobbyKey(int key, LobbyChoice* choice);
  // The pointer at (x, y) chooses the row of the choices under it in `layout`; false when none is.
  bool Point(int x, int y);
  // The lines of the screen in view, with the session as `lobby`.
  std::vector<ScreenLine> Lines(const LobbyView& lobby) const;
  // The lines and their layout in a window w x h made anew (once a frame, and after a key): what
  // Draw shows and the pointer points at. The layout keeps its scrolling from the last.
  void Refresh(const LobbyView& lobby, int w, int h);

  TogetherView view = TogetherView::Closed;
  int selection = 0;         // row of the choices: 0 host, then the games found, then join by code,
                             // join by address, name
  std::vector<ScreenLine> shown;  // the screen's lines as last refreshed
  ScreenLayout layout;            // where `shown` goes in the window; written by Refresh
  std::string typedAddress;  // Address view
  std::string typedCode;     // Code view
  std::string name;          // the name as typed; saved once valid
  std::string nameInUse;     // the name the game plays under (PlayerNameInUse), shown while none is typed
  std::string reason;        // why the last try failed; shown until the next key
  int ruleRow = 0;           // Lobby: the host's chosen row: of the rules (RuleRows), then the bots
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
  void AddChoices(std::vector<ScreenLine>& lines) const;
  std::string GamesNote() const;
  void Refresh(const Game& game);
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
