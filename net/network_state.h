#pragma once
// What the network game keeps from the session's opening for the rest of the run, and the lines
// it tells the player; the host's lobby, the guest's lobby and the match link work on it, and the
// network mode (network_mode.h) runs them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/effects.h"
#include "net/arena_transfer.h"
#include "net/discovery.h"
#include "net/lockstep.h"
#include "net/portmap.h"
#include "net/rollback.h"
#include "net/session.h"
#include "net/session_news.h"

class Game;
class NetworkMatchLog;

// What a host keeps of its session beside the session itself.
class HostLobby {
 public:
  // A new session: nothing of the last one's matches, downloads or discovery carries over.
  void Forget();

  uint32_t matchesStarted = 0;  // the session's matches so far, the last one's number
  DiscoveryResponder responder; // answers the menus looking for games; closed when not hosting
  std::string levelPath;        // the level file it hosts, as opened; sent to each guest that asks
  ArenaSender senders[kMaxPlayers];  // by player, each guest's download while it goes
  int32_t pingsSentMs = 0;      // when the players' round trips last went to the guests
  RosterPacket sharedRoster;    // the lobby as it last went to the guests (its `you` aside)
  int32_t rosterSentMs = 0;     // when it went
  PortMapper portMap;           // the router asked to open the port while hosting
  PortMapResult internet;       // its latest word, polled each frame; shown in the lobby
};

// What a guest keeps of its session beside the session itself: the host's arena, which it plays
// once it has it, and what the host told of the mode and the round trips.
class GuestLobby {
 public:
  // A new session: nothing of the last one's download or news carries over.
  void Forget();

  bool exitOnRefusal = false;   // a guest of the command line ends with status 2 when not let in
  std::vector<std::string> arenaCandidates;  // the level files it has, to look for the host's among
  ArenaReceiver receiver;       // the download of the host's arena
  bool arenaReady = false;      // it plays the host's arena, and said so
  VersusRules rules;            // the mode the host last told (its rules on joining, a start)
  bool rulesKnown = false;      // the host has told the mode
  uint16_t heardPings[kMaxPlayers] = {};  // the host's last pings packet, by player; shown only
  RosterPacket roster;          // the host's lobby as it last told it; shown only
  bool rosterKnown = false;     // a roster came
};

// All the network game keeps: the session, the match and each side's own.
class NetworkState {
 public:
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
  EffectList tickEffects;       // the confirmed tick's effects, kept so that no tick allocates
  NetworkMatchLog* recorder = nullptr;  // --record: the network matches are written through it
  HostLobby hostLobby;          // what this side keeps as a host; idle on a guest
  GuestLobby guestLobby;        // what this side keeps as a guest; idle on a host
};

constexpr uint32_t kSignalLeaveMs = 300;  // how long a leaving process waits for its quit's ack

// One line of the network game on the standard error stream.
void PrintLine(const std::string& line);

// The lobby line's news is `line`, which the game's lobby line shows too.
void SetLobbyLine(NetworkState& net, Game& game, const std::string& line);

// What the player is to hear of the session now, about `player` (0: the guest's host) named `name`
// (empty: the name the session or the match knows); read before the session closes.
SessionFacts Facts(NetworkState& net, Game& game, int player, const std::string& name = "");

// "Hosta (host), Gina, Gus": the players of a lobby's roster for a console line.
std::string RosterNames(const RosterPacket& roster);

// The news on the console, over the match while it plays, and in the menu's lobby line.
void Tell(NetworkState& net, Game& game, SessionNews news, const SessionFacts& facts);

// The session is over for this side: what stays is a one-player game, once a match played on
// alone has ended.
void SessionOver(NetworkState& net);

// This build's fingerprint on the loaded arena, with a line of what it took.
uint64_t TakeFingerprint(Game& game);
