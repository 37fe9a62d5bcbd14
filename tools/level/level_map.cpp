// The arena seen from above, rasterised in software so the tool needs no GL.
#include "tools/level/level_map.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>

namespace {

constexpr int kMapLongSide = 1024;  // pixels along the arena's longer side
// Wider than kDotRadius, so a dot on the very edge of the mapped area is still drawn whole.
constexpr int kMapMargin = 16;
constexpr int kDotRadius = 3;
// With a unit normal, 0.2 corresponds to a slope of about 78 degrees from level.
constexpr float kSteepness = 0.2f;  // |normal y| below this: a wall, drawn as lines

// Three bytes with no padding, which WritePng relies on when it passes whole rows of these to
// libpng as RGB data.
struct Rgb {
  uint8_t r, g, b;
};

struct MarkerStyle {
  MarkerKind kind;
  Rgb color;
};

const MarkerStyle kMarkerStyles[] = {
    {MarkerKind::Crate, {200, 120, 40}},  {MarkerKind::WayPoint, {40, 220, 60}},
    {MarkerKind::Light, {255, 240, 60}},  {MarkerKind::Start, {60, 140, 255}},
    {MarkerKind::Problem, {255, 0, 200}},
};

const Rgb kWallColor = {235, 235, 235};

Rgb ColorOf(MarkerKind kind) {
  for (const MarkerStyle& style : kMarkerStyles) {
    if (style.kind == kind) return style.color;
  }
  // White stands in for a kind without an entry in the table, so a new MarkerKind needs a row
  // there to get its own colour.
  return {255, 255, 255};
}

// Builds the picture in layers. Triangle fills heights and walls, ShadeHeights turns both into
// pixels, and Marker paints over the result. Shading must therefore wait for the last triangle and
// come before the first marker, or it would paint over the markers.
class MapImage {
 public:
  MapImage(float minX, float minZ, float maxX, float maxZ) : minX_(minX), minZ_(minZ) {
    // The floor of 1 avoids dividing by zero when everything lies at one point. An area of 248 by
    // 124 units gets a scale of 4 and a picture of 1024 by 528 pixels, margins included.
    const float span = std::max({maxX - minX, maxZ - minZ, 1.0f});
    scale_ = (kMapLongSide - 2 * kMapMargin) / span;
    width = int(std::ceil((maxX - minX) * scale_)) + 2 * kMapMargin;
    height = int(std::ceil((maxZ - minZ) * scale_)) + 2 * kMapMargin;
    pixels.assign(size_t(width) * height, Rgb{0, 0, 0});
    heights.assign(size_t(width) * height, -std::numeric_limits<float>::infinity());
    walls.assign(size_t(width) * height, false);
  }

  float Column(float x) const { return (x - minX_) * scale_ + kMapMargin; }
  float Row(float z) const { return (z - minZ_) * scale_ + kMapMargin; }

  // Keeps the highest upward-facing surface over each pixel: floors and the tops of platforms,
  // with ceilings (facing down) left out so they do not hide the floor plan.
  void Triangle(const float* a, const float* b, const float* c) {
    // The y part of the cross product of edges ab and ac, so the winding of the corners decides
    // whether a face counts as floor or ceiling.
    const float upward = (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]);
    const float ex = b[0] - a[0], ey = b[1] - a[1], ez = b[2] - a[2];
    const float fx = c[0] - a[0], fy = c[1] - a[1], fz = c[2] - a[2];
    const float nx = ey * fz - ez * fy, ny = upward, nz = ex * fy - ey * fx;
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Triangles with coinciding or collinear corners have no normal to judge and are dropped.
    if (length <= 0) return;
    // Comparing with the unnormalised length saves a division. Ceilings also enter this branch,
    // but fail the inner test and leave without drawing.
    if (ny < kSteepness * length) {
      // Walls and slopes too steep to stand on show as their outline.
      if (std::fabs(ny) < kSteepness * length) {
        Line(a, b);
        Line(b, c);
        Line(c, a);
      }
      return;
    }
    const float ax = Column(a[0]), az = Row(a[2]);
    const float bx = Column(b[0]), bz = Row(b[2]);
    const float cx = Column(c[0]), cz = Row(c[2]);
    // Twice the signed area in pixels. It is negative for the floors that get this far, and so are
    // the products below for points inside; dividing one by the other makes the weights positive.
    const float area = (bx - ax) * (cz - az) - (cx - ax) * (bz - az);
    const int left = std::max(0, int(std::floor(std::min({ax, bx, cx}))));
    const int right = std::min(width - 1, int(std::ceil(std::max({ax, bx, cx}))));
    const int top = std::max(0, int(std::floor(std::min({az, bz, cz}))));
    const int bottom = std::min(height - 1, int(std::ceil(std::max({az, bz, cz}))));
    for (int row = top; row <= bottom; ++row) {
      for (int col = left; col <= right; ++col) {
        // Samples the pixel's centre. The weights wa, wb and wc add up to 1, and a negative one
        // means the centre lies outside the triangle.
        const float px = col + 0.5f, pz = row + 0.5f;
        const float wa = ((bx - px) * (cz - pz) - (cx - px) * (bz - pz)) / area;
        const float wb = ((cx - px) * (az - pz) - (ax - px) * (cz - pz)) / area;
        const float wc = 1 - wa - wb;
        if (wa < 0 || wb < 0 || wc < 0) continue;
        float& h = heights[size_t(row) * width + col];
        // Blends the corner heights by weight: 0.25, 0.25 and 0.5 over heights 0, 0 and 10 give 5.
        // Taking the maximum makes the result independent of triangle order.
        h = std::max(h, wa * a[1] + wb * b[1] + wc * c[1]);
      }
    }
  }

  void Line(const float* a, const float* b) {
    const float x0 = Column(a[0]), z0 = Row(a[2]), x1 = Column(b[0]), z1 = Row(b[2]);
    // One step more than the longer extent in whole pixels, so no step moves over a pixel on
    // either axis and a line of no length does not divide by zero. An extent of 3.5 gives 4 steps
    // and 5 points.
    const int steps = int(std::max(std::fabs(x1 - x0), std::fabs(z1 - z0))) + 1;
    for (int i = 0; i <= steps; ++i) {
      const float t = float(i) / steps;
      const int col = int(x0 + (x1 - x0) * t), row = int(z0 + (z1 - z0) * t);
      if (col >= 0 && col < width && row >= 0 && row < height) walls[size_t(row) * width + col] = true;
    }
  }

  void ShadeHeights() {
    float low = std::numeric_limits<float>::infinity(), high = -low;
    for (float h : heights) {
      // Infinity marks pixels no floor covers; they stay out of the range and keep the black
      // background.
      if (std::isinf(h)) continue;
      low = std::min(low, h);
      high = std::max(high, h);
    }
    // The minimum keeps a perfectly flat arena from dividing by zero; its floor comes out at grey
    // 60.
    const float range = std::max(high - low, 1e-3f);
    for (size_t i = 0; i < heights.size(); ++i) {
      if (std::isinf(heights[i])) continue;
      // Greys run from 60 to 190, which keeps the lowest floor apart from the black void and the
      // highest below the wall colour. With heights from 0 to 20, a floor at 10 gets 125.
      const uint8_t grey = uint8_t(60 + 130 * (heights[i] - low) / range);
      pixels[i] = {grey, grey, grey};
    }
    // Walls go on after the floors so that their lines stay visible where both cover a pixel.
    for (size_t i = 0; i < walls.size(); ++i) {
      if (walls[i]) pixels[i] = kWallColor;
    }
  }

  // Takes pixel coordinates, not world ones. Clamping trims what sticks out, and a rectangle
  // wholly outside leaves an empty loop.
  void Rectangle(float x0, float z0, float x1, float z1, Rgb color, bool filled) {
    const int left = std::max(0, int(x0)), right = std::min(width - 1, int(x1));
    const int top = std::max(0, int(z0)), bottom = std::min(height - 1, int(z1));
    for (int row = top; row <= bottom; ++row) {
      for (int col = left; col <= right; ++col) {
        const bool edge = row == top || row == bottom || col == left || col == right;
        if (filled || edge) pixels[size_t(row) * width + col] = color;
      }
    }
  }

  void Marker(const MapMarker& m) {
    const float col = Column(m.x), row = Row(m.z);
    // Footprints scale with the map but never shrink below the dot size: at scale 4 a half side of
    // 5 units becomes 20 pixels, while 0 becomes 3.
    const float hx = std::max(m.halfX * scale_, float(kDotRadius));
    const float hz = std::max(m.halfZ * scale_, float(kDotRadius));
    // Problems are drawn hollow so that the marker they refer to shows through.
    const bool outline = m.kind == MarkerKind::Problem;
    Rectangle(col - hx, row - hz, col + hx, row + hz, ColorOf(m.kind), !outline);
  }

  bool WritePng(const std::string& path) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by longjmp; nothing here owns resources beyond png and file.
    if (!info || setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      std::fclose(file);
      return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = 0; row < height; ++row) {
      png_write_row(png, reinterpret_cast<png_const_bytep>(&pixels[size_t(row) * width]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may only reach the disk on closing, so a failed close counts as a failed
    // write.
    return std::fclose(file) == 0;
  }

  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  std::vector<float> heights;  // highest floor over each pixel, -infinity for the void
  std::vector<bool> walls;

 private:
  float minX_, minZ_, scale_ = 1;
};

}  // namespace

bool WriteLevelMap(const Level& level, const std::vector<MapMarker>& markers, const std::string& path) {
  // Starting with the bounds inside out lets the first include set all four, and leaves minX above
  // maxX if nothing was included.
  float minX = std::numeric_limits<float>::infinity(), minZ = minX, maxX = -minX, maxZ = -minX;
  auto include = [&](float x, float z, float hx, float hz) {
    minX = std::min(minX, x - hx);
    maxX = std::max(maxX, x + hx);
    minZ = std::min(minZ, z - hz);
    maxZ = std::max(maxZ, z + hz);
  };
  const std::vector<dReal>& v = level.collisionVertices;
  for (size_t i = 0; i + 3 < v.size(); i += 4) include(float(v[i]), float(v[i + 2]), 0, 0);
  // Markers widen the bounds too, so a crate or start outside the geometry still appears on the
  // map.
  for (const MapMarker& m : markers) include(m.x, m.z, m.halfX, m.halfZ);
  if (minX > maxX) include(0, 0, 1, 1);  // nothing at all: a small empty picture

  MapImage image(minX, minZ, maxX, maxZ);
  const std::vector<dTriIndex>& index = level.collisionIndices;
  for (size_t t = 0; t + 2 < index.size(); t += 3) {
    float corners[3][3];
    for (int k = 0; k < 3; ++k) {
      // Indices count vertices, each four values long, so index 5 reads its x, y and z from v[20]
      // to v[22].
      for (int axis = 0; axis < 3; ++axis) corners[k][axis] = float(v[size_t(index[t + k]) * 4 + axis]);
    }
    image.Triangle(corners[0], corners[1], corners[2]);
  }
  image.ShadeHeights();
  // Painted in list order, so later markers cover earlier ones.
  for (const MapMarker& m : markers) image.Marker(m);
  if (!image.WritePng(path)) {
    std::cerr << "Cannot write map picture " << path << std::endl;
    return false;
  }
  return true;
}
