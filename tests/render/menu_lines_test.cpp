// The main menu's own lines laid out without a window: under the last plate, over the picture's
// hint line, none over another, at every window size.
#include "render/menu_lines.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "render/menu_layout.h"

namespace {

// The picture's rectangles in window pixels: the last plate and the hint line.
ScreenRect LastPlate(int w, int h) {
  // The menu picture is 1024x768 and stretches on each axis by itself, so a 1280x720 window gives
  // sx = 1.25 and sy = 0.9375.
  const float sx = float(w) / 1024, sy = float(h) / 768;
  const float middle = kMenuEntryY[std::size(kMenuEntryY) - 1];
  // y is the rectangle's bottom edge, since y grows upward here: the plate's middle less half its
  // height. Each value is scaled in float and cut to whole pixels once.
  return {int(kMenuPlateLeft * sx), int((middle - kMenuPlateHalfHeight) * sy), int((kMenuPlateRight - kMenuPlateLeft) * sx),
          int(2 * kMenuPlateHalfHeight * sy)};
}
// Spans the full width from the window's bottom up to the top of the hint's text, so a line that
// dips into this band fails wherever it sits horizontally.
ScreenRect Hint(int w, int h) {
  const float sy = float(h) / 768;
  return {0, 0, w, int((kMenuHintBaseline + kMenuHintSize) * sy)};
}

TEST(MenuLines, StayBetweenThePlatesAndTheHintAtEveryWindowSize) {
  const std::string arena = "<  Crossroads  >";
  const std::string lobby = "Anna dropped out: the host closed the game";
  // Two largest 32-bit unsigned numbers and a 15-character name make this line long; it must still
  // fit a 640-pixel window uncut.
  const std::string longLobby =
      "Out of step with Fifteen_Letters: the match stopped (see desync-4294967295-4294967295-guest.txt)";
  const struct {
    int w, h;
  } windows[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
  // An empty string stands for a line that is absent, so each line is tried alone as well as
  // stacked with the others.
  const struct {
    const char* what;
    std::string arena, lobby;
    bool bar;
  } cases[] = {
      {"arena only", arena, "", false},     {"lobby only", "", lobby, false},
      {"both", arena, lobby, false},        {"both and a bar", arena, lobby, true},
      {"a long lobby line", arena, longLobby, true},
  };
  for (const auto& window : windows) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(window.w) + "x" + std::to_string(window.h) + ", " + c.what);
      const MenuLinesLayout layout = LayOutMenuLines(window.w, window.h, c.arena, c.lobby, c.bar);
      const ScreenRect plate = LastPlate(window.w, window.h), hint = Hint(window.w, window.h);
      // Comparing the whole text means a layout that shortens a line to make it fit fails here.
      EXPECT_EQ(layout.arena.text, c.arena);
      EXPECT_EQ(layout.lobby.text, c.lobby);
      // A bar that was not asked for is told by its zero width.
      EXPECT_EQ(layout.bar.w > 0, c.bar);
      std::vector<ScreenRect> boxes;
      if (!c.arena.empty()) boxes.push_back(layout.arena.box);
      if (!c.lobby.empty()) boxes.push_back(layout.lobby.box);
      if (c.bar) boxes.push_back(layout.bar);
      for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_FALSE(boxes[i].Overlaps(plate)) << "line " << i << " on the last plate";
        EXPECT_FALSE(boxes[i].Overlaps(hint)) << "line " << i << " on the hint";
        EXPECT_LE(boxes[i].x + boxes[i].w, window.w) << "line " << i << " past the window's edge";
        for (size_t j = i + 1; j < boxes.size(); ++j) EXPECT_FALSE(boxes[i].Overlaps(boxes[j])) << i << " over " << j;
      }
      // Top to bottom: the arena, the lobby line, the bar.
      if (!c.arena.empty() && !c.lobby.empty()) {
        // With y growing upward, the arena's bottom edge must be at or over the lobby line's top
        // edge; touching is allowed.
        EXPECT_GE(layout.arena.box.y, layout.lobby.box.y + layout.lobby.box.h);
      }
      // Ties each box to the font the layout reports, so the overlap checks above measured the
      // real text width. It runs for empty lines too.
      EXPECT_EQ(layout.arena.box.w, FontTextWidth(layout.arenaFont, c.arena));
      EXPECT_EQ(layout.lobby.box.w, FontTextWidth(layout.lobbyFont, c.lobby));
    }
  }
}

// The game's font where the band has room; the small one only where it must be.
TEST(MenuLines, TakeTheLargestFontThatFits) {
  // The bar takes height from the band: at 640x480 it pushes the lobby line down to Small while
  // the arena line stays Large.
  const struct {
    int w, h;
    bool bar;
    BitmapFont arena, lobby;
  } cases[] = {{1024, 768, false, BitmapFont::Large, BitmapFont::Large},
               {2560, 1440, false, BitmapFont::Title, BitmapFont::Title},
               {640, 480, false, BitmapFont::Large, BitmapFont::Large},
               {640, 480, true, BitmapFont::Large, BitmapFont::Small}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.bar ? " with the bar" : ""));
    const MenuLinesLayout layout = LayOutMenuLines(c.w, c.h, "<  sample  >", "Anna joined", c.bar);
    EXPECT_EQ(layout.arenaFont, c.arena);
    EXPECT_EQ(layout.lobbyFont, c.lobby);
  }
  // Width alone can force the small font: this window gives a short lobby line Large in the first
  // case above.
  const std::string wide(120, 'W');
  EXPECT_EQ(LayOutMenuLines(1024, 768, "", wide, false).lobbyFont, BitmapFont::Small) << "too wide for the window";
}

}  // namespace
