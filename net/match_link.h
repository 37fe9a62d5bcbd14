#pragma once
// A network match on either side: its start, its ticks run by the lockstep (or guessed ahead by
// rollback), the hashes compared and a desync reported, the notice over it, its stop and its figures.
#include <cstdint>

#include "net/protocol.h"

class Game;
class NetworkMode;

// A running match stops (the other player left, the hashes differ, this player quit): back to the
// menu, the recording kept.
void StopMatch(NetworkMode& net, Game& game);

void BeginMatch(NetworkMode& net, Game& game, int localIndex, const StartPacket& start);

// True while the match holds `player` and has not let it go.
bool InMatchStill(NetworkMode& net, int player);

// The hashes of a tick differ: the match stops on this side (the other finds the same), and each
// side writes its report.
void CheckDesync(NetworkMode& net, Game& game);

void RunMatch(NetworkMode& net, Game& game, int32_t nowMs);

void UpdateNotice(NetworkMode& net, Game& game, int32_t nowMs);
