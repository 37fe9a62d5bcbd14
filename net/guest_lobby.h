#pragma once
// The guest's side of a network session before and between its matches: the join, its refusal,
// and the host's arena, found among its own files or downloaded.
#include <string>

#include "net/protocol.h"
#include "net/session.h"

class Game;
class NetworkState;

// A guest heard from the host that another guest is gone.
void HearGone(NetworkState& net, Game& game, const GonePacket& gone);

// The guest cannot play the host's arena: nothing of a download stays, and the join ends as a
// refused one does: a guest of the command line ends with status 2, one of the menu is back on
// its Play together screen with the reason.
void RefuseArena(NetworkState& net, Game& game, const std::string& reason);

// The guest has just joined: it plays the host's arena if it has it, else asks for it.
void GuestGetsArena(NetworkState& net, Game& game);

// Guest: one packet of the download.
void TakeArena(NetworkState& net, Game& game, const Packet& packet);

// Guest: a download that stopped coming is given up.
void CheckArenaStall(NetworkState& net, Game& game);

// Guest: the host's roster came; a console line names the players when they change.
void HearRoster(NetworkState& net, const RosterPacket& roster);

// Why this side could not join, for the Play together screen.
std::string JoinFailureLine(NetworkState& net, const SessionEvent& refused);
