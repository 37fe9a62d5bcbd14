/*
 * Builds triangle meshes in world axes and exports them in the file's axes. Box goes through
 * TiledPatch to Patch, while Lathe and Disc place their own points; all end in Vertex and
 * Triangle, which keep the position, texture, index and smoothing arrays in step. Winding decides
 * which way a face looks, so each shape orders its corners counter-clockwise seen from the front.
 * Positions are converted only in ToDesc.
 */
#include "tools/content/geometry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(V3 a) { return std::sqrt(Dot(a, a)); }
V3 Normalised(V3 a) {
  float l = Length(a);
  return l > 0 ? a * (1.0f / l) : a;
}

// Negating x makes the swap of y and z a rotation instead of a mirror image: (1, 2, 3) becomes
// (-1, 3, 2).
V3 WorldToFile(V3 w) { return {-w.x, w.z, w.y}; }

Frame FrameAlong(V3 origin, V3 axis) {
  Frame f;
  f.origin = origin;
  f.axis = Normalised(axis);
  // The helper must not be parallel to the axis, or the cross product would be zero; an axis near
  // y therefore uses x.
  V3 helper = std::fabs(f.axis.y) < 0.9f ? V3{0, 1, 0} : V3{1, 0, 0};
  f.up = Normalised(Cross(f.axis, helper));
  f.side = Cross(f.up, f.axis);  // side x up = axis
  return f;
}

MeshBuilder::MeshBuilder(std::string n, std::string m) : name(std::move(n)), material(std::move(m)) {}

uint16_t MeshBuilder::Vertex(V3 p, float u, float v) {
  if (positions_.size() >= 65535) {
    // Face indices are 16-bit: a mesh this large is a generator bug, not a run-time condition.
    std::fprintf(stderr, "content: mesh %s has too many vertices\n", name.c_str());
    std::abort();
  }
  positions_.push_back(p);
  uv_.push_back(u);
  uv_.push_back(v);
  return uint16_t(positions_.size() - 1);
}

void MeshBuilder::Triangle(uint16_t a, uint16_t b, uint16_t c, uint32_t smoothing) {
  faces_.insert(faces_.end(), {a, b, c});
  smoothing_.push_back(smoothing);
}

void MeshBuilder::Patch(V3 origin, V3 eu, V3 ev, int nu, int nv, float u0, float v0, float u1, float v1,
                        uint32_t smoothing) {
  uint16_t base = uint16_t(positions_.size());
  for (int j = 0; j <= nv; ++j)
    for (int i = 0; i <= nu; ++i) {
      float s = float(i) / nu, t = float(j) / nv;
      Vertex(origin + eu * s + ev * t, u0 + (u1 - u0) * s, v0 + (v1 - v0) * t);
    }
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      // Rows hold nu + 1 vertices: for nu = 2 the first cell is 0, 1, 4, 3, counter-clockwise.
      uint16_t a = uint16_t(base + j * (nu + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + nu + 2),
               d = uint16_t(a + nu + 1);
      Triangle(a, b, c, smoothing);
      Triangle(a, c, d, smoothing);
    }
}

void MeshBuilder::TiledPatch(V3 origin, V3 eu, V3 ev, float cell, float tile, uint32_t smoothing) {
  float lu = Length(eu), lv = Length(ev);
  // Rounds up to whole cells, so a length of 5 with cell 2 gives 3 cells. The small allowance
  // keeps rounding error from adding a cell when the length is an exact multiple.
  int nu = std::max(1, int(std::ceil(lu / cell - 1e-3f))), nv = std::max(1, int(std::ceil(lv / cell - 1e-3f)));
  // Texture anchored to world coordinates so that neighbouring patches line up.
  V3 du = Normalised(eu), dv = Normalised(ev);
  float u0 = Dot(origin, du) / tile, v0 = Dot(origin, dv) / tile;
  Patch(origin, eu, ev, nu, nv, u0, v0, u0 + lu / tile, v0 + lv / tile, smoothing);
}

void MeshBuilder::Box(V3 lo, V3 hi, float cell, float tile, int skip) {
  V3 d = hi - lo;
  struct Face {
    int bit;
    V3 origin, eu, ev;
  };
  // In each entry eu x ev points out of the box, provided `lo` is below `hi` on each axis.
  const Face faces[] = {
      {1, {hi.x, lo.y, hi.z}, {0, 0, -d.z}, {0, d.y, 0}},
      {2, {lo.x, lo.y, lo.z}, {0, 0, d.z}, {0, d.y, 0}},
      {4, {lo.x, hi.y, hi.z}, {d.x, 0, 0}, {0, 0, -d.z}},
      {8, {lo.x, lo.y, lo.z}, {d.x, 0, 0}, {0, 0, d.z}},
      {16, {lo.x, lo.y, hi.z}, {d.x, 0, 0}, {0, d.y, 0}},
      {32, {hi.x, lo.y, lo.z}, {-d.x, 0, 0}, {0, d.y, 0}},
  };
  // The face bit doubles as the smoothing mask, so no two faces share a group and the edges stay
  // hard.
  for (const Face& f : faces)
    if ((skip & f.bit) == 0) TiledPatch(f.origin, f.eu, f.ev, cell, tile, uint32_t(f.bit));
}

void MeshBuilder::Lathe(const Frame& f, const std::vector<Ring>& rings, int segments, bool flat, float vRepeat) {
  auto point = [&](float along, float radius, int k) {
    float a = 6.2831853f * float(k) / segments;
    return f.origin + f.axis * along + (f.side * std::cos(a) + f.up * std::sin(a)) * radius;
  };
  for (size_t r = 0; r + 1 < rings.size(); ++r) {
    const Ring& r0 = rings[r];
    const Ring& r1 = rings[r + 1];
    // Going around (increasing angle) then along +axis faces outward; a span that runs back
    // along the axis is wound the other way.
    bool forward = r1.along >= r0.along;
    uint16_t base = uint16_t(VertexCount());
    // Runs one step past the last side, so the seam has its own vertices with u = 1 beside those
    // with u = 0.
    for (int k = 0; k <= segments; ++k) {
      float u = float(k) / segments;
      Vertex(point(r0.along, r0.radius, k), u, vRepeat * float(r) / (rings.size() - 1));
      Vertex(point(r1.along, r1.radius, k), u, vRepeat * float(r + 1) / (rings.size() - 1));
    }
    for (int k = 0; k < segments; ++k) {
      uint16_t a = uint16_t(base + 2 * k), b = uint16_t(a + 2), c = uint16_t(a + 3), d = uint16_t(a + 1);
      // Flat sides alternate two smoothing sets, so each side keeps its own normal.
      uint32_t set = flat ? (k % 2 == 0 ? 2u : 4u) : 1u;
      // With an odd count the last side would get the same set as the first, which it touches;
      // five sides take 2, 4, 2, 4, 8.
      if (flat && segments % 2 == 1 && k == segments - 1) set = 8u;
      if (forward) {
        Triangle(a, b, c, set);
        Triangle(a, c, d, set);
      } else {
        Triangle(a, c, b, set);
        Triangle(a, d, c, set);
      }
    }
  }
}

// A fan around a centre vertex. Its smoothing set 16 is none of those Lathe uses, so the rim is
// not smoothed into the sides.
void MeshBuilder::Disc(const Frame& f, float along, float radius, int segments, bool facingAxis) {
  V3 centre = f.origin + f.axis * along;
  uint16_t c = Vertex(centre, 0.5f, 0.5f);
  uint16_t base = uint16_t(VertexCount());
  for (int k = 0; k <= segments; ++k) {
    float a = 6.2831853f * float(k) / segments;
    Vertex(centre + (f.side * std::cos(a) + f.up * std::sin(a)) * radius, 0.5f + 0.5f * std::cos(a),
           0.5f + 0.5f * std::sin(a));
  }
  for (int k = 0; k < segments; ++k) {
    uint16_t a = uint16_t(base + k), b = uint16_t(base + k + 1);
    if (facingAxis)
      Triangle(c, a, b, 16);
    else
      Triangle(c, b, a, 16);
  }
}

// Take FaceCount() before adding the shell and pass it here; swapping two corners of a triangle
// turns it over.
void MeshBuilder::FlipFrom(size_t firstFace) {
  for (size_t f = firstFace; f < FaceCount(); ++f) std::swap(faces_[f * 3 + 1], faces_[f * 3 + 2]);
}

MeshDesc MeshBuilder::ToDesc() const {
  MeshDesc m;
  m.name = name;
  m.material = material;
  for (const V3& p : positions_) {
    V3 f = WorldToFile(p);
    m.positions.insert(m.positions.end(), {f.x, f.y, f.z});
  }
  m.texCoords = uv_;
  m.faces = faces_;
  m.smoothing = smoothing_;
  return m;
}
