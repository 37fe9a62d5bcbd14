// The score screens' rectangles, computed without a window, at the window sizes and player counts
// a match can have, filled with the widest texts the cells can hold.
#include "render/score_layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

// '@' is the widest character of every font, and a name holds at most 15.
const std::string kWidestName(15, '@');

// Row 0 is the header and the players follow from row 1. The extreme values go through the cell
// functions, which hold them to their limits, so the cells read "-99999", "99999" and "9999 ms".
ScoreTable WidestVersusTable(int players) {
  ScoreTable table;
  table.rows.push_back({"Player", "Score", "Kills", "Deaths", "Ping"});
  for (int i = 0; i < players; ++i) {
    table.rows.push_back({kWidestName, CountCell(INT_MIN), CountCell(INT_MAX), CountCell(INT_MAX), PingCell(INT_MAX)});
  }
  // With the header at row 0, this index is the last player's row.
  table.marked = players;
  return table;
}

// The minimum count is used because its minus sign makes it a character longer than the maximum.
// The time is close to the largest float and is held to "99999.99 s".
ScoreTable WidestTogetherTable(int players) {
  ScoreTable table;
  table.rows.push_back({"Player", "Robots destroyed", "Time survived"});
  for (int i = 0; i < players; ++i) table.rows.push_back({kWidestName, CountCell(INT_MIN), SecondsCell(3.4e38f)});
  table.marked = 1;
  return table;
}

std::string Describe(const ScreenRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
}

// The width is held to TextRoom(box) rather than to box.w, while the height may use the whole box.
// Failures do not stop the test, so one run reports every text that is too big.
void ExpectFits(const ScreenRect& box, BitmapFont font, const std::string& text) {
  EXPECT_LE(FontTextWidth(font, text), TextRoom(box)) << text << " in " << Describe(box);
  EXPECT_LE(FontHeight(font), box.h) << text << " in " << Describe(box);
}

// Takes each pair once, so a vector with one rectangle or none passes.
void ExpectApart(const std::vector<ScreenRect>& rects) {
  for (size_t i = 0; i < rects.size(); ++i) {
    for (size_t j = i + 1; j < rects.size(); ++j) {
      EXPECT_FALSE(rects[i].Overlaps(rects[j])) << Describe(rects[i]) << " over " << Describe(rects[j]);
    }
  }
}

// Every cell inside the panel, apart from the others and the prompt, holding its text.
void ExpectTableSound(const TableLayout& layout, const ScoreTable& table) {
  // The sizes are asserted because the loops index the layout by the table's rows and columns; a
  // mismatch would read past the end. A failed assert leaves this function only, and the calling
  // test goes on.
  ASSERT_EQ(layout.cells.size(), table.rows.size());
  std::vector<ScreenRect> boxes;
  for (size_t r = 0; r < table.rows.size(); ++r) {
    ASSERT_EQ(layout.cells[r].size(), table.rows[r].size());
    // Containment is checked in two steps, row in panel and then cell in row, which together put
    // each cell inside the panel.
    EXPECT_TRUE(layout.panel.Contains(layout.rows[r])) << "row " << r;
    for (size_t c = 0; c < table.rows[r].size(); ++c) {
      EXPECT_TRUE(layout.rows[r].Contains(layout.cells[r][c])) << "row " << r << " column " << c;
      ExpectFits(layout.cells[r][c], layout.font, table.rows[r][c]);
      boxes.push_back(layout.cells[r][c]);
    }
  }
  // Zero width means the table has no prompt, as on the match overlay, whose layout call takes no
  // prompt text.
  if (layout.prompt.w > 0) {
    EXPECT_TRUE(layout.panel.Contains(layout.prompt)) << Describe(layout.prompt);
    boxes.push_back(layout.prompt);
  }
  // Cells of all rows are compared together with the prompt, so an overlap between rows is caught
  // as well as one between columns.
  ExpectApart(boxes);
}

struct WindowSize {
  int w, h;
};
// Covers 4:3 and 16:9 windows and one much wider, 2560x1080, where height is scarce compared with
// width.
const WindowSize kSizes[] = {{640, 480},  {800, 600},   {1024, 768},  {1280, 720},
                             {1366, 768}, {1920, 1080}, {2560, 1080}, {2560, 1440}};

TEST(ScoreLayout, MatchOverlayKeepsEveryBlockInsideAndApart) {
  for (const WindowSize& size : kSizes) {
    for (int players = 2; players <= 4; ++players) {
      SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + ", " + std::to_string(players) + " players");
      const ScoreTable board = WidestVersusTable(players);
      const MatchOverlayLayout layout = LayoutMatchOverlay(size.w, size.h, board);
      const ScreenRect window{0, 0, size.w, size.h};
      // Every kill and notice slot is included, whether or not a match would be showing something
      // in it.
      std::vector<ScreenRect> blocks{layout.status, layout.board.panel};
      blocks.insert(blocks.end(), std::begin(layout.kills), std::end(layout.kills));
      blocks.insert(blocks.end(), std::begin(layout.notices), std::end(layout.notices));
      for (const ScreenRect& block : blocks) EXPECT_TRUE(window.Contains(block)) << Describe(block);
      // The HUD's panels join after the window check, so they take part only in the overlap check:
      // the overlay must keep clear of them.
      const std::vector<ScreenRect> hud = HudPanelRects(size.w, size.h);
      blocks.insert(blocks.end(), hud.begin(), hud.end());
      ExpectApart(blocks);
      // A full day is 1440 minutes, and the clock does not fold minutes into hours (3600 seconds
      // reads "60:00"), which makes this a long status line.
      ExpectFits(layout.status, layout.font, StatusText(INT_MIN, players, players, 24 * 3600));
      for (const ScreenRect& kill : layout.kills) {
        ExpectFits(kill, layout.font, KillText(kWidestName, kWidestName));
        // An empty first name gives the other form of the text, the victim followed by "down",
        // which must fit the same box.
        ExpectFits(kill, layout.font, KillText("", kWidestName));
      }
      ExpectTableSound(layout.board, board);
    }
  }
}

TEST(ScoreLayout, EndScreensHoldTheirTableAndPromptInsideThePanel) {
  const std::string prompt = "Press Enter to continue";
  // Fifteen of the widest character plus " wins" make a 20-character title.
  const std::string title = kWidestName + " wins";
  for (const WindowSize& size : kSizes) {
    for (int players = 2; players <= 4; ++players) {
      // The two tables differ in columns, five against three; the second header cell in the trace
      // tells which one failed.
      for (const ScoreTable& table : {WidestVersusTable(players), WidestTogetherTable(players)}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + ", " + std::to_string(players) +
                     " players, " + table.rows[0][1]);
        const EndScreenLayout layout = LayoutEndScreen(size.w, size.h, table, title, prompt);
        const ScreenRect window{0, 0, size.w, size.h};
        EXPECT_TRUE(window.Contains(layout.title)) << Describe(layout.title);
        EXPECT_TRUE(window.Contains(layout.table.panel)) << Describe(layout.table.panel);
        EXPECT_FALSE(layout.title.Overlaps(layout.table.panel));
        // The title is measured in the Title font at every size, while the prompt shares whichever
        // font the table was given.
        ExpectFits(layout.title, BitmapFont::Title, title);
        ExpectFits(layout.table.prompt, layout.table.font, prompt);
        ExpectTableSound(layout.table, table);
      }
    }
  }
}

// The game's own font wherever it has room; the smaller one only where it has not.
TEST(ScoreLayout, ChoosesTheGamesFontWhereItFits) {
  // Four players with the widest cells ask for the most room, so the small window must drop to
  // Small and the large one still has to manage Large.
  const ScoreTable board = WidestVersusTable(4);
  EXPECT_EQ(LayoutMatchOverlay(640, 480, board).font, BitmapFont::Small);
  EXPECT_EQ(LayoutMatchOverlay(1920, 1080, board).font, BitmapFont::Large);
  EXPECT_EQ(LayoutEndScreen(640, 480, board, "Draw", "Press Enter to continue").table.font, BitmapFont::Small);
  EXPECT_EQ(LayoutEndScreen(1920, 1080, board, "Draw", "Press Enter to continue").table.font, BitmapFont::Large);
  // Only the names shrink, from row 1 so the header stays; the numbers keep their widest values.
  // Large must then fit even at 800x600, which shows that the choice follows the text and not just
  // the window size.
  ScoreTable shortNames = board;
  for (size_t r = 1; r < shortNames.rows.size(); ++r) shortNames.rows[r][0] = "Ben";
  EXPECT_EQ(LayoutEndScreen(800, 600, shortNames, "Ben wins", "Press Enter to continue").table.font, BitmapFont::Large);
}

// The columns line up: each column starts at one x in every row, and columns follow in order.
TEST(ScoreLayout, ColumnsAlignAcrossRows) {
  ScoreTable table = WidestVersusTable(3);
  // One player's row gets much shorter texts than the others. If columns were sized row by row,
  // its cells would start at other places and the comparison with the header row would fail.
  table.rows[2] = {"Ben", "-1", "0", "1", "10 ms"};
  const TableLayout layout = LayoutMatchOverlay(1280, 720, table).board;
  for (size_t r = 1; r < layout.cells.size(); ++r) {
    for (size_t c = 0; c < layout.cells[r].size(); ++c) {
      EXPECT_EQ(layout.cells[r][c].x, layout.cells[0][c].x) << "row " << r << " column " << c;
      EXPECT_EQ(layout.cells[r][c].w, layout.cells[0][c].w) << "row " << r << " column " << c;
    }
  }
  // Each column starts exactly where the one before it ends, so any space between two texts has to
  // lie inside the cells.
  for (size_t c = 1; c < layout.cells[0].size(); ++c) {
    EXPECT_EQ(layout.cells[0][c].x, layout.cells[0][c - 1].x + layout.cells[0][c - 1].w);
  }
}

// Counts stop at 99999 either way, pings stay within 0 to 9999 and seconds end at 99999.99, with
// NaN read as zero. The clock splits 299 seconds into 4:59 and is left out when the time is -1.
// Ordinal has to treat 11 apart from 22, giving "11th" but "22nd".
TEST(ScoreCells, HoldNumbersToTheirColumnsRoom) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {CountCell(-1), "-1"},
      {CountCell(INT_MIN), "-99999"},
      {CountCell(123456), "99999"},
      {PingCell(25), "25 ms"},
      {PingCell(-3), "0 ms"},
      {PingCell(INT_MAX), "9999 ms"},
      {SecondsCell(12.5f), "12.50 s"},
      {SecondsCell(std::nanf("")), "0.00 s"},
      {SecondsCell(1e30f), "99999.99 s"},
      {StatusText(3, 2, 4, 299), "Score 3   2nd of 4   4:59"},
      {StatusText(-2, 1, 2, 3600), "Score -2   1st of 2   60:00"},
      {StatusText(0, 3, 3, -1), "Score 0   3rd of 3"},
      {Ordinal(11), "11th"},
      {Ordinal(22), "22nd"},
      {KillText("Anna", "Ben"), "Anna  >  Ben"},
      {KillText("", "Ben"), "Ben  down"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
