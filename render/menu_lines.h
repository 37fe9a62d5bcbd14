#pragma once
// Where the main menu's own lines go, under the picture's entries and above its hint line: the
// arena chosen, the network session's line and a download's bar, in window pixels from the bottom
// left. The picture is stretched over the window but the fonts are not, so the lines are stacked
// in the band the picture leaves, in the largest font that fits it.
#include <string>

#include "render/bitmap_font.h"
#include "render/screen_layout.h"
#include "render/screen_rect.h"

// The top of the picture's hint line ("Up / Down to choose ..."), in the 1024 x 768 layout: its
// baseline and its letters' size there.
constexpr float kMenuHintBaseline = 92, kMenuHintSize = 24;

struct MenuLinesLayout {
  ScreenRect band;                            // between the last plate and the hint line
  PlacedText arena;                           // "<  Crossroads  >"; empty text when none
  BitmapFont arenaFont = BitmapFont::Large;
  PlacedText lobby;                           // empty text when none
  BitmapFont lobbyFont = BitmapFont::Large;
  ScreenRect bar;                             // a download's bar; w 0 when none
};

// `arena` empty: no arena line (a single arena). `lobby` empty: no lobby line. `bar`: room for a
// download's bar under them.
MenuLinesLayout LayOutMenuLines(int w, int h, const std::string& arena, const std::string& lobby, bool bar);
