#pragma once
// Where a list screen's parts go in a window, computed apart from drawing: one panel centred in
// the window, as wide as its widest line needs (within bounds), the title at its top, the rows as
// plates, the notes as wrapped text; lines spaced tighter where roomy spacing would not fit them,
// and those that still do not fit scrolled so that the chosen one shows. All in window pixels
// from the bottom left.
#include <string>
#include <vector>

#include "render/screen_rect.h"

// One line of a list screen (Play together, the lobby), drawn in its style's look.
enum class ScreenLineStyle {
  Title,    // the screen's name, at the top
  Entry,    // an entry that Up and Down reach
  Chosen,   // the entry Enter acts on, highlighted
  Greyed,   // listed but not to be chosen (a game of another version)
  Note,     // plain information
  Warning,  // why something failed
};
struct ScreenLine {
  std::string text;
  ScreenLineStyle style = ScreenLineStyle::Note;
  float progress = -1;     // 0..1: the line is a bar that full (a download's), its text not drawn
  std::string value = {};  // a row's setting, changed with Left and Right: drawn at its right as "<  value  >"
};

constexpr int kScreenTextHeight = 24;  // a line of text's box: the font's 23 pixels and one
constexpr int kScreenTextDescent = 6;  // baseline above the bottom of a text box

// One line of text and the box it is drawn in, its width measured in the screen's font.
struct PlacedText {
  std::string text;
  ScreenRect box;
};

// A screen line as laid out: its box (a row's plate, a note's or a bar's area) and its text.
struct PlacedLine {
  int line = 0;      // index into the screen's lines
  bool row = false;  // an entry, chosen or greyed: its box is a plate the pointer chooses
  ScreenRect box;
  std::vector<PlacedText> text;  // the text wrapped to the box, top line first; none for a bar
  PlacedText value;              // a row's value; empty text when none
};

struct ScreenLayout {
  ScreenRect panel;                // nothing is placed outside it
  std::vector<PlacedLine> placed;  // the lines shown, top to bottom
  int firstShown = 0;              // index into the lines of the first scrolled line shown
  bool moreAbove = false;          // scrolled lines are hidden above the first shown
  bool moreBelow = false;          // and below the last
  ScreenRect above, below;         // where the marks of hidden lines go, when they are
};

// Pixels that `text` takes in the screen's font (GLUT_BITMAP_HELVETICA_18, printable ASCII; any
// other byte counts as the widest letter).
int ScreenTextWidth(const std::string& text);
// The layout of `lines` in a window w x h. The title lines lead; the lines after the last row stay
// at the panel's foot; those between scroll from `firstShown` (an index into the lines, say the
// last layout's), moved just enough to show the chosen row.
ScreenLayout LayOutScreen(int w, int h, const std::vector<ScreenLine>& lines, int firstShown = 0);
// The index into the lines of the row (an entry, chosen or greyed) drawn under the point; -1 for none.
int ScreenRowAt(const ScreenLayout& layout, int x, int y);
// Which row, counted from the first row line, the line `line` of `lines` is; -1 for a line that is
// no row. With ScreenRowAt: the row a screen's pointer is on.
int ScreenRowNumber(const std::vector<ScreenLine>& lines, int line);
