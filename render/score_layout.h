#pragma once
// Where the score texts of a match go: the line of one's own standing, the last kills, the
// notices, the scoreboard table and the end screen's table, as rectangles in window pixels
// (origin at the bottom left) computed from the window's size and the table's texts, apart from
// drawing. The cell texts are formatted here too, so that a table's widest texts are known.
#include <string>
#include <vector>

#include "render/bitmap_font.h"
#include "render/screen_rect.h"

// A table's texts: row 0 is the header; the first column is left-aligned, the others right.
struct ScoreTable {
  std::vector<std::vector<std::string>> rows;
  int marked = -1;  // the row highlighted (the local player's); -1 none
};

struct TableLayout {
  BitmapFont font = BitmapFont::Large;
  ScreenRect panel;                            // the table's backdrop, with its prompt
  std::vector<ScreenRect> rows;                // each row's band across the columns
  std::vector<std::vector<ScreenRect>> cells;  // [row][column]: a text's box
  ScreenRect prompt;                           // under the rows; none in a match
};

constexpr int kKillFeedRows = 3;  // the last kills shown at once
constexpr int kNoticeRows = 3;    // the one watched or the shield, sudden death, the network's notice

// Over a versus match. The scoreboard stays clear of the HUD's panels, the notices of both.
struct MatchOverlayLayout {
  BitmapFont font = BitmapFont::Large;
  ScreenRect status;                // top left: score, rank, time left
  ScreenRect kills[kKillFeedRows];  // top right, newest first
  ScreenRect notices[kNoticeRows];  // across the window under those, top down
  TableLayout board;                // while the scoreboard key is held
};

// The end screen of a network match: its heading, then the table with the prompt in its panel.
struct EndScreenLayout {
  ScreenRect title;  // in BitmapFont::Title
  TableLayout table;
};

// The rectangles Hud::Draw covers with its health and weapon panels in a w x h window.
std::vector<ScreenRect> HudPanelRects(int w, int h);

// The Large font where everything fits the window, else the Small one.
MatchOverlayLayout LayoutMatchOverlay(int w, int h, const ScoreTable& board);
EndScreenLayout LayoutEndScreen(int w, int h, const ScoreTable& table, const std::string& title,
                                const std::string& prompt);

// Where a text goes in its box: its raster position, the line centred in the box's height.
enum class TextAlign { Left, Right, Centre };
int TextLeft(const ScreenRect& box, BitmapFont font, const std::string& text, TextAlign align);
int TextBaseline(const ScreenRect& box, BitmapFont font);
// The part of `box` its text takes with its padding, at the side (or the middle) it is aligned to:
// what a backdrop behind one line covers.
ScreenRect TextBox(const ScreenRect& box, BitmapFont font, const std::string& text, TextAlign align);
// The pixels of a box's width that its text may take: its width less the padding.
int TextRoom(const ScreenRect& box);

// Cell texts. Numbers are held to what the columns have room for.
std::string CountCell(int count);        // -99999..99999
std::string PingCell(int ms);            // "25 ms", up to "9999 ms"
std::string SecondsCell(float seconds);  // "12.50 s", up to "99999.99 s"
std::string LeftCell();                  // the ping of one gone from the match
std::string BotCell();                   // the ping of a bot, which plays on every machine: "bot"
// "Score 3   2nd of 4   4:59"; `secondsLeft` negative: no time shown.
std::string StatusText(int score, int rank, int players, int secondsLeft);
// "Anna  >  Ben"; an empty killer: "Ben  down" (no thrower to name).
std::string KillText(const std::string& killer, const std::string& victim);
// "2nd"
std::string Ordinal(int n);
