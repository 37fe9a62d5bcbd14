// List screens laid out without a window: rectangles inside the window and the panel, none over
// another, the chosen row shown, every text within its box in the screen's font.
#include "render/screen_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Describe(const ScreenRect& r) {
  return std::to_string(r.w) + "x" + std::to_string(r.h) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y);
}

// A screen of every part: a title, `rows` rows (one long, one with a value) with notes among them,
// the chosen one at `chosen`, then a foot of a long note, a warning and a bar.
std::vector<ScreenLine> Screen(int rows, int chosen) {
  std::vector<ScreenLine> lines = {{"Play together", ScreenLineStyle::Title}};
  for (int i = 0; i < rows; ++i) {
    ScreenLine line{"Game " + std::to_string(i) + "   sample   co-op   1/4 players   12 ms",
                    i == chosen ? ScreenLineStyle::Chosen : ScreenLineStyle::Entry};
    if (i == 1) line.text = std::string(60, 'W') + " " + std::string(90, 'M');  // cut, over two lines
    if (i == 2) line.value = "10";
    if (i == 3) line.style = i == chosen ? ScreenLineStyle::Chosen : ScreenLineStyle::Greyed;
    lines.push_back(line);
    if (i == 0) lines.push_back({"3 games found", ScreenLineStyle::Note});
  }
  std::string addresses = "How to join: port 29517, addresses";
  for (int i = 0; i < 12; ++i) addresses += " 192.168.100." + std::to_string(i);
  lines.push_back({addresses, ScreenLineStyle::Note});
  lines.push_back({"No answer from 127.0.0.1:30001", ScreenLineStyle::Warning});
  lines.push_back({"", ScreenLineStyle::Note, 0.5f});
  lines.push_back({"Up / Down to choose, Enter to confirm, Escape to go back", ScreenLineStyle::Note});
  return lines;
}

// Every rule a drawn screen keeps; `chosen` is the index into the lines of the chosen row, -1 none.
void ExpectSound(const ScreenLayout& layout, int w, int h, const std::vector<ScreenLine>& lines, int chosen) {
  const ScreenRect window{0, 0, w, h};
  ASSERT_TRUE(layout.panel.Inside(window)) << Describe(layout.panel);
  bool chosenShown = false;
  for (size_t i = 0; i < layout.placed.size(); ++i) {
    const PlacedLine& placed = layout.placed[i];
    SCOPED_TRACE("line " + std::to_string(placed.line) + " at " + Describe(placed.box));
    ASSERT_GE(placed.line, 0);
    ASSERT_LT(size_t(placed.line), lines.size());
    EXPECT_TRUE(placed.box.Inside(layout.panel));
    if (placed.line == chosen) chosenShown = true;
    for (size_t j = i + 1; j < layout.placed.size(); ++j) {
      EXPECT_FALSE(placed.box.Overlaps(layout.placed[j].box)) << "over line " << layout.placed[j].line;
    }
    for (const ScreenRect& mark : {layout.above, layout.below}) {
      if (layout.moreAbove || layout.moreBelow) {
        EXPECT_FALSE(placed.box.Overlaps(mark)) << "over a mark";
      }
    }
    std::vector<PlacedText> texts = placed.text;
    if (!placed.value.text.empty()) texts.push_back(placed.value);
    for (size_t k = 0; k < texts.size(); ++k) {
      EXPECT_TRUE(texts[k].box.Inside(placed.box)) << texts[k].text;
      EXPECT_LE(ScreenTextWidth(texts[k].text), texts[k].box.w) << texts[k].text;
      for (size_t m = k + 1; m < texts.size(); ++m) {
        EXPECT_FALSE(texts[k].box.Overlaps(texts[m].box)) << texts[k].text;
      }
    }
  }
  if (layout.moreAbove) {
    EXPECT_TRUE(layout.above.Inside(layout.panel));
  }
  if (layout.moreBelow) {
    EXPECT_TRUE(layout.below.Inside(layout.panel));
  }
  if (chosen >= 0) {
    EXPECT_TRUE(chosenShown) << "the chosen row is out of view";
  }
  EXPECT_EQ(layout.placed.front().line, 0) << "the title leads";
  EXPECT_EQ(layout.placed.back().line, int(lines.size()) - 1) << "the foot's help line shows";
}

TEST(ScreenLayout, HoldsAtEveryWindowSizeAndRowCount) {
  const struct {
    int w, h;
  } windows[] = {{640, 480},   {800, 600},   {1024, 768}, {1280, 720},
                 {1920, 1080}, {2560, 1440}, {640, 1440}, {2560, 480}};
  for (const auto& window : windows) {
    for (int rows : {0, 1, 4, 12, 40}) {
      for (int chosen : {0, rows / 2, rows - 1}) {
        SCOPED_TRACE(std::to_string(window.w) + "x" + std::to_string(window.h) + ", " + std::to_string(rows) +
                     " rows, row " + std::to_string(chosen) + " chosen");
        const std::vector<ScreenLine> lines = Screen(rows, chosen);
        // The chosen row's index into the lines: after the title, and the note after row 0.
        const int chosenLine = rows == 0 ? -1 : 1 + chosen + (chosen > 0 ? 1 : 0);
        for (int scrolled : {0, 1000}) {  // from the top, and from a position past the end
          const ScreenLayout layout = LayOutScreen(window.w, window.h, lines, scrolled);
          ASSERT_NO_FATAL_FAILURE(ExpectSound(layout, window.w, window.h, lines, chosenLine));
        }
      }
    }
  }
}

// What fits is all shown, with no marks; what does not scrolls with marks for the hidden lines.
TEST(ScreenLayout, ShowsAllThatFitsAndMarksWhatIsHidden) {
  const std::vector<ScreenLine> few = Screen(4, 0);
  const ScreenLayout whole = LayOutScreen(1920, 1080, few);
  EXPECT_EQ(whole.placed.size(), few.size());
  EXPECT_FALSE(whole.moreAbove || whole.moreBelow);

  const std::vector<ScreenLine> many = Screen(40, 0);
  const ScreenLayout top = LayOutScreen(640, 480, many);
  EXPECT_LT(top.placed.size(), many.size());
  EXPECT_FALSE(top.moreAbove);
  EXPECT_TRUE(top.moreBelow);
  const ScreenLayout bottom = LayOutScreen(640, 480, Screen(40, 39));
  EXPECT_TRUE(bottom.moreAbove);
  EXPECT_FALSE(bottom.moreBelow);
}

// A lobby: the roster and the rules as rows, `foot` notes under them; the host's first rule chosen.
std::vector<ScreenLine> Lobby(int players, bool host, int foot) {
  std::vector<ScreenLine> lines = {{"Lobby - Crossroads", ScreenLineStyle::Title}, {"Players:", ScreenLineStyle::Note}};
  for (int i = 0; i < players; ++i) lines.push_back({"Player " + std::to_string(i) + "   8 ms   ready", ScreenLineStyle::Entry});
  lines.push_back({"Rules:", ScreenLineStyle::Note});
  for (const char* rule : {"Mode", "Score limit", "Time limit", "Robots"}) {
    const bool chosen = host && lines.back().text == "Rules:";
    lines.push_back({rule, chosen ? ScreenLineStyle::Chosen : ScreenLineStyle::Entry, -1, "10"});
  }
  for (int i = 0; i < foot; ++i) lines.push_back({"How to join: port 29517", ScreenLineStyle::Note});
  return lines;
}

// Where roomy spacing would scroll them, tighter spacing shows every player and every rule (a
// screen the player cannot scroll, or one whose chosen row would hide the roster); a list that
// cannot fit at all still scrolls.
TEST(ScreenLayout, TightensSpacingRatherThanHideALobbysLines) {
  const struct {
    const char* what;
    int w, h;
    std::vector<ScreenLine> lines;
    bool scrolls;
  } cases[] = {
      {"host, 800x600", 800, 600, Lobby(4, true, 7), false},
      {"guest, 640x480", 640, 480, Lobby(4, false, 2), false},
      {"roomy where it fits", 1920, 1080, Lobby(4, true, 7), false},
      {"a flood of games", 800, 600, Screen(40, 0), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ScreenLayout layout = LayOutScreen(c.w, c.h, c.lines);
    EXPECT_EQ(layout.moreAbove || layout.moreBelow, c.scrolls);
    if (!c.scrolls) {
      EXPECT_EQ(layout.placed.size(), c.lines.size());
    }
    const int chosen = c.lines[size_t(2 + 4 + 2)].style == ScreenLineStyle::Chosen ? 2 + 4 + 2 : -1;
    ASSERT_NO_FATAL_FAILURE(ExpectSound(layout, c.w, c.h, c.lines, c.scrolls ? 1 : chosen));
  }
  const ScreenLayout roomy = LayOutScreen(1920, 1080, Lobby(4, true, 7));
  EXPECT_EQ(roomy.placed[2].box.h, kScreenTextHeight + 12) << "a row's plate keeps its padding where there is room";
}

// In a large window a panel is as wide as its widest line needs, not the most a panel may be; in a
// small one it fills what the window gives.
TEST(ScreenLayout, PanelGrowsNoWiderThanItsText) {
  const std::vector<ScreenLine> shortLines = {{"Join by address", ScreenLineStyle::Title},
                                              {"192.168.1.20_", ScreenLineStyle::Chosen},
                                              {"Enter to join, Escape to go back", ScreenLineStyle::Note}};
  EXPECT_EQ(LayOutScreen(2560, 1440, shortLines).panel.w, 768);
  EXPECT_EQ(LayOutScreen(800, 600, shortLines).panel.w, 768);
  EXPECT_EQ(LayOutScreen(640, 480, shortLines).panel.w, 640 - 32);
  const std::vector<ScreenLine> wide = Screen(4, 0);  // its long note wraps even at the widest panel
  EXPECT_EQ(LayOutScreen(2560, 1440, wide).panel.w, 1100);
}

// Up and Down through a long list: the view moves only when the chosen row would leave it, by as
// little as shows it, never jumping back to the top.
TEST(ScreenLayout, ScrollsJustEnoughToFollowTheChoice) {
  const int rows = 40;
  int first = 0;
  std::vector<int> path;
  for (int i = 0; i < rows; ++i) path.push_back(i);
  for (int i = rows - 2; i >= 0; --i) path.push_back(i);
  ScreenLayout last;
  for (size_t step = 0; step < path.size(); ++step) {
    const int chosen = path[step];
    const std::vector<ScreenLine> lines = Screen(rows, chosen);
    const ScreenLayout layout = LayOutScreen(640, 480, lines, first);
    const int chosenLine = 1 + chosen + (chosen > 0 ? 1 : 0);
    bool shownBefore = false;
    for (const PlacedLine& placed : last.placed) shownBefore = shownBefore || placed.line == chosenLine;
    if (shownBefore) {
      EXPECT_EQ(layout.firstShown, first) << "row " << chosen << " was in view";
    }
    if (!shownBefore && step > 0) {
      EXPECT_LE(std::abs(layout.firstShown - first), 2) << "row " << chosen;
    }
    first = layout.firstShown;
    last = layout;
  }
  EXPECT_EQ(first, 1) << "back at the first row, the list shows from its top";
}

TEST(ScreenLayout, LongTextWrapsAtSpacesAndCutsOnlyWhatCannotFit) {
  const std::string note = "Gus left: the host closed the game, and every guest went back to the choices";
  const std::string word(200, 'W');
  const std::vector<ScreenLine> lines = {{note, ScreenLineStyle::Warning}, {word, ScreenLineStyle::Chosen}};
  const ScreenLayout layout = LayOutScreen(640, 480, lines);
  ASSERT_EQ(layout.placed.size(), 2u);
  std::string joined;
  for (const PlacedText& text : layout.placed[0].text) joined += (joined.empty() ? "" : " ") + text.text;
  EXPECT_EQ(joined, note) << "a note breaks at spaces and keeps every word";
  EXPECT_GT(layout.placed[0].text.size(), 1u);
  const std::vector<PlacedText>& cut = layout.placed[1].text;
  ASSERT_FALSE(cut.empty());
  EXPECT_EQ(cut.back().text.substr(cut.back().text.size() - 3), "...") << "a word longer than its rows is cut, marked";
}

// The pointer finds a row by its plate; notes, the title, the gaps and outside the panel find none.
TEST(ScreenLayout, RowUnderThePointer) {
  const std::vector<ScreenLine> lines = Screen(4, 2);
  const ScreenLayout layout = LayOutScreen(800, 600, lines);
  int rowsFound = 0;
  for (const PlacedLine& placed : layout.placed) {
    const ScreenRect& box = placed.box;
    const int hit = ScreenRowAt(layout, box.x + box.w / 2, box.y + box.h / 2);
    EXPECT_EQ(hit, placed.row ? placed.line : -1) << "line " << placed.line;
    if (placed.row) {
      ++rowsFound;
      EXPECT_EQ(ScreenRowAt(layout, box.x, box.y), placed.line) << "a plate's corner is the plate's";
      EXPECT_EQ(ScreenRowAt(layout, box.x + box.w / 2, box.y + box.h), -1) << "the gap over line " << placed.line;
    }
  }
  EXPECT_EQ(rowsFound, 4);
  EXPECT_EQ(ScreenRowAt(layout, layout.panel.x - 1, layout.panel.y + layout.panel.h / 2), -1);
  EXPECT_EQ(ScreenRowAt(ScreenLayout(), 400, 300), -1);
}

// A window smaller than any screen is made for shows what fits, never outside it.
TEST(ScreenLayout, TinyWindowsPlaceNothingOutside) {
  for (int size : {0, 40, 90, 200}) {
    const ScreenLayout layout = LayOutScreen(size, size, Screen(12, 5));
    for (const PlacedLine& placed : layout.placed) {
      EXPECT_TRUE(placed.box.Inside(layout.panel)) << size;
    }
    if (!layout.placed.empty()) {
      EXPECT_TRUE(layout.panel.Inside({0, 0, size, size})) << size;
    }
  }
}

}  // namespace
