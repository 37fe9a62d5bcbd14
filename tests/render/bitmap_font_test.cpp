// The fonts' metrics known without a window are GLUT's own.
#include "render/bitmap_font.h"

#include <gtest/gtest.h>

#include "tests/render/gl_context.h"

namespace {

// Compares height and text width with GLUT's for three fonts, taking the characters 32 to 126 one
// at a time as strings of length one, then checks that a tab and code 127 add no width.
TEST(BitmapFontMetrics, MatchGlut) {
  REQUIRE_GL();
  for (BitmapFont font : {BitmapFont::Small, BitmapFont::Large, BitmapFont::Title}) {
    SCOPED_TRACE(int(font));
    EXPECT_EQ(FontHeight(font), glutBitmapHeight(GlutFont(font)));
    for (int c = 32; c < 127; ++c) {
      const std::string text(1, char(c));
      EXPECT_EQ(FontTextWidth(font, text),
                glutBitmapLength(GlutFont(font), reinterpret_cast<const unsigned char*>(text.c_str())))
          << "character " << c;
    }
    EXPECT_EQ(FontTextWidth(font, "Anna\t\x7f"), FontTextWidth(font, "Anna"));
  }
}

}  // namespace
