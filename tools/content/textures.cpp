// The screen pictures, the HUD sheet, the fireball and crate images and the material textures.
// All images are drawn with the origin at the bottom left, as the game's GL quads address them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "render/menu_layout.h"
#include "render/menu_lines.h"
#include "tools/content/canvas.h"
#include "tools/content/content.h"

namespace {

// ---- Parameters ---------------------------------------------------------------------------------

// HUD sheet: regions in texels from the bottom left, and where the game draws over them.
struct HudParams {
  int size = 512;
  Rgba panel = Hex(0x0d1620, 0.74f);
  Rgba edge = Hex(0x45c8ff, 0.85f);
  Rgba label = Hex(0x9fdcff, 0.95f);
  // Health panel 0..350 x 0..84; the bar is drawn at 15..323 x 13..36, the number at (40, 54).
  float healthW = 350, healthH = 84;
  // The bar spans 308 x 23 texels. HealthPanel pads it by 4 texels on each side for the trough and
  // divides its width by ten for the marks, so a change here moves both.
  float barX0 = 15, barY0 = 13, barX1 = 323, barY1 = 36;
  // Crosshair 467..512 x 0..43, centred on the window centre.
  float crossCx = 489.5f, crossCy = 21.5f;
  // Weapon panel 0..287 x 86..273; the ammunition number at local (33, 16), the model at (200, 87).
  float weaponY0 = 86, weaponW = 287, weaponH = 187;
  // These offsets count from the weapon panel's own corner. WeaponPanel adds weaponY0 to the y
  // values, so the model's centre lands at 86 + 87 = 173 on the sheet.
  float ammoX = 33, ammoY = 16, modelX = 200, modelY = 87, modelRadius = 72;
};
// The const object needs no initialiser because every member has a default. A new member without
// one would stop this line from compiling.
const HudParams kHud;

// Menu and end screens: laid out on 1024 x 768 and stored at 1024 x 512, the power-of-two size
// nearest the 800 x 600 window they fill (a square of 1024 would hold 2.2 times the window's
// pixels, 4 MB of texture each).
struct ScreenParams {
  // Layout and window share the ratio 4:3, so squeezing 768 rows into 512 is undone when the
  // picture fills the window. All drawing coordinates are in layout units, never in stored ones.
  int layoutW = 1024, layoutH = 768, storedW = 1024, storedH = 512;
  const char* title = "VEXBOLT";
  const char* tagline = "HOVER. THROW. SURVIVE.";
  float entryX = 168;
  const char* hint = "Up / Down to choose    Enter to confirm";
  const char* controls = "W A S D move   mouse aims   left click throws   right click or 1 / 2 picks the bomb";
  // End screen: three white lines at x 210, y 300..400.
  float textX = 210, textY0 = 300, textY1 = 400;
};
const ScreenParams kScreen;

struct TileTexture {
  const char* file;
  int size;
};
// Material textures named by the models (at most 19 characters each).
const TileTexture kFloor{texfile::kFloor, 256};
const TileTexture kWall{texfile::kWall, 256};
const TileTexture kTrim{texfile::kTrim, 256};
const TileTexture kConcrete{texfile::kConcrete, 256};
const TileTexture kPlate{texfile::kPlate, 256};
const TileTexture kCeiling{texfile::kCeiling, 256};
const TileTexture kDynamite{texfile::kDynamite, 256};
const TileTexture kRobot{texfile::kRobot, 128};

// Base of all the noise. Callers add their own offset, such as +60 for the floor tiles and +70 for
// the wall, so that patterns differ from each other yet come out the same on each run. Changing it
// changes every image that uses noise.
const uint32_t kSeed = 0x5eed1234U;

// ---- Helpers ------------------------------------------------------------------------------------

bool Save(const Canvas& c, const std::string& dir, const std::string& name, bool alpha) {
  // The name is appended as it stands, so it must carry its extension. A failure is reported here
  // and handed back, which lets the callers go on to the next image.
  bool ok = c.WriteTiff(dir + "/textures/" + name, alpha);
  if (!ok) std::fprintf(stderr, "content: failed to write textures/%s\n", name.c_str());
  return ok;
}

// Only the colour channels are scaled; alpha passes through, so a translucent colour stays as
// translucent as it was. Factors above 1 brighten, and nothing here clamps the result.
Rgba Shade(const Rgba& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Only x is centred: the text starts half its measured width to the left of cx, while y is handed
// on unchanged. The shadow is not counted in the width.
void CentredText(Lettering& font, Canvas& c, float cx, float y, const std::string& text, int px, const Rgba& col,
                 float shadow) {
  font.DrawShadowed(c, cx - font.Measure(text, px) * 0.5f, y, text, px, col, shadow);
}

// ---- HUD sheet ----------------------------------------------------------------------------------

void HealthPanel(Canvas& c, Lettering& font) {
  const HudParams& p = kHud;
  c.FillRoundRect(0, 0, p.healthW, p.healthH, 16, p.panel, 4);
  c.StrokeRoundRect(0, 0, p.healthW, p.healthH, 16, 2, p.edge, 4);
  // Trough under the game's red bar, with tenths marked.
  c.FillRoundRect(p.barX0 - 4, p.barY0 - 4, p.barX1 + 4, p.barY1 + 4, 5, Hex(0x000000, 0.62f));
  c.StrokeRoundRect(p.barX0 - 4, p.barY0 - 4, p.barX1 + 4, p.barY1 + 4, 5, 2, Hex(0x8aa0b0, 0.9f));
  for (int k = 1; k < 10; ++k) {
    // Mark k stands at 15 + 308 * k / 10, so the middle one is at x 169. It is 8 texels tall where
    // the others are 4, which makes the half point easy to find.
    float x = p.barX0 + (p.barX1 - p.barX0) * k / 10.0f;
    c.Line(x, p.barY0 + 1, x, p.barY0 + (k == 5 ? 9 : 5), 1, Hex(0xffffff, 0.35f));
  }
  // Red cross beside the number.
  float cx = 24, cy = 61;
  // Both pale bars come before either red one. They are 1.5 texels larger on each side and so
  // leave an outline; drawn in pairs instead, the second pale bar would cut across the first red
  // one.
  c.FillRoundRect(cx - 10, cy - 4, cx + 10, cy + 4, 1.5f, Hex(0xffffff, 0.9f));
  c.FillRoundRect(cx - 4, cy - 10, cx + 4, cy + 10, 1.5f, Hex(0xffffff, 0.9f));
  c.FillRect(cx - 8.5f, cy - 2.5f, cx + 8.5f, cy + 2.5f, Hex(0xe02828));
  c.FillRect(cx - 2.5f, cy - 8.5f, cx + 2.5f, cy + 8.5f, Hex(0xe02828));
  font.Draw(c, 96, 55, "HEALTH", 15, p.label);
  c.Line(170, 61, 334, 61, 1.5f, Hex(0x45c8ff, 0.45f));
  c.Line(170, 66, 300, 66, 1.0f, Hex(0x45c8ff, 0.25f));
}

void Crosshair(Canvas& c) {
  const HudParams& p = kHud;
  float x = p.crossCx, y = p.crossCy;
  Rgba dark = Hex(0x000000, 0.55f), light = Hex(0xf0fff0, 0.95f);
  // Each shape is laid down dark and wide first, then light and narrow, so the crosshair keeps a
  // dark rim and stays readable on bright scenery.
  c.Ring(x, y, 8.5f, 4.0f, dark);
  c.Ring(x, y, 8.5f, 1.8f, light);
  const float dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (const auto& d : dirs) {
    // The arms run from 12 to 19 texels off the centre, which spans x 470.5..508.5 and y
    // 2.5..40.5. With their width they still fit the 467..512 x 0..43 region; longer arms would be
    // cut off when the game draws it.
    c.Line(x + d[0] * 12, y + d[1] * 12, x + d[0] * 19, y + d[1] * 19, 4.0f, dark);
    c.Line(x + d[0] * 12, y + d[1] * 12, x + d[0] * 19, y + d[1] * 19, 2.0f, light);
  }
  c.FillCircle(x, y, 2.2f, dark);
  c.FillCircle(x, y, 1.3f, Hex(0xff5030));
}

void WeaponPanel(Canvas& c, Lettering& font) {
  const HudParams& p = kHud;
  float y0 = p.weaponY0, w = p.weaponW, h = p.weaponH;
  c.FillRoundRect(0, y0, w, y0 + h, 18, p.panel, 8);
  c.StrokeRoundRect(0, y0, w, y0 + h, 18, 2, p.edge, 8);
  // The round display behind the spinning weapon.
  float mx = p.modelX, my = y0 + p.modelY, r = p.modelRadius;
  // With centre (200, 173) and radius 72 the disc covers x 128..272 and y 101..245, inside the 287
  // wide panel and clear of the ammunition box, which ends at x 113.
  c.FillCircle(mx, my, r, Hex(0x02060a, 0.6f));
  c.Ring(mx, my, r, 2.0f, p.edge);
  c.Ring(mx, my, r - 12, 1.0f, Hex(0x45c8ff, 0.3f));
  for (int k = 0; k < 24; ++k) {
    // There are 24 marks, 15 degrees apart, with a long one at each quarter turn. They start 2
    // texels inside the rim; the long ones end at radius 61, just short of the inner ring at 60.
    float a = float(k) * 6.2831853f / 24.0f, len = k % 6 == 0 ? 9.0f : 4.0f;
    c.Line(mx + std::cos(a) * (r - 2), my + std::sin(a) * (r - 2), mx + std::cos(a) * (r - 2 - len),
           my + std::sin(a) * (r - 2 - len), 1.5f, Hex(0x45c8ff, 0.6f));
  }
  // Ammunition box under the game's number.
  float ax = p.ammoX, ay = y0 + p.ammoY;
  // The number's corner is at (33, 102) on the sheet, so this box covers x 20..113 and y 93..125.
  // The uneven margins leave room for the digits to the right of and above that corner.
  c.FillRoundRect(ax - 13, ay - 9, ax + 80, ay + 23, 5, Hex(0x000000, 0.62f));
  c.StrokeRoundRect(ax - 13, ay - 9, ax + 80, ay + 23, 5, 2, Hex(0x8aa0b0, 0.9f));
  font.Draw(c, ax - 11, ay + 32, "AMMO", 15, p.label);
  font.Draw(c, 18, y0 + 152, "1  PIPE BOMB", 13, Hex(0x9fdcff, 0.8f));
  font.Draw(c, 18, y0 + 132, "2  DYNAMITE", 13, Hex(0x9fdcff, 0.8f));
  c.Line(18, y0 + 122, 112, y0 + 122, 1.0f, Hex(0x45c8ff, 0.35f));
}

// The three parts do not overlap: the health panel ends at y 84, the weapon panel starts at y 86,
// and the crosshair lies right of x 467. Their order is therefore free. Alpha is saved because the
// panels are translucent.
bool HudSheet(const std::string& dir, Lettering& font) {
  Canvas c(kHud.size, kHud.size);
  HealthPanel(c, font);
  Crosshair(c);
  WeaponPanel(c, font);
  return Save(c, dir, "512ui.tif", true);
}

// ---- Menu and end screens -----------------------------------------------------------------------

// Night-blue backdrop with a glowing floor grid running to the horizon.
void Backdrop(Canvas& c, Rgba top, Rgba bottom, Rgba grid, float horizon) {
  // Every pixel is overwritten here, so the backdrop has to be painted before anything else on the
  // canvas.
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      float t = float(y) / c.height;
      float n = Fractal(x / 128.0f, y / 128.0f, 8, 4, kSeed + 7);
      Rgba col = Mix(bottom, top, t);
      c.At(x, y) = Shade(col, 0.8f + 0.4f * n);
    }
  float vx = c.width * 0.5f;
  // The lines fan out from one vanishing point on the horizon and are 140 pixels apart at y -10.
  // Ending below the canvas makes them reach its bottom edge.
  for (int k = -12; k <= 12; ++k) c.Line(vx, horizon, vx + k * 140.0f, -10, 1.5f, grid);
  for (int k = 1; k < 12; ++k) {
    float y = horizon - horizon * (1.0f - std::pow(0.72f, float(k)));
    c.Line(0, y, float(c.width), y, 1.5f, grid);
  }
}

void Glow(Canvas& c, float cx, float cy, float radius, Rgba col, uint32_t seed) {
  // The box around the glow is clipped to the canvas, since a glow may hang over the edge: at
  // centre 770 and radius 330 it would run to x 1100 on a canvas 1024 wide.
  for (int y = std::max(0, int(cy - radius)); y < std::min(c.height, int(cy + radius)); ++y)
    for (int x = std::max(0, int(cx - radius)); x < std::min(c.width, int(cx + radius)); ++x) {
      float dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy) / radius;
      // Besides rounding off the box, this keeps 1 - d positive for the fractional power below,
      // which would give NaN for a negative base.
      if (d >= 1) continue;
      float ang = std::atan2(dy, dx);
      // Sampling the noise by angle and distance instead of x and y stretches it into rays. Adding
      // pi makes the angle start at zero, so the first coordinate runs from 0 to about 25.1, in
      // line with the 25 passed as third argument.
      float rays = Fractal((ang + 3.1415927f) * 4.0f, d * 3.0f, 25, 3, seed);
      // The falloff reaches zero at the rim, so the disc shows no edge; halfway out it is 0.5 to
      // the power 2.2, about 0.22. The ray factor can lift the middle above 1, hence the cap in
      // the blend.
      float k = std::pow(1.0f - d, 2.2f) * (0.55f + 0.9f * rays);
      c.Blend(x, y, col, std::min(1.0f, k));
    }
}

// The y given is the middle of the plate, not a text baseline. The plate's bounds and letter size
// are shared menu constants from the render headers, while the text's x comes from kScreen.
void EntryPlate(Canvas& c, Lettering& font, float y, const char* text) {
  const ScreenParams& s = kScreen;
  const float half = kMenuPlateHalfHeight;
  c.FillRoundRect(kMenuPlateLeft, y - half, kMenuPlateRight, y + half, 18, Hex(0x0a1018, 0.78f));
  c.StrokeRoundRect(kMenuPlateLeft, y - half, kMenuPlateRight, y + half, 18, 3, Hex(0xffa030, 0.9f));
  // The baseline sits 0.36 of the letter size below the middle, which centres capitals by eye.
  font.DrawShadowed(c, s.entryX, y - kMenuEntryLetters * 0.36f, text, int(kMenuEntryLetters), Hex(0xfff2d8), 3);
}

// The title's lettering, centred on cx: a drop shadow `depth` pixels deep, a hot outline half as
// wide that reads against the glow, gold letters with a light sheen.
void TitleText(Canvas& c, Lettering& font, float cx, float y, const char* text, int px, int depth) {
  float x = cx - font.Measure(text, px) * 0.5f;
  // The copies go from the farthest to the nearest, one pixel right and down per step. Being
  // translucent, they add up where they overlap, so the shadow is densest near the letters and
  // thins out at its far end.
  for (int k = depth; k >= 1; --k) font.Draw(c, x + k, y - k, text, px, Hex(0x000000, 0.35f));
  // Integer halving: depth 6 gives radius 3 and 29 outline copies. A depth of 1 would give radius
  // 0, a single copy hidden under the gold letters, so callers should pass at least 2.
  int r = depth / 2;
  for (int ox = -r; ox <= r; ++ox)
    for (int oy = -r; oy <= r; ++oy)
      if (ox * ox + oy * oy <= r * r) font.Draw(c, x + ox, y + oy, text, px, Hex(0x4a0d00, 0.9f));
  font.Draw(c, x, y, text, px, Hex(0xffb020));
  font.Draw(c, x, y + r, text, px, Hex(0xffe890, 0.35f));
}

bool SplashScreen(const std::string& dir, Lettering& font) {
  const ScreenParams& s = kScreen;
  Canvas c(s.layoutW, s.layoutH);
  Backdrop(c, Hex(0x0b1330), Hex(0x1a0c20), Hex(0x34d0ff, 0.22f), 300);
  Glow(c, 770, 330, 330, Hex(0xff7a18), kSeed + 11);
  Glow(c, 770, 330, 140, Hex(0xffe080), kSeed + 12);
  TitleText(c, font, s.layoutW * 0.5f, 540, s.title, 168, 6);
  CentredText(font, c, s.layoutW * 0.5f, 488, s.tagline, 28, Hex(0x9fdcff), 2);
  // The loop counts the positions and uses the same index for the names, so there must be a name
  // for each position.
  for (size_t i = 0; i < std::size(kMenuEntryY); ++i) EntryPlate(c, font, kMenuEntryY[i], kMenuEntryNames[i]);
  CentredText(font, c, s.layoutW * 0.5f, kMenuHintBaseline, s.hint, kMenuHintSize, Hex(0xe8f4ff), 2);
  CentredText(font, c, s.layoutW * 0.5f, 52, s.controls, 18, Hex(0x9fb8cc), 1);
  // The resize comes last, after all the lettering, so that every element is squeezed by the same
  // 2/3 in height and gets its proportions back on screen.
  return Save(c.Resized(s.storedW, s.storedH), dir, "splashscreen.tif", false);
}

bool EndScreen(const std::string& dir, Lettering& font) {
  const ScreenParams& s = kScreen;
  Canvas c(s.layoutW, s.layoutH);
  Backdrop(c, Hex(0x1c0606), Hex(0x080204), Hex(0xff5030, 0.16f), 250);
  Glow(c, 512, 600, 380, Hex(0xff3010, 0.55f), kSeed + 21);
  CentredText(font, c, s.layoutW * 0.5f, 560, "GAME OVER", 120, Hex(0xff5a3a), 5);
  CentredText(font, c, s.layoutW * 0.5f, 510, "The robots got you.", 28, Hex(0xf0d0c0), 2);
  // A dark card behind the game's three white lines (x 210, y 300..400).
  float x0 = s.textX - 40, x1 = s.textX + 560, y0 = s.textY0 - 40, y1 = s.textY1 + 80;
  // The card covers x 170..770 and y 260..480. Its heading sits at y 440 and the rule at 430,
  // above the topmost game line at 400; the space below stays empty because the game writes its
  // lines there.
  c.FillRoundRect(x0, y0, x1, y1, 18, Hex(0x000000, 0.7f));
  c.StrokeRoundRect(x0, y0, x1, y1, 18, 3, Hex(0xff5a3a, 0.8f));
  font.Draw(c, s.textX, s.textY1 + 40, "MATCH REPORT", 24, Hex(0xffa060));
  c.Line(s.textX, s.textY1 + 30, x1 - 30, s.textY1 + 30, 1.5f, Hex(0xff5a3a, 0.6f));
  return Save(c.Resized(s.storedW, s.storedH), dir, "endscreen.tif", false);
}

// ---- Fireball and crate -------------------------------------------------------------------------

Rgba FireRamp(float t) {
  const Rgba stops[] = {Hex(0x300400), Hex(0xa01804), Hex(0xf05008), Hex(0xffa020), Hex(0xffe070), Hex(0xfffbe0)};
  // The clamp stops short of 1 so that the scaled value stays at or below 4.995. Then i is at most
  // 4 and stops[i + 1] is still the last colour; an input of exactly 1 would read past the array.
  // An input of 0.5 becomes 2.5, halfway between the third and fourth colours.
  t = std::min(0.999f, std::max(0.0f, t)) * 5.0f;
  int i = int(t);
  return Mix(stops[i], stops[i + 1], t - i);
}

// Sphere mapping looks up the disc around the centre: hot in the middle, smoky red at the rim.
bool FireTexture(const std::string& dir) {
  const int n = 256;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Pixel centres are mapped to -1..1, so the disc of radius 1 touches the sides of the image.
      // The corners lie outside it, and their distance is capped at 1.2 on the next line.
      float dx = (x + 0.5f) / (n * 0.5f) - 1, dy = (y + 0.5f) / (n * 0.5f) - 1;
      float r = std::min(1.2f, std::sqrt(dx * dx + dy * dy));
      float turb = Fractal(x / 32.0f, y / 32.0f, 8, 5, kSeed + 31);
      // With turb at 0.5 the middle gets 1.05, the hottest colour, and the rim gets 0.2, exactly
      // the second stop of the ramp. The turbulence moves this value either way, which gives the
      // flames ragged borders.
      float t = 1.05f - r * 0.85f + (turb - 0.5f) * 0.9f;
      Rgba col = FireRamp(t);
      // Alpha uses the unclamped t: about 0.48 at the rim for that same turbulence, fully opaque
      // in the middle, and never below 0.45, so no part of the ball vanishes.
      col.a = std::min(1.0f, std::max(0.45f, 0.3f + t * 0.9f));
      c.At(x, y) = col;
    }
  return Save(c, dir, "fire.tif", true);
}

Rgba Wood(float x, float y, float tone, uint32_t seed) {
  // The noise is stretched about 14 times longer in x than in y, so the grain runs along x.
  // Callers that want another direction pass turned coordinates, as the brace and the upright
  // frame sides do.
  float grain = Fractal(x / 96.0f, y / 7.0f, 64, 4, seed);
  // The sine folds the smooth noise into repeated light and dark bands, like growth rings.
  float rings = 0.5f + 0.5f * std::sin(grain * 22.0f);
  Rgba light = Hex(0xb98a52), dark = Hex(0x7a5430);
  Rgba col = Mix(dark, light, 0.35f + 0.45f * rings);
  return Shade(col, tone * (0.85f + 0.3f * Fractal(x / 24.0f, y / 24.0f, 64, 3, seed + 5)));
}

bool CrateTexture(const std::string& dir) {
  const int n = 256, border = 24, brace = 28;
  Canvas c(n, n);
  // Planks across, each with its own tone, and dark gaps between them.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Planks are 52 rows high, so the fifth has only the 48 rows from 208 to 255. The plank
      // number also shifts the grain and changes the seed, so that no plank continues its
      // neighbour's pattern.
      int plank = y / 52;
      float tone = 0.85f + 0.25f * Hash01(uint32_t(plank), 3, kSeed);
      Rgba col = Wood(float(x), float(y) + plank * 37.0f, tone, kSeed + uint32_t(plank));
      if (y % 52 < 2) col = Shade(col, 0.35f);
      c.At(x, y) = col;
    }
  // Diagonal brace, then the frame over it.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // This is the distance at right angles from the line x = y, hence the root of two. The brace
      // is 28 pixels wide across its own direction and runs from the bottom left corner to the top
      // right.
      float d = std::fabs(float(x - y)) / std::sqrt(2.0f);
      if (d < brace * 0.5f) {
        Rgba col = Wood(float(x + y) * 0.7f, float(x - y) * 0.7f + 500, 1.05f, kSeed + 40);
        if (d > brace * 0.5f - 2.5f) col = Shade(col, 0.55f);
        c.At(x, y) = col;
      }
    }
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Distance to the nearest side, 0 on the outermost pixels. The frame is painted over the
      // brace, so it hides the brace's ends in the corners.
      int edge = std::min(std::min(x, y), std::min(n - 1 - x, n - 1 - y));
      if (edge >= border) continue;
      // The nearer pair of sides decides the grain, which makes mitred corners: pixel (5, 10)
      // belongs to the left upright, (10, 5) to the bottom board.
      bool vertical = std::min(x, n - 1 - x) < std::min(y, n - 1 - y);
      Rgba col = vertical ? Wood(float(y), float(x) + 900, 0.92f, kSeed + 50)
                          : Wood(float(x), float(y) + 700, 0.92f, kSeed + 51);
      if (edge < 3) col = Shade(col, 0.45f);
      if (edge > border - 3) col = Shade(col, 0.6f);
      c.At(x, y) = col;
    }
  // Nails at the frame corners.
  const float nails[] = {12, n - 12.0f};
  for (float nx : nails)
    for (float ny : nails) {
      // The nails sit 12 pixels in, the middle of the 24 pixel frame. The small highlight is moved
      // up and left.
      c.FillCircle(nx, ny, 3.2f, Hex(0x2a2622));
      c.FillCircle(nx - 0.8f, ny + 0.8f, 1.2f, Hex(0x8a8680));
    }
  c.FillRect(border + 12, n / 2 - 9.0f, border + 58, n / 2 + 9.0f, Hex(0x1a1410, 0.55f));
  return Save(c, dir, "crate.tif", false);
}

// ---- Material textures --------------------------------------------------------------------------

bool FloorTexture(const std::string& dir) {
  const int n = kFloor.size, tile = n / 2, grout = 3;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      int tx = x / tile, ty = y / tile, lx = x % tile, ly = y % tile;
      float tone = 0.9f + 0.16f * Hash01(uint32_t(tx), uint32_t(ty), kSeed + 60);
      // The image is 256 / 32 = 8 noise units wide, the same number as the third argument. The
      // other material textures pair their main noise this way too, so change scale and count
      // together.
      float grime = Fractal(x / 32.0f, y / 32.0f, 8, 5, kSeed + 61);
      Rgba col = Shade(Hex(0x7a8088), tone * (0.75f + 0.45f * grime));
      // The order of the tests settles the corners: grout wins, then the bright left and top
      // edges, then the dark bottom and right ones. Together they make each tile look raised and
      // lit from the upper left.
      if (lx < grout || ly < grout) col = Hex(0x2a2d31);
      else if (lx < grout + 2 || ly >= tile - 2) col = Shade(col, 1.12f);
      else if (ly < grout + 2 || lx >= tile - 2) col = Shade(col, 0.8f);
      // A small bolt pattern in each tile's middle, so distance reads on the floor.
      float cx = lx - tile * 0.5f, cy = ly - tile * 0.5f;
      // A ring 3 pixels wide at radius 16 around the tile's middle. It darkens the finished
      // colour, so grime and tone still show through.
      if (std::fabs(std::sqrt(cx * cx + cy * cy) - 16.0f) < 1.5f) col = Shade(col, 0.78f);
      c.At(x, y) = col;
    }
  return Save(c, dir, kFloor.file, false);
}

bool WallTexture(const std::string& dir) {
  const int n = kWall.size, panel = n / 2;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      int lx = x % panel, ly = y % panel;
      float grime = Fractal(x / 32.0f, y / 32.0f, 8, 5, kSeed + 70);
      // Fine in x and coarse in y, which draws the noise out into vertical streaks. Subtracting
      // 0.5 below lets them both lighten and darken the metal.
      float streak = Fractal(x / 6.0f, y / 64.0f, 42, 2, kSeed + 71);
      Rgba col = Shade(Hex(0x5a6e80), 0.75f + 0.3f * grime + 0.12f * (streak - 0.5f));
      // The distance to the nearest side picks the zone: a dark seam for 0 and 1, a bevel for 2 to
      // 4, and beyond that plain metal with a slot across the middle, whose outer two rows are
      // lighter than its inside.
      int edge = std::min(std::min(lx, ly), std::min(panel - 1 - lx, panel - 1 - ly));
      if (edge < 2) col = Hex(0x1c232a);
      else if (edge < 5) col = Shade(col, lx < 5 || ly >= panel - 5 ? 1.25f : 0.7f);
      else if (std::abs(ly - panel / 2) < 10 && lx > 18 && lx < panel - 18)
        col = Shade(col, std::abs(ly - panel / 2) < 8 ? 0.85f : 1.15f);
      c.At(x, y) = col;
    }
  for (int py = 0; py < 2; ++py)
    for (int px = 0; px < 2; ++px)
      for (float ox : {9.0f, panel - 9.0f})
        for (float oy : {9.0f, panel - 9.0f}) {
          // Four bolts per panel, 9 pixels in from its sides. They are drawn after the pixel loop,
          // which would otherwise paint over them.
          float x = px * panel + ox, y = py * panel + oy;
          c.FillCircle(x, y, 3.0f, Hex(0x2a3440));
          c.FillCircle(x - 0.7f, y + 0.7f, 1.6f, Hex(0xa0b0c0));
        }
  return Save(c, dir, kWall.file, false);
}

bool TrimTexture(const std::string& dir) {
  const int n = kTrim.size;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Bands of 32 along x + y give diagonal stripes that repeat every 64 pixels. As 256 is a
      // multiple of 64, the stripes meet when the texture is tiled.
      bool yellow = ((x + y) / 32) % 2 == 0;
      float wear = Fractal(x / 16.0f, y / 16.0f, 16, 4, kSeed + 80);
      Rgba col = yellow ? Hex(0xe8b818) : Hex(0x1a1a1c);
      if (wear < 0.32f) col = Hex(0x6a6a6a);
      col = Shade(col, 0.8f + 0.3f * wear);
      // This comes last and replaces the colour outright, so the rails at the top and bottom cover
      // both stripes and worn spots.
      if (y < 10 || y >= n - 10) col = Shade(Hex(0x3a3c40), 0.8f + 0.3f * wear);
      c.At(x, y) = col;
    }
  return Save(c, dir, kTrim.file, false);
}

bool ConcreteTexture(const std::string& dir) {
  const int n = kConcrete.size;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float base = Fractal(x / 64.0f, y / 64.0f, 4, 6, kSeed + 90);
      float pits = Hash01(uint32_t(x), uint32_t(y), kSeed + 91);
      // Each pixel has its own hash, and only values above 0.985 make a pit, so pits are single
      // dark pixels scattered thinly.
      Rgba col = Shade(Hex(0x9a968e), 0.7f + 0.45f * base - (pits > 0.985f ? 0.25f : 0.0f));
      if (y % 128 < 2) col = Shade(col, 0.6f);  // formwork seams
      c.At(x, y) = col;
    }
  for (float x : {64.0f, 192.0f})
    for (float y : {64.0f, 192.0f}) c.FillCircle(x, y, 4.0f, Hex(0x4a4844));
  return Save(c, dir, kConcrete.file, false);
}

bool PlateTexture(const std::string& dir) {
  const int n = kPlate.size, cell = 32;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float wear = Fractal(x / 32.0f, y / 32.0f, 8, 4, kSeed + 100);
      c.At(x, y) = Shade(Hex(0x80868c), 0.7f + 0.4f * wear);
    }
  // Raised diamonds in alternating directions: a bright edge toward the light, a dark one away.
  for (int cy = 0; cy < n / cell; ++cy)
    for (int cx = 0; cx < n / cell; ++cx) {
      float x = (cx + 0.5f) * cell, y = (cy + 0.5f) * cell, s = 9.0f;
      // The direction alternates like a chessboard. With 8 cells per side, an even number, the
      // alternation carries on across the edges of repeated tiles.
      bool flip = (cx + cy) % 2 == 1;
      float dx = flip ? s : s * 0.35f, dy = flip ? s * 0.35f : s;
      c.Line(x - dx, y - dy, x + dx, y + dy, 5.0f, Hex(0x40464c));
      // The narrow bright line lies one pixel up and left of the wide dark one and must follow it,
      // or the dark line would cover it.
      c.Line(x - dx - 1, y - dy + 1, x + dx - 1, y + dy + 1, 2.5f, Hex(0xd0d8e0, 0.9f));
    }
  return Save(c, dir, kPlate.file, false);
}

bool CeilingTexture(const std::string& dir) {
  const int n = kCeiling.size, panel = n / 2;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      int lx = x % panel, ly = y % panel;
      float grime = Fractal(x / 32.0f, y / 32.0f, 8, 4, kSeed + 110);
      Rgba col = Shade(Hex(0x3c4148), 0.7f + 0.4f * grime);
      if (lx < 4 || ly < 4) col = Hex(0x15181c);
      // The slats alternate in bands of six rows counted from the panel's bottom: rows 48..53 are
      // dark, 54..59 show the ceiling colour. The bounds on lx and ly keep the vent away from the
      // seams.
      bool vent = lx > 30 && lx < panel - 30 && ly > 40 && ly < panel - 40 && (ly / 6) % 2 == 0;
      if (vent) col = Hex(0x0c0e10);
      c.At(x, y) = col;
    }
  return Save(c, dir, kCeiling.file, false);
}

// Paper wrap of the dynamite stick: u runs around it, v along it. Painted with x along the stick
// and turned afterwards, so the lettering reads along the stick.
bool DynamiteTexture(const std::string& dir, Lettering& font) {
  const int n = kDynamite.size;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float paper = Fractal(x / 16.0f, y / 16.0f, 16, 4, kSeed + 120);
      Rgba col = Shade(Hex(0xc8201a), 0.8f + 0.35f * paper);
      if (x < 22 || x >= n - 22) col = Shade(Hex(0x9a1410), 0.85f + 0.25f * paper);
      // These tests follow the one for the end caps, so the dark rings, 5 pixels wide around x 22
      // and 234, lie over the joint between cap and paper.
      if (std::abs(x - 22) < 3 || std::abs(x - (n - 22)) < 3) col = Hex(0x1a1010);
      c.At(x, y) = col;
    }
  // A label band in the middle of the stick, lettered on two sides.
  c.FillRect(n * 0.5f - 62, 0, n * 0.5f + 62, float(n), Hex(0xf0e0b0));
  c.FillRect(n * 0.5f - 62, 0, n * 0.5f - 57, float(n), Hex(0x1a1010));
  c.FillRect(n * 0.5f + 57, 0, n * 0.5f + 62, float(n), Hex(0x1a1010));
  float w = font.Measure("TNT", 40);
  // The two copies are 128 pixels apart, half of the wrap, so they end up on opposite sides of the
  // stick.
  for (float y : {48.0f, 176.0f}) font.Draw(c, n * 0.5f - w * 0.5f, y - 14, "TNT", 40, Hex(0x1a1010));
  Canvas turned(n, n);
  // The axes are exchanged: what was painted at (10, 200) lands at (200, 10). A second canvas is
  // needed because writing in place would overwrite pixels that are still to be read.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) turned.At(x, y) = c.At(y, x);
  return Save(turned, dir, kDynamite.file, false);
}

bool RobotTexture(const std::string& dir) {
  const int n = kRobot.size, panel = n / 2;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      int lx = x % panel, ly = y % panel;
      float grime = Fractal(x / 16.0f, y / 16.0f, 8, 4, kSeed + 130);
      Rgba col = Shade(Hex(0xd8dde2), 0.78f + 0.3f * grime);
      if (lx < 2 || ly < 2) col = Hex(0x30363c);
      else if (lx < 4 || ly >= panel - 2) col = Shade(col, 1.1f);
      c.At(x, y) = col;
    }
  // With panels of 64 pixels, 8 and 72 are the same spot in neighbouring panels, so each panel
  // gets one rivet near its lower left corner.
  for (float x : {8.0f, 72.0f})
    for (float y : {8.0f, 72.0f}) c.FillCircle(x, y, 2.2f, Hex(0x50585f));
  return Save(c, dir, kRobot.file, false);
}

// ---- Desktop icon -------------------------------------------------------------------------------

// The splash screen's look on a rounded square: night sky, floor grid, the orange glow and the
// title's initial. Drawn afresh at each size, so small icons stay sharp.
bool Icon(const std::string& path, int size, Lettering& font) {
  // All positions below are written for a 256 pixel icon and scaled by this; at 48 pixels it is
  // 0.1875.
  const float k = size / 256.0f;
  Canvas c(size, size);
  Backdrop(c, Hex(0x0b1330), Hex(0x1a0c20), Hex(0x34d0ff, 0.3f), 96 * k);
  Glow(c, 176 * k, 150 * k, 120 * k, Hex(0xff7a18), kSeed + 11);
  Glow(c, 176 * k, 150 * k, 50 * k, Hex(0xffe080), kSeed + 12);
  // At 48 pixels the depth would be int(1.5) = 1, which leaves no outline around the letter, so it
  // is held at 2 or more.
  TitleText(c, font, 128 * k, 56 * k, "V", int(200 * k), std::max(2, int(8 * k)));
  // Cut to a rounded square with an edge in the HUD's blue.
  Canvas shape(size, size);
  shape.FillRoundRect(4 * k, 4 * k, 252 * k, 252 * k, 40 * k, Hex(0xffffff));
  // Only the alpha of the mask is used, and both canvases have the same size, so one index serves
  // both. The edge is stroked after the cut, as the mask would otherwise thin its outer half.
  for (size_t i = 0; i < c.pixels.size(); ++i) c.pixels[i].a *= shape.pixels[i].a;
  c.StrokeRoundRect(4 * k, 4 * k, 252 * k, 252 * k, 40 * k, std::max(1.0f, 6 * k), Hex(0x45c8ff, 0.9f));
  return c.WritePng(path);
}

}  // namespace

bool GenerateIcons(const std::string& iconDir) {
  Lettering font;
  // The font is opened once and shared by all sizes. If that fails, no icon is written at all.
  if (!font.Open(kFontPath)) return false;
  bool ok = true;
  for (int size : {48, 128, 256}) {
    // The call stands before "&& ok" so that it runs even after an earlier failure; the other way
    // round, one bad file would skip the remaining sizes.
    ok = Icon(iconDir + "/vexbolt-" + std::to_string(size) + ".png", size, font) && ok;
  }
  return ok;
}

bool GenerateTextures(const std::string& dir) {
  Lettering font;
  // Without the font the whole set is given up, including the textures that carry no lettering.
  if (!font.Open(kFontPath)) return false;
  // From here on each picture is attempted whatever happened to those before it, and one failure
  // is enough to make the result false.
  bool ok = HudSheet(dir, font);
  ok = SplashScreen(dir, font) && ok;
  ok = EndScreen(dir, font) && ok;
  ok = FireTexture(dir) && ok;
  ok = CrateTexture(dir) && ok;
  ok = FloorTexture(dir) && ok;
  ok = WallTexture(dir) && ok;
  ok = TrimTexture(dir) && ok;
  ok = ConcreteTexture(dir) && ok;
  ok = PlateTexture(dir) && ok;
  ok = CeilingTexture(dir) && ok;
  ok = DynamiteTexture(dir, font) && ok;
  ok = RobotTexture(dir) && ok;
  return ok;
}
