#pragma once
// What a versus match draws over itself (one's own standing, the last kills, the notices, the
// scoreboard while Tab is held) and the end screens of a network match, versus and co-op.
#include <string>

#include "render/score_layout.h"

class Game;

// The scoreboard, best first, the local player's row marked.
ScoreTable VersusBoard(const Game& game);
// "Score 3   2nd of 4   4:59": the local player's score, its rank among those still in the match
// (a shared score shares the rank) and the time left, rounded up to the second.
std::string VersusStatusText(const Game& game);
// The versus end screen's heading: "You win", "ANNA wins", or "Draw" with no winner.
std::string VersusEndTitle(const Game& game);
// The co-op end screen's table: every player with its robots destroyed and time survived, the
// local player first and marked.
ScoreTable TogetherEndTable(const Game& game);
void DrawVersusOverlay(Game& game);
void DrawVersusEnd(Game& game);
void DrawTogetherEnd(Game& game);
