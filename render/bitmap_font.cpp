/*
 * Measures text from built-in tables and gives the GLUT handle that draws the same font. The
 * width, height and descent functions all read one constant table through Metrics, so they make no
 * GLUT call; only drawing needs the handle from GlutFont.
 */
#include "render/bitmap_font.h"

#include <GL/freeglut.h>

namespace {

// The range has 95 characters, both ends included, which sets the length of each advance table.
constexpr int kFirstChar = 32, kLastChar = 126;

struct FontMetrics {
  int height, descent;
  int advance[kLastChar - kFirstChar + 1];  // by character, from ' '
};

// By BitmapFont: GLUT's own figures (glutBitmapHeight, glutBitmapWidth); a test compares them.
// Rows of 24 characters.
// clang-format off
const FontMetrics kFonts[] = {
    {16, 4,
     {4, 3, 5, 7, 7, 11, 9, 3, 4, 4, 5, 7, 4, 8, 3, 4, 7, 7, 7, 7, 7, 7, 7, 7,
      7, 7, 3, 3, 7, 7, 7, 7, 12, 9, 8, 9, 9, 8, 8, 9, 9, 3, 7, 8, 7, 11, 9, 10,
      8, 10, 8, 8, 7, 8, 9, 11, 9, 9, 9, 3, 4, 3, 6, 7, 3, 7, 7, 7, 7, 7, 3, 7,
      7, 3, 3, 6, 3, 9, 7, 7, 7, 7, 4, 6, 3, 7, 7, 9, 6, 7, 6, 4, 3, 4, 7}},
    {23, 5,
     {5, 6, 5, 10, 10, 16, 13, 4, 6, 6, 7, 10, 5, 11, 5, 5, 10, 10, 10, 10, 10, 10, 10, 10,
      10, 10, 5, 5, 10, 11, 10, 10, 18, 12, 13, 14, 13, 11, 11, 14, 13, 6, 10, 13, 10, 16, 13, 15,
      12, 15, 12, 13, 12, 13, 14, 18, 13, 14, 12, 5, 5, 5, 9, 10, 4, 9, 11, 10, 11, 10, 6, 11,
      10, 4, 4, 9, 4, 14, 10, 11, 11, 11, 6, 9, 6, 10, 10, 14, 10, 10, 9, 6, 4, 6, 10}},
    {29, 7,
     {6, 8, 10, 13, 12, 19, 18, 8, 8, 8, 12, 14, 7, 14, 6, 7, 12, 12, 12, 12, 12, 12, 12, 12,
      12, 12, 6, 7, 13, 14, 13, 11, 22, 17, 16, 16, 17, 15, 14, 18, 19, 8, 11, 17, 14, 22, 18, 18,
      15, 18, 16, 13, 16, 18, 17, 23, 18, 16, 15, 8, 7, 8, 11, 13, 7, 11, 12, 11, 12, 11, 7, 12,
      13, 6, 6, 12, 6, 20, 13, 12, 12, 12, 8, 10, 7, 13, 11, 17, 13, 11, 10, 10, 6, 10, 13}},
};

// The enum value is the index, unchecked, so kFonts must keep the order of BitmapFont: Small,
// Large, Title.
const FontMetrics& Metrics(BitmapFont font) { return kFonts[int(font)]; }

}  // namespace

int FontCharWidth(BitmapFont font, unsigned char c) {
  // The range test comes first because a control character would give a negative index. 'A' is 65,
  // so it reads entry 33, which is 9 in Small.
  return c >= kFirstChar && c <= kLastChar ? Metrics(font).advance[c - kFirstChar] : 0;
}

int FontTextWidth(BitmapFont font, const std::string& text) {
  int width = 0;
  // Advances simply add up: "Hi" in Small is 9 + 3 = 12.
  for (unsigned char c : text) width += FontCharWidth(font, c);
  return width;
}

int FontHeight(BitmapFont font) { return Metrics(font).height; }

int FontDescent(BitmapFont font) { return Metrics(font).descent; }

void* GlutFont(BitmapFont font) {
  switch (font) {
    case BitmapFont::Small: return GLUT_BITMAP_HELVETICA_12;
    case BitmapFont::Large: return GLUT_BITMAP_HELVETICA_18;
    case BitmapFont::Title: return GLUT_BITMAP_TIMES_ROMAN_24;
  }
  // Reached only by a value outside the enum.
  return GLUT_BITMAP_HELVETICA_18;
}
