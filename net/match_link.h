#pragma once
// A network match on either side: its start, its ticks run by the lockstep (or guessed ahead by
// rollback), the hashes compared and a desync reported, the notice over it, its stop and its figures.
#include <cstdint>

#include "net/protocol.h"

class Game;
class NetworkState;

// A running match stops (the other player left, the hashes differ, this player quit): back to the
// menu, the recording kept.
void StopMatch(NetworkState& net, Game& game);

// Match `start` begins with this side as player `localIndex`: recorded, its lockstep scheduled by
// the link's round trip (or the settings' input delay), the lobby line and the figures begun.
void BeginMatch(NetworkState& net, Game& game, int localIndex, const StartPacket& start);

// True while the match holds `player` and has not let it go.
bool InMatchStill(NetworkState& net, int player);

// The hashes of a tick differ: the match stops on this side (the other finds the same), and each
// side writes its report.
void CheckDesync(NetworkState& net, Game& game);

// The ticks due now, the inputs out, and a player that keeps the match waiting too long found:
// its link is dropped and it is returned (-1: none), for the mode to drop from the match.
int RunMatch(NetworkState& net, Game& game, int32_t nowMs);

// The line over the match: who it waits for with the seconds left, else a recent drop's news.
void UpdateNotice(NetworkState& net, Game& game, int32_t nowMs);
