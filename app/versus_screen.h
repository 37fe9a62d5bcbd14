#pragma once
// What a versus match draws over the match (the kill line, sudden death, the scoreboard while Tab
// is held) and its end screen (the scoreboard with the winner on top).
#include <string>
#include <vector>

class Game;

// The end screen's lines: "ANNA wins", the scoreboard best first, the prompt.
std::vector<std::string> VersusEndLines(const Game& game);
void DrawVersusOverlay(Game& game);
void DrawVersusEnd(Game& game);
