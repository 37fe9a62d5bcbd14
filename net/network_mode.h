#pragma once
// The game of up to four players over the network: the session opened from the command line or from
// the menu's Play together screens (net/play_together.h), what their lobby shows, the match (its
// confirmed ticks by the lockstep, the ticks past them guessed by rollback unless the settings ask
// for an input delay) and the session's end. It is one of the game's modes, as playback is: its idle
// call services the session and runs the ticks that are due; the game itself only sees
// StartLockstepMatch, RunTick and TakeLocalInput.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/mode.h"
#include "app/settings.h"
#include "level/arena_list.h"
#include "net/guest_lobby.h"
#include "net/host_lobby.h"
#include "net/lockstep.h"
#include "net/rollback.h"
#include "net/session.h"
#include "net/session_news.h"

class Game;
class Recorder;

// The network game's mode and all it keeps, from the session's opening for the rest of the run.
class NetworkMode : public Mode {
 public:
  void Idle(Game& game) override;
  void Display(Game& game) override;
  void Keyboard(Game& game, unsigned char key) override;
  // The window closed: the other side hears of it before the process ends.
  void Close(Game& game) override;
  void MatchEnded(Game& game) override;

  Session session;
  Lockstep lockstep;
  Rollback rollback;          // on unless the settings ask for lockstep (an input delay)
  bool inMatch = false;       // a lockstep match started and not stopped (it may be at its end screen)
  bool over = false;          // the session ended for good: the game plays alone from here on
  std::string names[kMaxPlayers];  // of the match, in players order
  std::string dropNotice;     // shown over the match until dropNoticeUntilMs
  int32_t dropNoticeUntilMs = 0;
  // The match's traffic and pace, for its closing line.
  int32_t matchStartMs = 0;
  uint32_t sentAtStart = 0;     // ENet's byte counters when the match began
  uint32_t receivedAtStart = 0;
  uint32_t droppedAtStart = 0;  // the session's count of dropped packets when the match began
  uint32_t framesDrawn = 0;     // frames drawn during the match
  int32_t startLeadMs = 0;      // how long before its start a guest's tick 0 was due (half the round trip)
  // This side's state part by part after each hash tick whose hashes are not compared yet: what a
  // desync report holds.
  std::map<uint32_t, std::vector<std::string>> hashedParts;
  bool modeSet = false;         // the game runs this mode (it did once: a later session keeps it)
  std::string arena;            // the session's arena as the menu names it
  std::string lobbyNews;        // the lobby line's news, which the mode follows (game.lobbyLine)
  bool matchEnded = false;      // the game said the lockstep match ended, in the tick just run
  Recorder* recorder = nullptr; // --record: the network matches are written through it
  HostLobby hostLobby;          // what this side keeps as a host; idle on a guest
  GuestLobby guestLobby;        // what this side keeps as a guest; idle on a host
};

// True when the settings ask for a network game (--host or --join).
bool WantsNetworkGame(const Settings& settings);

// The level files an arena wanted by its checksum (a host's, a recorded network match's) may be
// in: the one named `first`, as LevelPath finds it, then the menu's other arenas.
std::vector<std::string> ArenaCandidates(const std::string& first, const Settings& settings);

// Before any window opens: the host takes its port, the guest looks the host's name up and starts
// connecting (a lookup may take seconds, which no painted window must wait for). False after one
// line on the standard error stream (the caller ends with status 2).
bool OpenNetworkSession(NetworkMode& net, const Settings& settings);

// After Game::Init and OpenNetworkSession: takes the build's fingerprint, then hosts or joins as
// the settings say and makes `net` the game's running mode; a --record run is written through
// `net.recorder`. False after one line on the standard error stream when the session cannot start
// (the caller ends with status 2). SIGINT, SIGTERM and SIGHUP from here on tell the other side
// (waiting up to 0.3 s for it to hear) and end the process with status 128 + the signal's number.
bool StartNetworkGame(NetworkMode& net, Game& game, const Settings& settings);

// One player of the lobby as its screen lists it.
struct LobbyPlayer {
  std::string name;
  std::string address;  // dotted IPv4; empty for this side's own player
  int32_t pingMs = -1;  // ENet's round-trip time to that player; -1 for this side's own
  bool downloading = false;  // host: a guest that has no ready yet (it fetches the arena)
};

// The session as the lobby screen shows it.
struct LobbyView {
  bool live = false;     // a session is open: hosting, joining or joined
  bool host = false;
  bool joined = false;   // a guest has joined (host) or the host let this side in (guest)
  uint16_t port = 0;     // the port hosted on or joined
  std::string arena;     // the arena the session plays, as the menu names it (a guest: the host's level)
  float download = -1;   // guest: the share of the host's arena downloaded, 0..1; negative: none going
  std::vector<LobbyPlayer> players;  // the host's player first
  VersusRules rules;     // host: the mode and limits its next match plays
};
LobbyView DescribeLobby(NetworkMode& net, const Game& game);

// From the menu at run time: hosts the arena chosen in the menu on the settings' port, answering
// discovery. False with `reason` in the player's words.
bool HostFromMenu(NetworkMode& net, Game& game, std::string* reason);
// Joins `address` (dotted) on `port`; the lobby follows once the host lets this side in. A refusal
// or no answer closes the session, with the reason as the game's lobby line.
bool JoinFromMenu(NetworkMode& net, Game& game, const std::string& address, uint16_t port, std::string* reason);
// The host's Enter in the lobby: the match starts for all; false while nobody has joined, or while
// a guest still downloads the arena (a line names who).
bool StartFromLobby(NetworkMode& net, Game& game);
// The host's lobby key `key` changes the mode or a limit (ChangeRulesByKey) in the game's
// settings: the guests hear the new rules and every lobby line names them. False when the key
// changes nothing, or this side is no host in its lobby.
bool ChangeRulesFromLobby(NetworkMode& net, Game& game, unsigned char key);
// Escape in the lobby: the others hear it (a guest's lobby closes with a line) and the session
// closes on this side.
void CloseFromLobby(NetworkMode& net, Game& game);

// Shared by the mode's parts: the host's lobby, the guest's and the match link.

constexpr uint32_t kSignalLeaveMs = 300;  // how long a leaving process waits for its quit's ack

void PrintLine(const std::string& line);

void SetLobbyLine(NetworkMode& net, Game& game, const std::string& line);

// What the player is to hear of the session now, about `player` (0: the guest's host) named `name`
// (empty: the name the session or the match knows); read before the session closes.
SessionFacts Facts(NetworkMode& net, const Game& game, int player, const std::string& name = "");

// "A and B", "A, B and C": names for a line.
std::string NameList(const std::vector<std::string>& names);

// The news on the console, over the match while it plays, and in the menu's lobby line.
void Tell(NetworkMode& net, Game& game, SessionNews news, const SessionFacts& facts);

// The session is over for this side: what stays is a one-player game, once a match played on
// alone has ended.
void SessionOver(NetworkMode& net);

// `player` went silent: in a match the others play on without it, else as if it had left. A guest
// whose host dropped has nobody left to play with: it plays on alone.
void OtherDropped(NetworkMode& net, Game& game, int player, const std::string& name);

// This build's fingerprint on the loaded arena, with a line of what it took.
uint64_t TakeFingerprint(Game& game);

// The arena the menu has chosen, which a session started from it plays.
const ArenaEntry& ChosenArena(const Game& game);

// A session started after another one ended: nothing of the last one carries over.
void ForgetLastSession(NetworkMode& net, Game& game);

// Once the session is open: the hello of the arena chosen in the menu, the lobby's first line,
// discovery answered (host), and the network game the running mode. False after one line.
bool BeginSession(NetworkMode& net, Game& game, const Settings& settings);
