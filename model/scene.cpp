// Records of one 3DS scene and the operations shared by every reader.
#include "model/scene.h"

#include <sys/mman.h>

#include <cmath>
#include <cstdint>

Vec3 Normalise(Vec3 v) {
  float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0.0f) return v;
  float inverse = 1.0f / length;
  return Vec3{v.x * inverse, v.y * inverse, v.z * inverse};
}

void MapPages(void* begin, size_t bytes) {
  // Below this, the call would cost about what the faults it saves do.
  constexpr size_t kPage = 4096, kLeastBytes = 16 * kPage;
  if (bytes < kLeastBytes) return;
  uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + kPage - 1) & ~(kPage - 1);
  uintptr_t last = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~(kPage - 1);
  // Only a hint: where the system cannot (before Linux 5.14), the pages fault in as they are used.
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

void Mesh::SetVertexCount(size_t count) {
  ReserveMapped(positions, count);
  ReserveMapped(normals, count);
  ReserveMapped(texCoords, count);
  positions.resize(count);
  normals.resize(count);
  texCoords.resize(count);
}

void Mesh::SetFaceCount(size_t count) {
  ReserveMapped(faces, count);
  ReserveMapped(faceIndices, count);
  faces.resize(count);
  faceIndices.resize(count);
}

void Scene::Clear() {
  meshes.clear();
  lights.clear();
  materials.clear();
}

Material* Scene::FindMaterial(const std::string& wanted) {
  for (Material& material : materials) {
    if (material.name == wanted) return &material;
  }
  return nullptr;
}
