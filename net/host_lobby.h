#pragma once
// The host's side of a network session before and between its matches: who joins, the rules it
// tells them, the arena it sends them and the start it gives them.
#include <cstdint>
#include <string>

#include "level/arena_list.h"
#include "net/arena_transfer.h"
#include "net/discovery.h"
#include "net/protocol.h"

class Game;
class NetworkMode;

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
};

// Host: the rules as they stand go to `player`, or to every guest (-1).
void SendRules(NetworkMode& net, const Game& game, int player);

void WaitingLobby(NetworkMode& net, Game& game);

// Host: guest `player` is gone from the match, which plays on for the others. Its inputs the host
// holds are the ones that count, on every side; the guests hear so.
void GuestGone(NetworkMode& net, Game& game, int player, const std::string& name, GoneReason reason);

// Host: a guest's hash goes on to every other guest, so that each compares all.
void RelayHash(NetworkMode& net, int from, const Packet& packet);

// Host: guest `player` asked for the arena. One it cannot send is said with an end before any offer.
void SendArena(NetworkMode& net, Game& game, int player, uint64_t checksum);

// Host: each guest's next chunks of the arena, as far as its link's window lets.
void PumpArena(NetworkMode& net);

// Host: every player's round trip goes to the guests now and then, for their scoreboards only.
void SharePings(NetworkMode& net, int32_t nowMs);

// What the host tells the menus looking for games.
GameAnnouncement Announcement(NetworkMode& net, const Game& game);

// Host: the arena chosen in the menu, loaded for the fingerprint and named in the welcome; false
// after a line when it cannot be read.
bool HostArena(NetworkMode& net, Game& game, const ArenaEntry& arena);
