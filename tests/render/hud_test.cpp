// HUD, screens and texture uploads drawn into a real GL context and read back.
#include "render/hud.h"

#include <GL/glext.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "render/menu_layout.h"
#include "render/menu_lines.h"
#include "tests/render/gl_context.h"
#include "tests/render/tiff_fixture.h"
#include "tests/temp_folder.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// The drawing tests here render the HUD and its screens into the back buffer of a hidden GLUT
// window and judge the result by counting pixels near a colour inside a rectangle. Rectangles are
// in window pixels with y counted up from the bottom, as glReadPixels takes them. Helpers fill
// textures by hand so that drawing needs no image files, while the loading tests write small TIFFs
// into a temporary folder and make it the working directory, since the HUD opens its textures by
// relative path. Pixels stay in the buffer between draws, so a test that must not see an earlier
// picture clears it first.
struct Rgb {
  int r, g, b;
};

// Number of pixels in [x0, x1) x [y0, y1) (window coordinates, bottom up) close to the colour.
int CountColour(int x0, int y0, int x1, int y1, Rgb colour) {
  std::vector<uint8_t> rgb(size_t(x1 - x0) * (y1 - y0) * 3);
  // Rows must be packed without padding. With GL's default alignment of 4, a row of 30 pixels
  // would take 92 bytes instead of 90, and the read would run past the vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  int count = 0;
  for (size_t i = 0; i < rgb.size(); i += 3) {
    // Each channel may be off by up to 29, which leaves room for blending and rounding: an
    // expected 153 accepts 124 to 182. The bytes become int before the subtraction, so a
    // difference can be negative.
    if (std::abs(rgb[i] - colour.r) < 30 && std::abs(rgb[i + 1] - colour.g) < 30 && std::abs(rgb[i + 2] - colour.b) < 30) {
      ++count;
    }
  }
  return count;
}

// Depth is cleared with the colour, so depth values from one drawing cannot hide the next.
void ClearBlack() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// A uniform RGBA image of the given size, uploaded the way the HUD does.
void MakeTexture(Texture& texture, int width, int height, const uint8_t rgba[4]) {
  // Frees the image an earlier call left, so a test can replace it. Deleting null does nothing,
  // but anything else held here must come from new[].
  delete[] texture.pixels;
  texture.width = width;
  texture.height = height;
  texture.pixels = new uint8_t[size_t(width) * height * 4];
  for (int i = 0; i < width * height; ++i) std::memcpy(texture.pixels + 4 * i, rgba, 4);
  // The pixels are still there after this upload. Callers rely on that when they edit them and
  // upload again.
  texture.Upload(false);
}

// A HUD sheet that is transparent except for an opaque white crosshair region.
void MakeCrosshairSheet(Texture& texture) {
  const uint8_t clear[4] = {0, 0, 0, 0};
  // Transparent first, so whatever is drawn from the rest of the sheet adds no colour to the
  // counts.
  MakeTexture(texture, 512, 512, clear);
  // 45 columns by 43 rows, at the right end of the first rows in memory. A texel starts at byte 4
  // * (row * 512 + column), so the 512 must match the width given above.
  for (int row = 0; row < 43; ++row) {
    for (int column = 467; column < 512; ++column) std::memset(texture.pixels + 4 * (row * 512 + column), 255, 4);
  }
  // GL took its copy at the first upload, so the white texels reach it only through a second one.
  texture.Upload(false);
}

TEST(TextureUpload, WithoutMipmapsPassesTheImageUnchanged) {
  REQUIRE_GL();
  Texture texture;
  const uint8_t colour[4] = {10, 20, 30, 40};
  MakeTexture(texture, 3, 2, colour);
  // One byte is made different, so the image is no longer uniform and a flipped or shifted copy
  // would fail the comparison below.
  texture.pixels[0] = 200;
  ASSERT_TRUE(texture.Upload(false));
  // The queries below act on the bound texture, so they depend on Upload leaving its own texture
  // bound.
  GLint bound = 0, width = 0, minFilter = 0, magFilter = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(GLuint(bound), texture.textureId);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, 3);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
  EXPECT_EQ(minFilter, GL_LINEAR);
  EXPECT_EQ(magFilter, GL_LINEAR);
  std::vector<uint8_t> back(3 * 2 * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
  EXPECT_EQ(0, std::memcmp(back.data(), texture.pixels, back.size()));
}

TEST(TextureUpload, MipmapsOfAnOddSizeAndANewNameEachTime) {
  REQUIRE_GL();
  Texture texture;
  const uint8_t colour[4] = {255, 0, 0, 255};
  // Neither side is a power of two, which the mipmap levels have to cope with.
  MakeTexture(texture, 3, 5, colour);
  const GLuint first = texture.textureId;
  ASSERT_TRUE(texture.Upload(true));
  EXPECT_NE(texture.textureId, first);
  // A new upload does not delete the earlier name, so code that still holds it can go on binding
  // it.
  EXPECT_TRUE(glIsTexture(first));
  GLint bound = 0, minFilter = 0, width = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(GLuint(bound), texture.textureId);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
  // A level that was never defined reports width 0, so a positive width shows that level 1 exists.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &width);
  EXPECT_GT(width, 0) << "no mipmap level 1";
}

TEST(TextureAnisotropy, MaximumExceptOnSoftwareRenderers) {
  struct Case {
    const char* renderer;
    float maximum;
    float expected;
  };
  // The first name contains LLVM and still gets its full 16, so that word alone must not mark a
  // software renderer. A null name is treated like hardware.
  const Case cases[] = {
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", 16, 16},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 8, 8},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", 16, 0},
      {"softpipe", 16, 0},
      {nullptr, 16, 16},
      {"AMD Radeon RX 6600", 0, 0},  // no anisotropic filtering at all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Texture::AnisotropyFor(c.renderer, c.maximum), c.expected)
        << (c.renderer ? c.renderer : "(no renderer)") << ", maximum " << c.maximum;
  }
}

TEST(TextureUpload, AnisotropySetAsTheRendererAffords) {
  REQUIRE_GL();
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // glGetString can return null, which strstr must not be given, so that is tested first.
  if (extensions == nullptr || std::strstr(extensions, "GL_EXT_texture_filter_anisotropic") == nullptr) {
    GTEST_SKIP() << "no anisotropic filtering here";
  }
  Texture texture;
  const uint8_t colour[4] = {1, 2, 3, 4};
  MakeTexture(texture, 4, 4, colour);
  // Takes no texture, so it acts on the bound one, which MakeTexture has just left as this one.
  Texture::SetMaxAnisotropy();
  GLfloat maximum = 0, set = 0;
  glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &set);
  EXPECT_GT(maximum, 1.0f);
  // With a maximum of 16 this is 16 on hardware and 0 on a software renderer. In the second case
  // the texture has to stay at 1.
  const float affordable =
      Texture::AnisotropyFor(reinterpret_cast<const char*>(glGetString(GL_RENDERER)), maximum);
  EXPECT_EQ(set, affordable >= 1.0f ? affordable : 1.0f);  // 1 is GL's default: none
}

// Gives each test a fresh Hud with a hand-made sheet and a black buffer. A skip in SetUp keeps the
// test body from running, so the bodies can take the context for granted.
class HudDraw : public testing::Test {
 protected:
  void SetUp() override {
    if (!EnsureGlContext()) GTEST_SKIP() << "no X display (DISPLAY unset)";
    MakeCrosshairSheet(hud.hudTexture);
    ClearBlack();
  }
  // Built before SetUp runs, so perhaps before there is a GL context: constructing a Hud must not
  // need one.
  Hud hud;
};

TEST_F(HudDraw, HealthBarRunsFrom15To323AtFullHealth) {
  // The right edge is linear in health, 3.08 pixels a point: 50 gives 15 + 154 = 169.
  EXPECT_FLOAT_EQ(HealthBarRight(0), 15);
  EXPECT_FLOAT_EQ(HealthBarRight(100), 323);
  EXPECT_FLOAT_EQ(HealthBarRight(50), 169);
  hud.displayedHealth = 100;
  hud.Draw(800, 600);
  const Rgb barRed = {153, 0, 0};  // red at alpha 0.6 over black
  // The exact count means a solid bar: 308 columns from 15 to 322 and 23 rows from 13 to 35, with
  // no gap.
  EXPECT_EQ(CountColour(15, 13, 323, 36, barRed), 308 * 23);
  EXPECT_EQ(CountColour(323, 13, 340, 36, barRed), 0) << "bar runs past 323";
  EXPECT_EQ(CountColour(0, 13, 15, 36, barRed), 0) << "bar starts left of 15";

  ClearBlack();
  // The buffer was cleared above. Otherwise the full bar would still be there to count.
  hud.displayedHealth = 0;
  hud.Draw(800, 600);
  EXPECT_EQ(CountColour(0, 0, 400, 50, barRed), 0) << "bar drawn at health 0";
}

TEST_F(HudDraw, NumbersAreGreenAtTheirPlaces) {
  hud.displayedHealth = 100;
  hud.displayedAmmo = 50;
  hud.Draw(800, 600);
  const Rgb green = {0, 255, 0};
  // Digits fill only part of their box, so their ink has just a lower bound, while the space left
  // of each number must be exactly empty.
  EXPECT_GT(CountColour(40, 54, 80, 72, green), 20) << "health number";
  EXPECT_GT(CountColour(546, 16, 570, 34, green), 20) << "ammunition number";
  EXPECT_EQ(CountColour(500, 0, 546, 50, green), 0) << "ammunition starts left of 546";
  EXPECT_EQ(CountColour(0, 0, 40, 100, green), 0) << "health number starts left of 40";
}

// The crosshair follows the size passed in, centre rounded down.
TEST_F(HudDraw, CrosshairStaysCentredAfterAResize) {
  const struct {
    int w, h;
  } sizes[] = {{800, 600}, {641, 479}, {300, 201}};
  const Rgb white = {255, 255, 255};
  for (const auto& size : sizes) {
    ClearBlack();
    hud.Draw(size.w, size.h);
    // Integer division rounds down, so 641 x 479 has its centre at (320, 239).
    const int cx = size.w / 2, cy = size.h / 2;
    // The inner 30 x 30 must be solid white, and the strips from 24 pixels outwards on the left
    // and right must have none. The crosshair's side edges therefore lie between 15 and 24 pixels
    // from the centre.
    EXPECT_EQ(CountColour(cx - 15, cy - 15, cx + 15, cy + 15, white), 30 * 30) << size.w << "x" << size.h;
    EXPECT_EQ(CountColour(cx - 40, cy - 40, cx - 24, cy + 40, white), 0) << size.w << "x" << size.h;
    EXPECT_EQ(CountColour(cx + 24, cy - 40, cx + 40, cy + 40, white), 0) << size.w << "x" << size.h;
  }
}

TEST_F(HudDraw, MenuFillsTheWindowAndSpinsTwoDegreesPerFrame) {
  const uint8_t blue[4] = {0, 0, 200, 255};
  MakeTexture(hud.menuTexture, 8, 8, blue);
  hud.spinAngle = 10;
  hud.DrawMenu(800, 600, 0);
  hud.DrawMenu(800, 600, 1);
  // The angle advances inside DrawMenu, so it follows the number of draws: 10 + 2 + 2 = 14.
  EXPECT_FLOAT_EQ(hud.spinAngle, 14);
  const Rgb screen = {0, 0, 200};
  // Two opposite corners show that the 8 x 8 picture is stretched over the whole window.
  EXPECT_EQ(CountColour(0, 0, 10, 10, screen), 100);
  EXPECT_EQ(CountColour(790, 590, 800, 600, screen), 100);
}

// The network session's line sits under the arena line; an empty one draws nothing.
TEST_F(HudDraw, MenuDrawsTheLobbyLineWhenThereIsOne) {
  const uint8_t black[4] = {0, 0, 0, 255};
  MakeTexture(hud.menuTexture, 8, 8, black);
  const Rgb lobby = {153, 230, 255};
  // The box is asked of the layout, not written down, so the test follows a change of layout. It
  // is measured with the text and used for the empty line too, which has no text to measure.
  const ScreenRect box = LayOutMenuLines(800, 600, "", "Waiting for a player to join", false).lobby.box;
  for (const char* line : {"", "Waiting for a player to join"}) {
    SCOPED_TRACE(line);
    ClearBlack();
    hud.DrawMenu(800, 600, 0, nullptr, line);
    // Compares two truths: more than 50 pixels of the lobby colour exactly when the line has text.
    EXPECT_EQ(CountColour(box.x, box.y, box.x + box.w, box.y + box.h, lobby) > 50, line[0] != '\0');
  }
}

// A banner is one line centred across the window at the height given.
TEST_F(HudDraw, BannerIsCentred) {
  ClearBlack();
  hud.DrawBanner(800, 600, 300, "waiting for the other player");
  const Rgb yellow = {255, 230, 77};
  const int left = CountColour(0, 296, 400, 316, yellow), right = CountColour(400, 296, 800, 316, yellow);
  EXPECT_GT(left, 50);
  // The letters differ on each side, so the halves agree only roughly: counts of 200 and 240 may
  // differ by up to 110.
  EXPECT_NEAR(left, right, (left + right) / 4);
  // Leaves rows 290 to 319 for the text, a little more than the band counted above.
  EXPECT_EQ(CountColour(0, 0, 800, 290, yellow) + CountColour(0, 320, 800, 600, yellow), 0);
}

// A network line too long for the window in the game's font is drawn whole in a smaller one, clear
// of the window's edges; a short one keeps the game's font (its capitals 13 rows tall).
TEST_F(HudDraw, LongLinesShrinkToStayInsideTheWindow) {
  const uint8_t black[4] = {0, 0, 0, 255};
  MakeTexture(hud.menuTexture, 8, 8, black);
  const std::string longLine =
      "Out of step with Fifteen_Letters: the match stopped (see desync-4294967295-4294967295-guest.txt)";
  const Rgb lobby = {153, 230, 255}, banner = {255, 230, 77};
  // The box begins below the baseline by the font's descent, so adding that gives the row the
  // letters stand on. The long lobby line is looked for around this same row.
  const int lobbyBaseline = LayOutMenuLines(800, 600, "", "Anna joined", false).lobby.box.y + FontDescent(BitmapFont::Large);
  struct Case {
    const char* what;
    const char* text;
    bool menu;
    int minRows, maxRows;  // rows the line's pixels take
  } cases[] = {
      {"short lobby line", "Anna joined", true, 13, 18},
      {"long lobby line", longLine.c_str(), true, 6, 12},
      {"short banner", "Anna dropped out: playing on alone", false, 13, 18},
      {"long banner", longLine.c_str(), false, 6, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearBlack();
    const Rgb colour = c.menu ? lobby : banner;
    const int baseline = c.menu ? lobbyBaseline : 300;
    if (c.menu) {
      hud.DrawMenu(800, 600, 0, nullptr, c.text);
    } else {
      hud.DrawBanner(800, 600, float(baseline), c.text);
    }
    int rows = 0;
    // Counts rows holding at least one pixel of the colour, which measures the height of the text.
    // The 26 rows looked at run from 6 below the baseline to 19 above it, leaving room for
    // descenders.
    for (int y = baseline - 6; y < baseline + 20; ++y) rows += CountColour(0, y, 800, y + 1, colour) > 0 ? 1 : 0;
    EXPECT_GE(rows, c.minRows);
    EXPECT_LE(rows, c.maxRows);
    // Guards the row limits: a few stray pixels could reach the least number of rows without any
    // readable text.
    EXPECT_GT(CountColour(0, baseline - 6, 800, baseline + 20, colour), 100);
    EXPECT_EQ(CountColour(790, 0, 800, 600, colour), 0) << "runs to the window's right edge";
    EXPECT_EQ(CountColour(0, 0, 10, 600, colour), 0) << "runs to the window's left edge";
  }
}

TEST(EndScreenText, FormatsKillsAndTwoDecimalSeconds) {
  EndScreenText text = FormatEndScreen(12.5f, 3);
  EXPECT_STREQ(text.kills, "Robots Killed: 3");
  EXPECT_STREQ(text.time, "Time Survived: 12.50 seconds");
  EXPECT_STREQ(text.prompt, "Press Enter to continue");
  // Rounds down to 0.00 and keeps both decimals.
  text = FormatEndScreen(0.004f, 0);
  EXPECT_STREQ(text.time, "Time Survived: 0.00 seconds");
  // The widest values still fit whole.
  text = FormatEndScreen(-3.4e38f, INT_MIN);
  EXPECT_STREQ(text.kills, "Robots Killed: -2147483648");
  // " seconds" has 8 characters, so finding it 8 from the end shows that nothing was cut off, even
  // after a number with 39 digits before its point.
  EXPECT_EQ(std::string(text.time).find(" seconds"), std::strlen(text.time) - 8);
}

TEST_F(HudDraw, EndScreenWritesThreeWhiteLines) {
  const uint8_t navy[4] = {0, 0, 80, 255};
  MakeTexture(hud.endTexture, 8, 8, navy);
  hud.DrawEnd(800, 600, 12.5f, 3);
  const Rgb white = {255, 255, 255};
  // Raster positions (210, 400), (210, 350), (210, 300) of the 1024 x 768 layout, in window pixels.
  const int left = 210 * 800 / 1024;
  for (int layoutY : {400, 350, 300}) {
    // Integer scaling puts the three lines at 312, 273 and 234, and their left edge at 164.
    const int y = layoutY * 600 / 768;
    EXPECT_GT(CountColour(left, y, left + 150, y + 14, white), 50) << "line at " << layoutY;
    EXPECT_EQ(CountColour(0, y, left, y + 14, white), 0) << "line at " << layoutY << " starts too far left";
  }
  EXPECT_EQ(CountColour(0, 0, 800, 200, white), 0);
  EXPECT_EQ(CountColour(0, 0, 10, 10, {0, 0, 80}), 100) << "background not stretched over the window";
}

class HudLoad : public testing::Test {
 protected:
  void SetUp() override {
    if (!EnsureGlContext()) GTEST_SKIP() << "no X display (DISPLAY unset)";
    // A failed ASSERT returns from SetUp at once, leaving `dir` empty and the working directory
    // unchanged.
    ASSERT_FALSE(folder.path.empty());
    dir = folder.path;
    std::filesystem::create_directory(dir + "/textures");
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    // TearDown runs even when SetUp skipped or failed. An empty `dir` then means that `previous`
    // was never set and there is nowhere to go back to.
    if (dir.empty()) return;
    // Must come before `folder` is destroyed and its directory removed, or later tests in this
    // process would run in a directory that is gone.
    std::filesystem::current_path(previous);
  }
  void WriteScreen(const char* name) {
    TiffFixture f;
    f.width = f.height = 4;
    // A failure here returns from this helper alone; the calling test carries on and is marked as
    // failed.
    ASSERT_TRUE(WriteTiff(std::string("textures/") + name, f));
  }

  TempFolder folder{"vexbolt-hud"};  // removed with everything in it when the test ends

  std::string dir;
  std::filesystem::path previous;
};

// The same lines as ever, and three clamped textures: the menu's at once, the HUD sheet's when a
// match starts, the end screen's when first drawn; drawing them later does no more.
TEST_F(HudLoad, LoadsThreeClampedTexturesTheMenusAtOnce) {
  WriteScreen("512ui.tif");
  WriteScreen("splashscreen.tif");
  WriteScreen("endscreen.tif");
  std::string expectedErr;
  for (const char* name : {"512ui", "splashscreen", "endscreen"}) {
    // The order of the names is the order in which Load reads the files, and 4 x 4 is the size
    // WriteScreen gives them.
    expectedErr += std::string("loading TIFF texture: textures/") + name + ".tif\nTexture map (4 x 4) successfully loaded.\n";
  }
  Hud hud;
  CaptureStdout();
  CaptureStderr();
  EXPECT_TRUE(hud.Load());
  EXPECT_EQ(GetCapturedStderr(), expectedErr);
  // The end screen prints the menu's line as well, which is why it appears twice.
  EXPECT_EQ(GetCapturedStdout(), "Loading HUD Texture...\nLoading Menu Texture...\nLoading Menu Texture...\n");
  EXPECT_NE(hud.menuTexture.textureId, 0u);
  EXPECT_EQ(hud.hudTexture.textureId, 0u) << "the menu does not show the HUD sheet";
  EXPECT_EQ(hud.endTexture.textureId, 0u) << "the menu does not show the end screen";
  // The width is known as soon as Load returns, although the picture has no GL name until it is
  // first drawn.
  EXPECT_EQ(hud.endTexture.width, 4);

  CaptureStderr();
  // Uploads the sheet ahead of the first Draw. The name is kept to show below that drawing does
  // not upload it again.
  hud.ReadyForMatch();
  const GLuint sheet = hud.hudTexture.textureId;
  EXPECT_NE(sheet, 0u);
  EXPECT_EQ(hud.endTexture.textureId, 0u) << "a match does not show the end screen until it ends";
  hud.Draw(800, 600);
  hud.DrawEnd(800, 600, 1.5f, 2);
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(hud.hudTexture.textureId, sheet);
  for (const Texture* texture : {&hud.hudTexture, &hud.menuTexture, &hud.endTexture}) {
    ASSERT_NE(texture->textureId, 0u);
    glBindTexture(GL_TEXTURE_2D, texture->textureId);
    GLint wrapS = 0, wrapT = 0, width = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(wrapS, GL_CLAMP);
    EXPECT_EQ(wrapT, GL_CLAMP);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(texture->pixels, nullptr);  // GL holds the image; no second copy stays behind
  }
  EXPECT_NE(hud.hudTexture.textureId, hud.menuTexture.textureId);
}

// An end screen that no longer decodes when first drawn (it changed after start-up) says so once
// and leaves the screen without its picture; the text is still drawn.
TEST_F(HudLoad, EndScreenThatFailsWhenFirstDrawnSaysSoOnce) {
  WriteScreen("512ui.tif");
  WriteScreen("splashscreen.tif");
  WriteScreen("endscreen.tif");
  Hud hud;
  CaptureStdout();
  CaptureStderr();
  EXPECT_TRUE(hud.Load());
  // Each stream can have only one capture at a time, so these end before the next begins. The text
  // of a good load is not of interest here.
  GetCapturedStderr();
  GetCapturedStdout();
  // Overwritten only after Load has succeeded, so the failure can come only from reading the file
  // again at the first DrawEnd.
  FILE* f = std::fopen("textures/endscreen.tif", "w");
  std::fputs("no longer an image\n", f);
  std::fclose(f);
  CaptureStderr();
  hud.DrawEnd(800, 600, 1.5f, 2);
  const std::string err = GetCapturedStderr();
  EXPECT_NE(err.find("ERROR - unable to load texture.\n"), std::string::npos) << err;
  // The texture has a name in spite of the failure, and the second DrawEnd below reports nothing
  // more.
  EXPECT_NE(hud.endTexture.textureId, 0u);
  // This area takes in the first text line, whose baseline is at row 312.
  EXPECT_GT(CountColour(150, 280, 350, 340, {255, 255, 255}), 50) << "no text";
  CaptureStderr();
  hud.DrawEnd(800, 600, 1.5f, 2);
  EXPECT_EQ(GetCapturedStderr(), "");
}

// A missing screen fails the load after naming the file (the game then ends with status 1); later
// ones are not tried.
TEST_F(HudLoad, MissingScreenFailsTheLoad) {
  WriteScreen("512ui.tif");
  WriteScreen("endscreen.tif");
  Hud hud;
  CaptureStdout();
  CaptureStderr();
  EXPECT_FALSE(hud.Load());
  const std::string err = GetCapturedStderr();
  EXPECT_EQ(GetCapturedStdout(), "Loading HUD Texture...\nLoading Menu Texture...\n");
  EXPECT_NE(err.find("Error opening: textures/splashscreen.tif\n"), std::string::npos) << err;
  const std::string last = "Hud: cannot load textures/splashscreen.tif\n";
  // Sizes are unsigned, so a shorter `err` would make the subtraction below wrap round.
  ASSERT_GE(err.size(), last.size());
  // Only the end of the output is compared, so other text may stand between the two messages.
  EXPECT_EQ(err.substr(err.size() - last.size()), last) << err;
  EXPECT_EQ(err.find("endscreen"), std::string::npos) << err;
  EXPECT_EQ(hud.endTexture.textureId, 0u);
}

}  // namespace

// A list screen: the backdrop over the whole window, the lines in their styles' colours where
// the layout puts them and nowhere else, the chosen row's plate highlighted.
TEST_F(HudDraw, ListScreenDrawsItsLinesWhereTheLayoutPutsThem) {
  glClearColor(1, 1, 1, 1);  // white, far from the backdrop, which must cover it
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Five lines, each in a different style. The last is far too wide for 800 pixels, so it has to
  // wrap.
  const std::vector<ScreenLine> lines = {{"Play together", ScreenLineStyle::Title},
                                         {"Host a game", ScreenLineStyle::Chosen},
                                         {"Join by address...", ScreenLineStyle::Entry},
                                         {"No answer from 127.0.0.1:30001", ScreenLineStyle::Warning},
                                         {std::string(300, 'W'), ScreenLineStyle::Note}};
  hud.DrawList(800, 600, lines);
  // Given the same size and lines as DrawList, so these are the rectangles the drawing is expected
  // to use.
  const ScreenLayout layout = LayOutScreen(800, 600, lines);
  ASSERT_EQ(layout.placed.size(), lines.size());
  EXPECT_EQ(CountColour(0, 0, 800, 600, Rgb{255, 255, 255}), 0) << "the backdrop leaves the white";
  const Rgb title = {255, 176, 33}, chosenFill = {51, 33, 13}, warning = {255, 115, 102}, note = {158, 219, 255};
  const auto count = [&](const ScreenRect& r, Rgb colour) {
    return CountColour(r.x, r.y, r.x + r.w, r.y + r.h, colour);
  };
  const ScreenRect window{0, 0, 800, 600};
  EXPECT_GT(count(layout.placed[0].box, title), 50);
  // Asks for the equal of more than ten full rows of the plate, since the letters on it cover some
  // of the fill.
  EXPECT_GT(count(layout.placed[1].box, chosenFill), layout.placed[1].box.w * 10) << "the chosen plate";
  EXPECT_EQ(count(layout.placed[2].box, chosenFill), 0) << "another row highlighted";
  EXPECT_GT(count(layout.placed[3].box, warning), 50);
  // Equal counts over the window and over the box mean that no pixel of this colour lies outside
  // the box.
  EXPECT_EQ(count(window, warning), count(layout.placed[3].box, warning)) << "red outside the warning";
  EXPECT_GT(count(layout.placed[4].box, note), 500) << "the long note, wrapped";
  EXPECT_EQ(count(window, note), count(layout.placed[4].box, note)) << "the note outside its box";
}

// The layout measures text with a table of the font's widths: it must be the font's.
TEST_F(HudDraw, LayoutWidthsAreTheFontsWidths) {
  for (int c = 32; c <= 126; ++c) {
    // Taken one character at a time, so a wrong table entry is reported by its letter.
    EXPECT_EQ(ScreenTextWidth(std::string(1, char(c))), glutBitmapWidth(GLUT_BITMAP_HELVETICA_18, c)) << char(c);
  }
}

TEST_F(HudDraw, PointerTipIsAtThePoint) {
  ClearBlack();
  hud.DrawPointer(800, 600, 300, 200);
  const Rgb white = {255, 255, 255};
  // With y counted upwards, the arrow hangs down and to the right from its tip at (300, 200).
  EXPECT_GT(CountColour(300, 190, 306, 198, white), 20) << "the arrow under its tip";
  // Nothing may be white left of column 290 or from row 201 up, just above the tip.
  EXPECT_EQ(CountColour(0, 0, 290, 600, white) + CountColour(0, 201, 800, 600, white), 0) << "white away from the tip";
}

// The main menu's entries are hit on their plates of the picture, stretched with the window.
TEST(MenuEntries, FoundOnTheirPlatesAtAnySize) {
  const struct { int w, h; } windows[] = {{800, 600}, {640, 480}, {2560, 1440}};
  for (const auto& window : windows) {
    // Takes a point of the 1024 x 768 picture and scales it to window pixels, dropping fractions,
    // so the same points serve for every size.
    const auto at = [&](float lx, float ly) {
      return MenuEntryAt(window.w, window.h, int(lx * float(window.w) / 1024), int(ly * float(window.h) / 768));
    };
    SCOPED_TRACE(std::to_string(window.w) + "x" + std::to_string(window.h));
    EXPECT_EQ(at(300, kMenuEntryY[0]), 0) << "Start";
    EXPECT_EQ(at(80, kMenuEntryY[1]), 1) << "Play together";
    EXPECT_EQ(at(300, kMenuEntryY[2]), 2) << "Options";
    EXPECT_EQ(at(300, kMenuEntryY[3]), 3) << "Play with bots";
    EXPECT_EQ(at(590, kMenuEntryY[4] - 20), 4) << "Quit";
    EXPECT_EQ(at(300, (kMenuEntryY[0] + kMenuEntryY[1]) / 2), -1) << "between two plates";
    EXPECT_EQ(at(300, 150), -1) << "under the last, where the arena's name goes";
    EXPECT_EQ(at(700, kMenuEntryY[0]), -1) << "right of the plates";
    EXPECT_EQ(at(300, 500), -1) << "the title";
  }
  // A window without size has no entry to hit, and scaling a point back from it would divide by
  // zero.
  EXPECT_EQ(MenuEntryAt(0, 0, 10, 10), -1);
}
