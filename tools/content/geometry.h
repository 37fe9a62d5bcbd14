#pragma once
// Meshes built in world axes (y up) and written in the 3DS file's axes: a world point (X, Y, Z)
// is stored as (-X, Z, Y), the inverse of the game's file-to-world mapping. The mapping is a
// rotation, so a triangle that is counter-clockwise seen from outside in the world is so in the
// file too.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/writer3ds.h"

struct V3 {
  float x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b);
V3 operator-(V3 a, V3 b);
V3 operator*(V3 a, float k);
V3 Cross(V3 a, V3 b);
float Dot(V3 a, V3 b);
float Length(V3 a);
V3 Normalised(V3 a);

// File position of a world point.
V3 WorldToFile(V3 w);

// One lathe ring: at distance `along` on the axis, with radius `radius`.
struct Ring {
  float along, radius;
};

// A right-handed frame for lathed parts: `axis` = `side` x `up`.
struct Frame {
  V3 origin, axis{1, 0, 0}, side{0, 1, 0}, up{0, 0, 1};
};
Frame FrameAlong(V3 origin, V3 axis);

class MeshBuilder {
 public:
  MeshBuilder(std::string name, std::string material);

  uint16_t Vertex(V3 p, float u, float v);
  void Triangle(uint16_t a, uint16_t b, uint16_t c, uint32_t smoothing);
  // A flat patch origin + s * eu + t * ev (s, t in 0..1) facing eu x ev, cut into nu x nv cells;
  // texture coordinates run from (u0, v0) at the origin to (u1, v1) at the far corner.
  void Patch(V3 origin, V3 eu, V3 ev, int nu, int nv, float u0, float v0, float u1, float v1,
             uint32_t smoothing = 1);
  // The same with cells of at most `cell` units and texture repeated every `tile` units.
  void TiledPatch(V3 origin, V3 eu, V3 ev, float cell, float tile, uint32_t smoothing = 1);
  // An axis-aligned box facing outward; `skip` bits leave faces out (1 +x, 2 -x, 4 +y, 8 -y,
  // 16 +z, 32 -z).
  void Box(V3 lo, V3 hi, float cell, float tile, int skip = 0);
  // A surface of revolution through `rings` (along increasing or decreasing positions), smooth
  // around unless `flat`; each span between two rings gets its own vertices so its edges stay hard.
  void Lathe(const Frame& f, const std::vector<Ring>& rings, int segments, bool flat, float vRepeat = 1.0f);
  // A disc closing a lathe, facing along +axis when `facingAxis`, else against it.
  void Disc(const Frame& f, float along, float radius, int segments, bool facingAxis);

  // Reverses the winding of every triangle added since `firstFace` (a count of triangles), for
  // shells seen from inside.
  void FlipFrom(size_t firstFace);
  size_t FaceCount() const { return smoothing_.size(); }

  MeshDesc ToDesc() const;
  size_t VertexCount() const { return positions_.size(); }

  std::string name;
  std::string material;

 private:
  std::vector<V3> positions_;
  std::vector<float> uv_;
  std::vector<uint16_t> faces_;
  std::vector<uint32_t> smoothing_;
};
