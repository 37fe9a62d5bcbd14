/*
 * Turns a window size and a score table's texts into the rectangles of the match overlay and of
 * the network end screen. Both layouts are built on one table placer, which measures the texts in
 * a given font and works downward from a top edge. Each is placed in the Large font first, tested
 * against the window, and placed again in the Small one if the test fails. The text formatters
 * feed back into the placing: the status and kill boxes are sized by formatting extreme values and
 * measuring the result. Nothing is kept between calls, so the same inputs give the same layout.
 */
#include "render/score_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

constexpr int kMargin = 10;      // pixels kept clear at the window's edges and between blocks
constexpr int kCellPad = 10;     // pixels each side of a cell's text
constexpr int kPanelPad = 14;    // pixels between a panel's edge and its rows
constexpr int kMatchRowGap = 4;  // pixels above a line's text in a match
constexpr int kEndRowGap = 12;   // likewise on an end screen: roomier rows
constexpr int kTitleGap = 16;    // pixels between the end screen's heading and its panel
constexpr int kShownCount = 99999;
constexpr int kShownPing = 9999;
// The nearest float still prints as 99999.99 with two decimals.
constexpr float kShownSeconds = 99999.99f;

int RowHeight(BitmapFont font, int gap) { return FontHeight(font) + gap; }

// The widest text of each column, plus its padding.
std::vector<int> ColumnWidths(const ScoreTable& table, BitmapFont font) {
  // Rows may differ in length: the list grows to the longest row, so PlaceTable can index it by
  // any row's columns. The header is measured like the other rows.
  std::vector<int> widths;
  for (const std::vector<std::string>& row : table.rows) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], FontTextWidth(font, row[c]) + 2 * kCellPad);
  }
  return widths;
}

// The table's rows from `top` down, centred on `centreX`, its panel around them with room for
// `promptRows` more rows (the prompt's).
TableLayout PlaceTable(const ScoreTable& table, BitmapFont font, int gap, int centreX, int top, int promptRows,
                       const std::string& prompt) {
  TableLayout layout;
  layout.font = font;
  const std::vector<int> widths = ColumnWidths(table, font);
  int tableWidth = 0;
  for (int width : widths) tableWidth += width;
  // A prompt wider than the columns widens the panel and the row bands, but not the cells: the
  // spare pixels lie to the right of the last column.
  tableWidth = std::max(tableWidth, FontTextWidth(font, prompt) + 2 * kCellPad);
  const int rowHeight = RowHeight(font, gap);
  const int rowCount = int(table.rows.size());
  layout.panel.w = tableWidth + 2 * kPanelPad;
  layout.panel.h = (rowCount + promptRows) * rowHeight + 2 * kPanelPad;
  layout.panel.x = centreX - layout.panel.w / 2;
  layout.panel.y = top - layout.panel.h;
  const int left = layout.panel.x + kPanelPad;
  int y = top - kPanelPad;
  for (const std::vector<std::string>& texts : table.rows) {
    // A rectangle's y is its bottom edge, so y drops by a row before the row is placed and ends at
    // the last row's bottom, from which the prompt is placed.
    y -= rowHeight;
    layout.rows.push_back(ScreenRect{left, y, tableWidth, rowHeight});
    std::vector<ScreenRect> cells;
    int x = left;
    for (size_t c = 0; c < texts.size(); ++c) {
      cells.push_back(ScreenRect{x, y, widths[c], rowHeight});
      x += widths[c];
    }
    layout.cells.push_back(cells);
  }
  if (promptRows > 0) layout.prompt = ScreenRect{left, y - promptRows * rowHeight, tableWidth, rowHeight};
  return layout;
}

bool FitsWindow(const ScreenRect& rect, int w, int h) {
  const ScreenRect inner{kMargin, kMargin, w - 2 * kMargin, h - 2 * kMargin};
  return inner.Contains(rect);
}

// The longest name of the table's first column, which the kill feed's boxes must hold twice.
std::string LongestName(const ScoreTable& table, BitmapFont font) {
  // Longest by pixels in this font, not by letters. The loop starts past the header, and a table
  // without players gives an empty name.
  std::string longest;
  for (size_t r = 1; r < table.rows.size(); ++r) {
    if (!table.rows[r].empty() && FontTextWidth(font, table.rows[r][0]) > FontTextWidth(font, longest)) {
      longest = table.rows[r][0];
    }
  }
  return longest;
}

MatchOverlayLayout PlaceOverlay(int w, int h, const ScoreTable& board, BitmapFont font) {
  MatchOverlayLayout layout;
  layout.font = font;
  const int rowHeight = RowHeight(font, kMatchRowGap);
  // The header is not a player; the floor of 1 covers a table with no player rows.
  const int players = std::max(1, int(board.rows.size()) - 1);
  // Measured at the extremes, for four players "Score -99999   4th of 4   1440:00", so the box
  // keeps its width while score and time change.
  const int statusWidth = FontTextWidth(font, StatusText(-kShownCount, players, players, 24 * 3600)) + 2 * kCellPad;
  layout.status = ScreenRect{kMargin, h - kMargin - rowHeight, statusWidth, rowHeight};
  const std::string name = LongestName(board, font);
  // Which of the two forms is wider depends on the name and the font, so both are measured.
  const int killWidth =
      std::max(FontTextWidth(font, KillText(name, name)), FontTextWidth(font, KillText("", name))) + 2 * kCellPad;
  // The blocks stack downward from the top margin. With h 768 and rows 20 high, the kills' bottoms
  // are 738, 718 and 698, the notices' 668, 648 and 628, and the scoreboard's top is 618.
  int y = h - kMargin;
  for (ScreenRect& kill : layout.kills) {
    y -= rowHeight;
    kill = ScreenRect{w - kMargin - killWidth, y, killWidth, rowHeight};
  }
  y -= kMargin;
  for (ScreenRect& notice : layout.notices) {
    y -= rowHeight;
    notice = ScreenRect{kMargin, y, w - 2 * kMargin, rowHeight};
  }
  layout.board = PlaceTable(board, font, kMatchRowGap, w / 2, y - kMargin, 0, "");
  return layout;
}

bool OverlayFits(const MatchOverlayLayout& layout, int w, int h) {
  std::vector<ScreenRect> blocks{layout.status, layout.board.panel};
  blocks.insert(blocks.end(), std::begin(layout.kills), std::end(layout.kills));
  blocks.insert(blocks.end(), std::begin(layout.notices), std::end(layout.notices));
  for (const ScreenRect& block : blocks) {
    if (!FitsWindow(block, w, h)) return false;
  }
  // Only the newest kill shares the status line's height. The other kills, the notices and the
  // scoreboard are stacked below it, so they need no test against it.
  if (layout.status.Overlaps(layout.kills[0])) return false;
  for (const ScreenRect& panel : HudPanelRects(w, h)) {
    if (layout.board.panel.Overlaps(panel)) return false;
  }
  return true;
}

EndScreenLayout PlaceEndScreen(int w, int h, const ScoreTable& table, const std::string& title,
                               const std::string& prompt, BitmapFont font) {
  EndScreenLayout layout;
  const int titleHeight = RowHeight(BitmapFont::Title, kEndRowGap);
  const int titleWidth = FontTextWidth(BitmapFont::Title, title) + 2 * kCellPad;
  // Placed once at the top to learn the panel's height, then the whole block centred.
  const TableLayout probe = PlaceTable(table, font, kEndRowGap, w / 2, h, 1, prompt);
  const int blockHeight = titleHeight + kTitleGap + probe.panel.h;
  // Leaves equal space above and below: h 768 and a block of 400 give a top of 584 and a bottom of
  // 184. The probe's own top does not matter, as a panel's height depends only on its rows and
  // font.
  const int top = (h + blockHeight) / 2;
  layout.title = ScreenRect{(w - titleWidth) / 2, top - titleHeight, titleWidth, titleHeight};
  layout.table = PlaceTable(table, font, kEndRowGap, w / 2, layout.title.y - kTitleGap, 1, prompt);
  return layout;
}

bool EndScreenFits(const EndScreenLayout& layout, int w, int h) {
  return FitsWindow(layout.title, w, h) && FitsWindow(layout.table.panel, w, h);
}

std::string Format(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// Fixed pixel sizes along the window's bottom edge, so the height plays no part and only the right
// panel moves with the width: at w 1024 it starts at x 737.
std::vector<ScreenRect> HudPanelRects(int w, int /*h*/) {
  return {ScreenRect{0, 0, 350, 84}, ScreenRect{w - 287, 0, 287, 187}};
}

MatchOverlayLayout LayoutMatchOverlay(int w, int h, const ScoreTable& board) {
  const MatchOverlayLayout large = PlaceOverlay(w, h, board, BitmapFont::Large);
  // The Small font is the last resort and is returned without a fit test. The scoreboard's
  // contents can therefore change the font of the whole overlay.
  return OverlayFits(large, w, h) ? large : PlaceOverlay(w, h, board, BitmapFont::Small);
}

EndScreenLayout LayoutEndScreen(int w, int h, const ScoreTable& table, const std::string& title,
                                const std::string& prompt) {
  const EndScreenLayout large = PlaceEndScreen(w, h, table, title, prompt, BitmapFont::Large);
  return EndScreenFits(large, w, h) ? large : PlaceEndScreen(w, h, table, title, prompt, BitmapFont::Small);
}

// For a box at x 100, 200 wide, and a text of 60, Left gives 110, Right 230 and Centre 170. Centre
// ignores the padding.
int TextLeft(const ScreenRect& box, BitmapFont font, const std::string& text, TextAlign align) {
  switch (align) {
    case TextAlign::Left:
      break;
    case TextAlign::Right:
      return box.x + box.w - kCellPad - FontTextWidth(font, text);
    case TextAlign::Centre:
      return box.x + (box.w - FontTextWidth(font, text)) / 2;
  }
  return box.x + kCellPad;
}

// Steps back one padding from the text's left end: a text of 60 in a box at x 100, 200 wide, gives
// a width of 80 at x 100, 220 or 160 for Left, Right or Centre. A text no wider than TextRoom
// keeps the result inside the box.
ScreenRect TextBox(const ScreenRect& box, BitmapFont font, const std::string& text, TextAlign align) {
  ScreenRect snug = box;
  snug.w = std::min(box.w, FontTextWidth(font, text) + 2 * kCellPad);
  snug.x = TextLeft(box, font, text, align) - kCellPad;
  return snug;
}

int TextRoom(const ScreenRect& box) { return box.w - 2 * kCellPad; }

int TextBaseline(const ScreenRect& box, BitmapFont font) {
  // Half the spare height lies below the line, and the descent lifts the baseline so that hanging
  // letters stay within it. A box at y 100, 36 high, with a font height of 24 and a descent of 5
  // gives 111.
  return box.y + (box.h - FontHeight(font)) / 2 + FontDescent(font);
}

std::string CountCell(int count) { return std::to_string(std::clamp(count, -kShownCount, kShownCount)); }

std::string PingCell(int ms) { return std::to_string(std::clamp(ms, 0, kShownPing)) + " ms"; }

// Negative times show as "0.00 s" and infinity as the cap.
std::string SecondsCell(float seconds) {
  // NaN fails both comparisons of a clamp: shown as 0.
  const float shown = seconds >= 0 ? std::min(seconds, kShownSeconds) : 0;
  return Format("%.2f s", double(shown));
}

std::string LeftCell() { return "left"; }

std::string BotCell() { return "bot"; }

std::string Ordinal(int n) {
  const int tens = n % 100, ones = n % 10;
  // The tens are tested first, so 11, 12, 13 and 111 take "th" while 21 and 22 take "st" and "nd".
  const char* suffix = tens >= 11 && tens <= 13 ? "th" : ones == 1 ? "st" : ones == 2 ? "nd" : ones == 3 ? "rd" : "th";
  return std::to_string(n) + suffix;
}

// Only the score is clamped. Zero seconds still show, as "0:00", and minutes are not folded into
// hours: 3725 reads "62:05".
std::string StatusText(int score, int rank, int players, int secondsLeft) {
  std::string text = "Score " + CountCell(score) + "   " + Ordinal(rank) + " of " + std::to_string(players);
  if (secondsLeft >= 0) {
    char time[24];
    std::snprintf(time, sizeof time, "   %d:%02d", secondsLeft / 60, secondsLeft % 60);
    text += time;
  }
  return text;
}

std::string KillText(const std::string& killer, const std::string& victim) {
  return killer.empty() ? victim + "  down" : killer + "  >  " + victim;
}
