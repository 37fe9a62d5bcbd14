#include "render/menu_lines.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "render/menu_layout.h"

namespace {

constexpr float kLayoutW = 1024, kLayoutH = 768;
constexpr float kLinesLeft = 90;       // layout x of the lines, inside the plates' ends
constexpr int kLineGap = 2;            // pixels between two boxes, and under the last plate
constexpr int kBarHeight = 4;
constexpr float kBarWidth = 400;       // layout units
constexpr int kRightMargin = 10;       // pixels kept clear at the window's right edge
constexpr int kBigWindowHeight = 1200; // from here the picture's letters dwarf the game's font

struct Fonts {
  BitmapFont arena, lobby;
};

// A line's box and the gap above it; none for no line.
int Height(const std::string& text, BitmapFont font) { return text.empty() ? 0 : FontHeight(font) + kLineGap; }

}  // namespace

MenuLinesLayout LayOutMenuLines(int w, int h, const std::string& arena, const std::string& lobby, bool bar) {
  MenuLinesLayout layout;
  const float sx = float(w) / kLayoutW, sy = float(h) / kLayoutH;
  const int top = int(std::floor((kMenuEntryY[std::size(kMenuEntryY) - 1] - kMenuPlateHalfHeight) * sy));
  const int bottom = int(std::ceil((kMenuHintBaseline + kMenuHintSize) * sy));
  const int left = int(kLinesLeft * sx);
  const int room = w - left - kRightMargin;
  layout.band = {left, bottom, room, top - bottom};
  const int barHeight = bar ? kBarHeight + kLineGap : 0;
  // The gap above the first line is the band's edge's, not counted.
  // Largest first; a line too wide for the window takes the small font whatever the band.
  const BitmapFont large = h >= kBigWindowHeight ? BitmapFont::Title : BitmapFont::Large;
  const Fonts tries[] = {{large, large}, {BitmapFont::Large, BitmapFont::Large},
                         {BitmapFont::Large, BitmapFont::Small}, {BitmapFont::Small, BitmapFont::Small}};
  Fonts fonts = tries[std::size(tries) - 1];
  for (const Fonts& f : tries) {
    if (Height(arena, f.arena) + Height(lobby, f.lobby) + barHeight - kLineGap <= layout.band.h) {
      fonts = f;
      break;
    }
  }
  if (FontTextWidth(fonts.lobby, lobby) > room) fonts.lobby = BitmapFont::Small;
  layout.arenaFont = fonts.arena;
  layout.lobbyFont = fonts.lobby;
  // The stack in the band's middle, clear of the plate above and the hint below.
  const int stack = Height(arena, fonts.arena) + Height(lobby, fonts.lobby) + barHeight - kLineGap;
  int y = top + kLineGap - std::max(0, (layout.band.h - stack) / 2);
  auto place = [&](const std::string& text, BitmapFont font, PlacedText& placed) {
    if (text.empty()) return;
    y -= Height(text, font);
    placed = {text, {left, y, FontTextWidth(font, text), FontHeight(font)}};
  };
  place(arena, fonts.arena, layout.arena);
  place(lobby, fonts.lobby, layout.lobby);
  if (bar) layout.bar = {left, y - barHeight, int(kBarWidth * sx), kBarHeight};
  return layout;
}
