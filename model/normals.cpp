// Face normals, smoothing-group split and vertex normals of a mesh.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/scene.h"

namespace {

// Corner indices are 16-bit, so a mesh holds at most this many vertices, split copies included.
constexpr size_t kMaxVertices = 65536;

// For every vertex, the faces that use it, in face order and corner order a, b, c (a face that
// names a vertex twice is listed twice). Stored flat: faces of vertex v are
// faceOf[first[v] .. first[v + 1]).
struct VertexFaces {
  std::vector<uint32_t> first;
  std::vector<uint32_t> faceOf;

  void Build(const std::vector<Face>& faces, size_t vertexCount) {
    first.assign(vertexCount + 1, 0);
    for (const Face& f : faces) {
      ++first[f.a + 1];
      ++first[f.b + 1];
      ++first[f.c + 1];
    }
    for (size_t v = 0; v < vertexCount; ++v) first[v + 1] += first[v];
    faceOf.resize(faces.size() * 3);
    std::vector<uint32_t> next(first.begin(), first.end() - 1);
    for (uint32_t i = 0; i < faces.size(); ++i) {
      faceOf[next[faces[i].a]++] = i;
      faceOf[next[faces[i].b]++] = i;
      faceOf[next[faces[i].c]++] = i;
    }
  }
};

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
  // copy. Once the 16-bit index space is full, the remaining sets share the vertex.
  std::vector<uint32_t> sets;
  std::vector<uint16_t> copyOf;
  for (size_t v = 0; v < vertexCount; ++v) {
    const uint32_t* listBegin = vertexFaces.faceOf.data() + vertexFaces.first[v];
    const uint32_t* listEnd = vertexFaces.faceOf.data() + vertexFaces.first[v + 1];
    if (listBegin == listEnd) continue;
    uint32_t firstSet = faces[*listBegin].smoothingGroups;
    bool allSame = std::all_of(listBegin, listEnd, [&](uint32_t f) {
      return faces[f].smoothingGroups == firstSet;
    });
    if (allSame) continue;

    sets.clear();
    for (const uint32_t* f = listBegin; f != listEnd; ++f) {
      uint32_t set = faces[*f].smoothingGroups;
      if (std::find(sets.begin(), sets.end(), set) == sets.end()) sets.push_back(set);
    }
    copyOf.assign(sets.size(), uint16_t(v));
    for (size_t k = 1; k < sets.size() && positions.size() < kMaxVertices; ++k) {
      positions.push_back(positions[v]);
      normals.push_back(normals[v]);
      texCoords.push_back(texCoords[v]);
      copyOf[k] = uint16_t(positions.size() - 1);
    }
    for (const uint32_t* f = listBegin; f != listEnd; ++f) {
      Face& face = faces[*f];
      size_t k = size_t(std::find(sets.begin(), sets.end(), face.smoothingGroups) - sets.begin());
      if (k != 0) Redirect(face, uint16_t(v), copyOf[k]);
    }
  }

  // Vertex normals: each vertex sums its faces in face order, as a rebuilt face list would.
  std::vector<Vec3> sums(positions.size());
  for (const Face& f : faces) {
    for (uint16_t corner : {f.a, f.b, f.c}) {
      sums[corner].x += f.normal.x;
      sums[corner].y += f.normal.y;
      sums[corner].z += f.normal.z;
    }
  }
  for (size_t v = 0; v < positions.size(); ++v) normals[v] = Normalise(sums[v]);

  for (size_t i = 0; i < faces.size(); ++i) {
    faceIndices[i] = FaceIndices{faces[i].a, faces[i].b, faces[i].c};
  }
}
