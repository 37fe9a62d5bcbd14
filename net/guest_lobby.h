#pragma once
// The guest's side of a network session before and between its matches: the join, its refusal,
// and the host's arena, found among its own files or downloaded.
#include <cstdint>
#include <string>
#include <vector>

#include "net/arena_transfer.h"
#include "net/protocol.h"
#include "net/session.h"
#include "net/versus_rules.h"

class Game;
class NetworkMode;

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
};

// A guest heard from the host that another guest is gone.
void HearGone(NetworkMode& net, Game& game, const GonePacket& gone);

// The guest cannot play the host's arena: nothing of a download stays, and the join ends as a
// refused one does: a guest of the command line ends with status 2, one of the menu is back on
// its Play together screen with the reason.
void RefuseArena(NetworkMode& net, Game& game, const std::string& reason);

// The guest has just joined: it plays the host's arena if it has it, else asks for it.
void GuestGetsArena(NetworkMode& net, Game& game);

// Guest: one packet of the download.
void TakeArena(NetworkMode& net, Game& game, const Packet& packet);

// Guest: a download that stopped coming is given up.
void CheckArenaStall(NetworkMode& net, Game& game);

// Why this side could not join, for the Play together screen.
std::string JoinFailureLine(NetworkMode& net, const SessionEvent& refused);
