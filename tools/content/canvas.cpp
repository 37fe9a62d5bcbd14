/*
 * Paints pictures in memory and saves them as image files. Each shape walks a pixel box clipped to
 * the canvas, measures the signed distance from a pixel's centre to its outline and hands the
 * resulting coverage to Blend, which also receives the glyph coverage Lettering gets from
 * FreeType. Colours stay floats with straight alpha until a writer asks TopRowBytes for a row of
 * bytes. The noise functions keep no state. Lettering needs a successful Open first; without a
 * face it measures 0 and draws nothing.
 */
#include "tools/content/canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Signed distance from (px, py) to a rounded box; corners not in `corners` stay square.
float RoundRectDistance(float px, float py, float x0, float y0, float x1, float y1, float radius, int corners) {
  float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
  int corner = px < cx ? (py < cy ? 0 : 3) : (py < cy ? 1 : 2);
  float r = (corners >> corner) & 1 ? radius : 0.0f;
  float qx = std::fabs(px - cx) - ((x1 - x0) * 0.5f - r);
  float qy = std::fabs(py - cy) - ((y1 - y0) * 0.5f - r);
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  // The square root covers points outside, the min term points inside. For a 10 x 10 box with
  // radius 2 the centre gives -3 - 2 = -5, and the corner point (10, 10) gives sqrt(8) - 2 = 0.83,
  // outside the rounding.
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

uint32_t Mix32(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352dU;
  h ^= h >> 15;
  h *= 0x846ca68bU;
  h ^= h >> 16;
  return h;
}

uint8_t ToByte(float v) { return uint8_t(std::lround(Clamp01(v) * 255.0f)); }

}  // namespace

Rgba Mix(const Rgba& a, const Rgba& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba Hex(uint32_t rgb, float alpha) {
  return {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f, alpha};
}

Canvas::Canvas(int w, int h, Rgba fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}

// Pixels outside the canvas are ignored, so shapes and glyphs may hang over its edges.
void Canvas::Blend(int x, int y, const Rgba& c, float cover) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  float a = Clamp01(c.a * cover);
  if (a <= 0.0f) return;
  Rgba& d = At(x, y);
  float outA = a + d.a * (1.0f - a);
  if (outA <= 0.0f) return;
  // Colours are stored unmultiplied, so each layer is weighted by its share of the final alpha.
  // Half-opaque paint over a half-opaque pixel gives outA 0.75 and keep 0.25: two thirds new
  // colour, one third old.
  float keep = d.a * (1.0f - a);
  d.r = (c.r * a + d.r * keep) / outA;
  d.g = (c.g * a + d.g * keep) / outA;
  d.b = (c.b * a + d.b * keep) / outA;
  d.a = outA;
}

void Canvas::FillRect(float x0, float y0, float x1, float y1, const Rgba& c) {
  FillRoundRect(x0, y0, x1, y1, 0.0f, c, 0);
}

void Canvas::FillRoundRect(float x0, float y0, float x1, float y1, float radius, const Rgba& c, int corners) {
  int ix0 = std::max(0, int(std::floor(x0)) - 1), ix1 = std::min(width - 1, int(std::ceil(x1)) + 1);
  int iy0 = std::max(0, int(std::floor(y0)) - 1), iy1 = std::min(height - 1, int(std::ceil(y1)) + 1);
  for (int y = iy0; y <= iy1; ++y)
    for (int x = ix0; x <= ix1; ++x) {
      float d = RoundRectDistance(x + 0.5f, y + 0.5f, x0, y0, x1, y1, radius, corners);
      // Coverage falls from 1 to 0 across one pixel centred on the outline. An edge on a whole
      // coordinate stays sharp, as the nearest centres lie at -0.5 and 0.5; a right edge at 3.25
      // gives pixel 3 a quarter.
      Blend(x, y, c, Clamp01(0.5f - d));
    }
}

void Canvas::StrokeRoundRect(float x0, float y0, float x1, float y1, float radius, float w, const Rgba& c,
                             int corners) {
  int ix0 = std::max(0, int(std::floor(x0)) - 1), ix1 = std::min(width - 1, int(std::ceil(x1)) + 1);
  int iy0 = std::max(0, int(std::floor(y0)) - 1), iy1 = std::min(height - 1, int(std::ceil(y1)) + 1);
  for (int y = iy0; y <= iy1; ++y)
    for (int x = ix0; x <= ix1; ++x) {
      float d = RoundRectDistance(x + 0.5f, y + 0.5f, x0, y0, x1, y1, radius, corners);
      // The band runs from the outline inward by `w`, so the pixel box used for filling is large
      // enough. With w = 2, d = -1 is fully covered, while d = 0 and d = -2 are the half-covered
      // edges.
      Blend(x, y, c, Clamp01(0.5f - (std::fabs(d + w * 0.5f) - w * 0.5f)));
    }
}

void Canvas::FillCircle(float cx, float cy, float radius, const Rgba& c) {
  int ix0 = std::max(0, int(cx - radius) - 1), ix1 = std::min(width - 1, int(cx + radius) + 1);
  int iy0 = std::max(0, int(cy - radius) - 1), iy1 = std::min(height - 1, int(cy + radius) + 1);
  for (int y = iy0; y <= iy1; ++y)
    for (int x = ix0; x <= ix1; ++x) {
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius;
      Blend(x, y, c, Clamp01(0.5f - d));
    }
}

void Canvas::Ring(float cx, float cy, float radius, float w, const Rgba& c) {
  float outer = radius + w * 0.5f;
  int ix0 = std::max(0, int(cx - outer) - 1), ix1 = std::min(width - 1, int(cx + outer) + 1);
  int iy0 = std::max(0, int(cy - outer) - 1), iy1 = std::min(height - 1, int(cy + outer) + 1);
  for (int y = iy0; y <= iy1; ++y)
    for (int x = ix0; x <= ix1; ++x) {
      // Unlike in StrokeRoundRect, the width straddles the outline: radius 10 and w 4 paint from 8
      // to 12.
      float d = std::fabs(std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius) - w * 0.5f;
      Blend(x, y, c, Clamp01(0.5f - d));
    }
}

void Canvas::Line(float x0, float y0, float x1, float y1, float w, const Rgba& c) {
  float pad = w + 2;
  int ix0 = std::max(0, int(std::min(x0, x1) - pad)), ix1 = std::min(width - 1, int(std::max(x0, x1) + pad));
  int iy0 = std::max(0, int(std::min(y0, y1) - pad)), iy1 = std::min(height - 1, int(std::max(y0, y1) + pad));
  // The floor on the squared length avoids dividing by zero when both ends coincide, which then
  // paints a dot of diameter `w`.
  float dx = x1 - x0, dy = y1 - y0, len2 = std::max(1e-6f, dx * dx + dy * dy);
  for (int y = iy0; y <= iy1; ++y)
    for (int x = ix0; x <= ix1; ++x) {
      float px = x + 0.5f - x0, py = y + 0.5f - y0;
      float t = Clamp01((px * dx + py * dy) / len2);
      float d = std::hypot(px - t * dx, py - t * dy) - w * 0.5f;
      Blend(x, y, c, Clamp01(0.5f - d));
    }
}

Canvas Canvas::Resized(int newWidth, int newHeight) const {
  Canvas out(newWidth, newHeight);
  for (int y = 0; y < newHeight; ++y)
    for (int x = 0; x < newWidth; ++x) {
      // Maps pixel centre to pixel centre. Going from 4 to 2 columns, x = 0 lands on 0.5, halfway
      // between source columns 0 and 1; going from 2 to 4 it lands on -0.25, which the clamps
      // below turn into plain column 0.
      float sx = (x + 0.5f) * width / newWidth - 0.5f, sy = (y + 0.5f) * height / newHeight - 0.5f;
      int x0 = std::clamp(int(std::floor(sx)), 0, width - 1), y0 = std::clamp(int(std::floor(sy)), 0, height - 1);
      int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
      float fx = Clamp01(sx - x0), fy = Clamp01(sy - y0);
      out.At(x, y) = Mix(Mix(At(x0, y0), At(x1, y0), fx), Mix(At(x0, y1), At(x1, y1), fx), fy);
    }
  return out;
}

bool Canvas::WriteTiff(const std::string& path, bool alpha) const {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) return false;
  uint16_t samples = alpha ? 4 : 3;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
  TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
  // The predictor stores differences between neighbouring pixels, which LZW usually packs better.
  // The tag belongs to the codec, so it has to follow the compression tag.
  TIFFSetField(tif, TIFFTAG_PREDICTOR, uint16_t(PREDICTOR_HORIZONTAL));
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
  if (alpha) {
    // Tagged as associated alpha so that libtiff's RGBA reader hands the colours over unchanged:
    // the game blends with straight alpha, and unassociated alpha would be premultiplied on load.
    uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
  }
  std::vector<uint8_t> row(size_t(width) * samples);
  bool ok = true;
  for (int r = 0; r < height && ok; ++r) {
    TopRowBytes(r, alpha, row.data());
    ok = TIFFWriteScanline(tif, row.data(), uint32_t(r), 0) == 1;
  }
  TIFFClose(tif);
  if (!ok) std::fprintf(stderr, "content: cannot write %s\n", path.c_str());
  return ok;
}

bool Canvas::WritePng(const std::string& path) const {
  FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = file ? png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr) : nullptr;
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<uint8_t> row(size_t(width) * 4);  // lives across the jump back
  // libpng reports errors by longjmp; nothing here owns resources beyond png and file.
  if (!info || setjmp(png_jmpbuf(png))) {
    // Accepts null handles, so this branch serves both a failed set-up and a jump back from a
    // later libpng call.
    png_destroy_write_struct(&png, &info);
    if (file) std::fclose(file);
    std::fprintf(stderr, "content: cannot write %s\n", path.c_str());
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int r = 0; r < height; ++r) {
    TopRowBytes(r, true, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the buffered tail, so a full disk may show up only here.
  return std::fclose(file) == 0;
}

// `out` must hold width * 4 bytes, or width * 3 without alpha, and `r` must lie in 0..height - 1.
void Canvas::TopRowBytes(int r, bool alpha, uint8_t* out) const {
  const int samples = alpha ? 4 : 3;
  const int y = height - 1 - r;  // files store the top row first
  for (int x = 0; x < width; ++x) {
    const Rgba& p = At(x, y);
    uint8_t* o = out + size_t(x) * samples;
    o[0] = ToByte(p.r);
    o[1] = ToByte(p.g);
    o[2] = ToByte(p.b);
    if (alpha) o[3] = ToByte(p.a);
  }
}

float Hash01(uint32_t a, uint32_t b, uint32_t seed) {
  return float(Mix32(a * 0x9E3779B1U ^ Mix32(b + 0x7F4A7C15U) ^ Mix32(seed)) & 0xFFFFFF) / float(0xFFFFFF);
}

float ValueNoise(float x, float y, int period, uint32_t seed) {
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  float fx = x - ix, fy = y - iy;
  // The remainder of a negative number is negative in C++, hence the second step: with period 4,
  // -1 gives -1, then 3. `period` must be above 0.
  auto wrap = [period](int v) { return uint32_t(((v % period) + period) % period); };
  auto h = [&](int cx, int cy) { return Hash01(wrap(cx), wrap(cy), seed); };
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float top = h(ix, iy) + (h(ix + 1, iy) - h(ix, iy)) * sx;
  float bottom = h(ix, iy + 1) + (h(ix + 1, iy + 1) - h(ix, iy + 1)) * sx;
  return top + (bottom - top) * sy;
}

float Fractal(float x, float y, int period, int octaves, uint32_t seed) {
  float sum = 0, norm = 0, amp = 1;
  for (int o = 0; o < octaves; ++o) {
    // Frequency and period double together below, so each octave still repeats over the base tile.
    sum += ValueNoise(x, y, period, seed + uint32_t(o) * 101U) * amp;
    norm += amp;
    amp *= 0.5f;
    x *= 2;
    y *= 2;
    period *= 2;
  }
  // Dividing by the summed weights, 1.75 for three octaves, keeps the result in 0..1. At least one
  // octave is needed, or this is 0 / 0.
  return sum / norm;
}

// The face goes first because closing the library also destroys the faces opened from it.
Lettering::~Lettering() {
  if (face_ != nullptr) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_ != nullptr) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool Lettering::Open(const std::string& fontPath) {
  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0) return false;
  // Stored at once, so the destructor releases the library even when the font fails to open.
  library_ = lib;
  FT_Face face;
  if (FT_New_Face(lib, fontPath.c_str(), 0, &face) != 0) {
    std::fprintf(stderr, "content: cannot open font %s\n", fontPath.c_str());
    return false;
  }
  face_ = face;
  return true;
}

// Sums the same advances that Draw steps by, without kerning, so the two agree. Bytes are taken as
// character codes, so a multi-byte UTF-8 character counts as several.
float Lettering::Measure(const std::string& text, int pixelHeight) {
  FT_Face face = static_cast<FT_Face>(face_);
  if (face == nullptr) return 0;
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelHeight));
  float w = 0;
  for (unsigned char ch : text) {
    if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT) != 0) continue;
    w += float(face->glyph->advance.x) / 64.0f;
  }
  return w;
}

void Lettering::Draw(Canvas& canvas, float x, float y, const std::string& text, int pixelHeight, const Rgba& c,
                     float yStretch) {
  FT_Face face = static_cast<FT_Face>(face_);
  if (face == nullptr) return;
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelHeight));
  float penX = x;
  for (unsigned char ch : text) {
    if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    int rows = int(bm.rows), cols = int(bm.width);
    // Source row r (0 = top) covers heights top - r - 1 .. top - r above the baseline.
    float top = float(g->bitmap_top);
    // Canvas rows the glyph may touch. With bitmap_top 10, 12 rows, the baseline at 20 and no
    // stretch this runs from 18 to 30, starting two rows below the baseline.
    int dy0 = int(std::floor(y + (top - rows) * yStretch)), dy1 = int(std::ceil(y + top * yStretch));
    for (int dy = dy0; dy <= dy1; ++dy) {
      float h = (dy + 0.5f - y) / yStretch;     // height above the baseline in glyph pixels
      // With no stretch and a whole-number baseline this comes out whole, so `fr` is 0 and the
      // glyph is copied without blur.
      float srcRow = top - h - 0.5f;             // fractional source row
      int r0 = int(std::floor(srcRow));
      float fr = srcRow - r0;
      for (int col = 0; col < cols; ++col) {
        auto cov = [&](int r) {
          return r < 0 || r >= rows ? 0.0f : float(bm.buffer[r * bm.pitch + col]) / 255.0f;
        };
        float v = cov(r0) * (1 - fr) + cov(r0 + 1) * fr;
        // Only the drawn column is rounded; penX keeps its fraction, so rounding errors don't add
        // up along the line.
        if (v > 0) canvas.Blend(int(std::lround(penX)) + g->bitmap_left + col, dy, c, v);
      }
    }
    penX += float(g->advance.x) / 64.0f;
  }
}

void Lettering::DrawShadowed(Canvas& canvas, float x, float y, const std::string& text, int pixelHeight,
                             const Rgba& c, float shadow) {
  Rgba dark{0, 0, 0, 0.55f};
  // The copies step right and down, since y points up. `shadow` is cut to a whole number, so below
  // 1 there is none.
  for (int i = 1; i <= int(shadow); ++i) Draw(canvas, x + i, y - i, text, pixelHeight, dark);
  Rgba edge{0, 0, 0, 0.8f};
  const int offsets[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
  for (const auto& o : offsets) Draw(canvas, x + o[0], y + o[1], text, pixelHeight, edge);
  Draw(canvas, x, y, text, pixelHeight, c);
}
