#pragma once
// The bitmap fonts the screens draw in, and their metrics, known without a window so that a
// layout can be computed (and tested) apart from drawing.
#include <string>

enum class BitmapFont {
  Small,  // GLUT_BITMAP_HELVETICA_12: where the game's font does not fit
  Large,  // GLUT_BITMAP_HELVETICA_18: the game's font
  Title,  // GLUT_BITMAP_TIMES_ROMAN_24: a screen's heading
};

// Pixels the text advances when drawn; a character outside printable ASCII advances none.
int FontTextWidth(BitmapFont font, const std::string& text);
// One character's advance; none outside printable ASCII.
int FontCharWidth(BitmapFont font, unsigned char c);
// Pixels from the lowest descender to the highest ascender, as GLUT gives it.
int FontHeight(BitmapFont font);
// Pixels a descender reaches below the baseline: a line is drawn this far above its box's bottom.
int FontDescent(BitmapFont font);
// The GLUT font handle to draw with.
void* GlutFont(BitmapFont font);
