#pragma once
// The game of up to four players over the network: the session opened from the command line or from
// the menu's Play together screens (net/play_together.h), what their lobby shows, the match (its
// confirmed ticks by the lockstep, the ticks past them guessed by rollback unless the settings ask
// for an input delay) and the session's end. It is one of the game's modes, as playback is: its idle
// call services the session and runs the ticks that are due; the game itself only sees
// StartLockstepMatch, RunTick and TakeLocalInput.
#include <cstdint>
#include <string>
#include <vector>

#include "app/mode.h"
#include "app/settings.h"
#include "level/arena_list.h"
#include "net/network_state.h"

class Game;

// The network game's mode: the window's events of a run with a session, from its opening on; what
// it keeps is its NetworkState.
class NetworkMode : public Mode, public NetworkState {
 public:
  void Idle(Game& game) override;
  void Display(Game& game) override;
  void Keyboard(Game& game, unsigned char key) override;
  // The window closed: the other side hears of it before the process ends.
  void Close(Game& game) override;
  void MatchEnded(Game& game) override;

};

// Before any window opens: the host takes its port, the guest looks the host's name up and starts
// connecting (a lookup may take seconds, which no painted window must wait for); a --join of an
// invite code's shape is decoded into `settings` first. False after one line on the standard
// error stream (the caller ends with status 2).
bool OpenNetworkSession(NetworkMode& net, Settings& settings);

// After Game::Init and OpenNetworkSession: takes the build's fingerprint, then hosts or joins as
// the settings say and makes `net` the game's running mode; a --record run is written through
// `net.recorder`. False after one line on the standard error stream when the session cannot start
// (the caller ends with status 2). SIGINT, SIGTERM and SIGHUP from here on tell the other side
// (waiting up to 0.3 s for it to hear) and end the process with status 128 + the signal's number.
bool StartNetworkGame(NetworkMode& net, Game& game, const Settings& settings);

// One player of the lobby as its screen lists it, alike on every machine.
struct LobbyPlayer {
  std::string name;
  int32_t pingMs = -1;  // its round trip to the host, as the host measures it; -1 for the host's own
  bool host = false;    // the host's own player
  bool you = false;     // this machine's player
  float download = -1;  // a guest without the arena yet: the share sent, 0..1; negative: ready
  bool bot = false;     // one of the host's bots, which plays on every machine
};

// The session as the lobby screen shows it.
// The host's choice in its lobby: the rules, and the bots that fill the places the players leave.
struct LobbyChoice {
  VersusRules rules;
  int32_t bots = 0;                      // 0..kMaxBots asked for; the places free bound them
  BotSkill botSkill = BotSkill::Normal;  // every bot's
};

struct LobbyView {
  bool live = false;     // a session is open: hosting, joining or joined
  bool host = false;
  bool joined = false;   // a guest has joined (host) or the host let this side in (guest)
  uint16_t port = 0;     // the port hosted on or joined
  std::string arena;     // the arena the session plays, as the host's menu names it
  float download = -1;   // guest: the share of the host's arena downloaded, 0..1; negative: none going
  std::vector<LobbyPlayer> players;  // the host's player first, then the guests in joining order
  VersusRules rules;     // the mode and limits the next match plays: the host's own, as a guest last heard them
  int32_t bots = 0;      // host: the bots asked for (its lobby's row), as LobbyChoice
  BotSkill botSkill = BotSkill::Normal;
  bool rulesKnown = false;  // a guest has heard the host's rules (always true on the host)
  std::string news;      // the session's last news ("Gina joined"); empty: none
  PortMapResult internet;  // host: what its router did with the port
};
LobbyView DescribeLobby(NetworkMode& net, const Game& game);

// From the menu at run time: hosts the arena chosen in the menu on the settings' port, answering
// discovery. False with `reason` in the player's words.
bool HostFromMenu(NetworkMode& net, Game& game, std::string* reason);
// Joins `address` (dotted) on `port`; the lobby follows once the host lets this side in. A refusal
// or no answer closes the session, with the reason as the game's lobby line.
bool JoinFromMenu(NetworkMode& net, Game& game, const std::string& address, uint16_t port, std::string* reason);
// Escape in the lobby: the others hear it (a guest's lobby closes with a line) and the session
// closes on this side.
void CloseFromLobby(NetworkMode& net, Game& game);

