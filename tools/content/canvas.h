#pragma once
// Float RGBA canvas with the origin at the bottom left (the layout GL uses for textures), simple
// anti-aliased shapes, hashed value noise, FreeType lettering and a deterministic TIFF writer.
#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

Rgba Mix(const Rgba& a, const Rgba& b, float t);
Rgba Hex(uint32_t rgb, float alpha = 1.0f);

class Canvas {
 public:
  Canvas(int width, int height, Rgba fill = {0, 0, 0, 0});

  Rgba& At(int x, int y) { return pixels[size_t(y) * width + x]; }
  const Rgba& At(int x, int y) const { return pixels[size_t(y) * width + x]; }
  // Paints `c` over the pixel with coverage `cover` (0..1), "over" compositing.
  void Blend(int x, int y, const Rgba& c, float cover);
  void FillRect(float x0, float y0, float x1, float y1, const Rgba& c);
  // Rounded rectangle, anti-aliased by its signed distance; `corners` bit i rounds corner i
  // (0 bottom-left, 1 bottom-right, 2 top-right, 3 top-left).
  void FillRoundRect(float x0, float y0, float x1, float y1, float radius, const Rgba& c, int corners = 15);
  void StrokeRoundRect(float x0, float y0, float x1, float y1, float radius, float width, const Rgba& c,
                       int corners = 15);
  void FillCircle(float cx, float cy, float radius, const Rgba& c);
  void Ring(float cx, float cy, float radius, float width, const Rgba& c);
  void Line(float x0, float y0, float x1, float y1, float width, const Rgba& c);
  // A copy resampled to another size (bilinear), for pictures laid out on one grid and stored on another.
  Canvas Resized(int newWidth, int newHeight) const;
  // Writes 8-bit RGBA (or RGB when `alpha` is false), top row first as TIFF wants, with fixed tags.
  bool WriteTiff(const std::string& path, bool alpha) const;
  // Writes 8-bit RGBA PNG, top row first.
  bool WritePng(const std::string& path) const;
  // Row `r` counted from the top as 8-bit RGBA (or RGB) into `out`.
  void TopRowBytes(int r, bool alpha, uint8_t* out) const;

  int width;
  int height;
  std::vector<Rgba> pixels;  // bottom row first
};

// Smooth value noise in 0..1 on an integer lattice of period `period` (so tiles wrap), seeded.
float ValueNoise(float x, float y, int period, uint32_t seed);
// Sum of octaves of ValueNoise, still tileable with the base period; 0..1.
float Fractal(float x, float y, int period, int octaves, uint32_t seed);
// Deterministic hash to 0..1.
float Hash01(uint32_t a, uint32_t b, uint32_t seed);

// Lettering with one TrueType face.
class Lettering {
 public:
  ~Lettering();
  bool Open(const std::string& fontPath);
  // Width in pixels of `text` at `pixelHeight`.
  float Measure(const std::string& text, int pixelHeight);
  // Draws `text` with its baseline starting at (x, y); `yStretch` scales glyphs vertically (for
  // pictures stored on a taller grid than the one they are shown on).
  void Draw(Canvas& canvas, float x, float y, const std::string& text, int pixelHeight, const Rgba& c,
            float yStretch = 1.0f);
  // Text with a soft dark shadow below-right and an outline, readable on any background.
  void DrawShadowed(Canvas& canvas, float x, float y, const std::string& text, int pixelHeight, const Rgba& c,
                    float shadow);

 private:
  void* library_ = nullptr;
  void* face_ = nullptr;
};

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
