// Face normals, smoothing-group split and vertex normals of a mesh.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/scene.h"

namespace {

// For every vertex, the faces that use it, in face order and corner order a, b, c (a face that
// names a vertex twice is listed twice). Stored flat: faces of vertex v are
// faceOf[first[v] .. first[v + 1]).
struct VertexFaces {
  std::vector<uint32_t> first;
  std::vector<uint32_t> faceOf;

  // A counting sort in place: counts land two places ahead, their running sums one place ahead
  // (the start of each vertex), and placing every corner moves that start on to the vertex's end,
  // which is the next vertex's start.
  void Build(const std::vector<Face>& faces, size_t vertexCount) {
    ReserveMapped(first, vertexCount + 2);
    first.assign(vertexCount + 2, 0);
    for (const Face& f : faces) {
      ++first[f.a + 2];
      ++first[f.b + 2];
      ++first[f.c + 2];
    }
    for (size_t v = 2; v < first.size(); ++v) first[v] += first[v - 1];
    ReserveMapped(faceOf, faces.size() * 3);
    faceOf.resize(faces.size() * 3);
    for (uint32_t i = 0; i < faces.size(); ++i) {
      faceOf[first[faces[i].a + 1]++] = i;
      faceOf[first[faces[i].b + 1]++] = i;
      faceOf[first[faces[i].c + 1]++] = i;
    }
    first.pop_back();
  }

  const uint32_t* Begin(size_t v) const { return faceOf.data() + first[v]; }
  const uint32_t* End(size_t v) const { return faceOf.data() + first[v + 1]; }
};

// The distinct smoothing sets of the faces listed in [begin, end), in the order first met.
void DistinctSets(const std::vector<Face>& faces, const uint32_t* begin, const uint32_t* end,
                  std::vector<uint32_t>& sets) {
  sets.clear();
  if (begin == end) return;
  uint32_t firstSet = faces[*begin].smoothingGroups;
  sets.push_back(firstSet);
  if (std::all_of(begin, end, [&](uint32_t f) { return faces[f].smoothingGroups == firstSet; })) {
    return;
  }
  for (const uint32_t* f = begin + 1; f != end; ++f) {
    uint32_t set = faces[*f].smoothingGroups;
    if (std::find(sets.begin(), sets.end(), set) == sets.end()) sets.push_back(set);
  }
}

Vec3 FaceNormal(const Position& pa, const Position& pb, const Position& pc) {
  Vec3 e1{pb.x - pa.x, pb.y - pa.y, pb.z - pa.z};
  Vec3 e2{pb.x - pc.x, pb.y - pc.y, pb.z - pc.z};
  Vec3 n{e2.y * e1.z - e2.z * e1.y, e2.z * e1.x - e2.x * e1.z, e2.x * e1.y - e2.y * e1.x};
  return Normalise(n);
}

void Redirect(Face& face, uint16_t from, uint16_t to) {
  if (face.a == from) face.a = to;
  if (face.b == from) face.b = to;
  if (face.c == from) face.c = to;
}

}  // namespace

void Mesh::ComputeNormals() {
  // A face naming a vertex the mesh lacks can only come from a damaged file; it is dropped so
  // that no step below indexes outside the vertex lists.
  size_t vertexCount = positions.size();
  faces.erase(std::remove_if(faces.begin(), faces.end(),
                             [vertexCount](const Face& f) {
                               return f.a >= vertexCount || f.b >= vertexCount ||
                                      f.c >= vertexCount;
                             }),
              faces.end());
  SetFaceCount(faces.size());

  for (Face& f : faces) f.normal = FaceNormal(positions[f.a], positions[f.b], positions[f.c]);

  VertexFaces vertexFaces;
  vertexFaces.Build(faces, vertexCount);

  // Smoothing split: faces of the first set met at a vertex keep it, each further set gets a
  // copy. Once the 16-bit index space is full, the remaining sets share the vertex. The copies
  // are counted first so that the per-vertex lists grow once.
  std::vector<uint32_t> sets;
  std::vector<uint32_t> splitVertices;
  size_t copies = 0;
  for (size_t v = 0; v < vertexCount; ++v) {
    DistinctSets(faces, vertexFaces.Begin(v), vertexFaces.End(v), sets);
    if (sets.size() < 2) continue;
    splitVertices.push_back(uint32_t(v));
    copies += sets.size() - 1;
  }
  size_t finalCount = std::max(vertexCount, std::min(vertexCount + copies, kMaxVertices));
  ReserveMapped(positions, finalCount);
  ReserveMapped(normals, finalCount);
  ReserveMapped(texCoords, finalCount);

  std::vector<uint16_t> copyOf;
  for (uint32_t v : splitVertices) {
    DistinctSets(faces, vertexFaces.Begin(v), vertexFaces.End(v), sets);
    copyOf.assign(sets.size(), uint16_t(v));
    for (size_t k = 1; k < sets.size() && positions.size() < kMaxVertices; ++k) {
      positions.push_back(positions[v]);
      normals.push_back(normals[v]);
      texCoords.push_back(texCoords[v]);
      copyOf[k] = uint16_t(positions.size() - 1);
    }
    for (const uint32_t* f = vertexFaces.Begin(v); f != vertexFaces.End(v); ++f) {
      Face& face = faces[*f];
      size_t k = size_t(std::find(sets.begin(), sets.end(), face.smoothingGroups) - sets.begin());
      if (k != 0) Redirect(face, uint16_t(v), copyOf[k]);
    }
  }

  // Vertex normals: each vertex sums its faces in face order, as a rebuilt face list would; the
  // sums are kept in the normals themselves.
  std::fill(normals.begin(), normals.end(), Vec3{});
  for (const Face& f : faces) {
    for (uint16_t corner : {f.a, f.b, f.c}) {
      normals[corner].x += f.normal.x;
      normals[corner].y += f.normal.y;
      normals[corner].z += f.normal.z;
    }
  }
  for (Vec3& normal : normals) normal = Normalise(normal);

  for (size_t i = 0; i < faces.size(); ++i) {
    faceIndices[i] = FaceIndices{faces[i].a, faces[i].b, faces[i].c};
  }
}
