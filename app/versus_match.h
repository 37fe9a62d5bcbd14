#pragma once
// Versus played on the game's players: each frame's deaths scored, the dead brought back where
// their opponents are not, and a player who leaves taken out. The rules and the scores themselves
// are the match's own (gameplay/versus.h).
#include <vector>

#include "gameplay/versus.h"

class Game;
class Player;

// The match's side of versus, called from the frame update once a frame after the deaths are
// found: scores each new death (`died` in players order), brings back the dead whose wait is over,
// and returns true when the match has ended. Each kill, return and the winner is a line on the
// standard output ("Versus: ANNA got BEN with dynamite", "Versus: BEN is back", "Versus: ANNA wins").
bool VersusFrame(Game& game, const std::vector<int>& died);

// Where a player comes back: of the match's starts (the arena's marked ones, else the fallback
// places) the one farthest from the living opponents, ties in players order, skipping one where a
// player would touch another body; past them the fallback places above, the first clear.
void RespawnPoint(const Game& game, int victim, float out[3]);

// Player `index` is gone from a versus match: out of it as the dead are (its body blocks nothing and
// is hit by nothing), never back, its row on the scoreboard marked. A line on the standard output
// ("Versus: BEN left the match").
void LeaveVersus(Game& game, int index);

// Brings `index` back at `at` with full health and the starting ammunition.
void Respawn(Game& game, int index, const float at[3]);

// Index of `player` in the match's players; kNoPlayer when it is not one of them.
int PlayerIndex(const Game& game, const Player* player);
