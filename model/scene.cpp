// Records of one 3DS scene and the operations shared by every reader.
#include "model/scene.h"

#include <cmath>

Vec3 Normalise(Vec3 v) {
  float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0.0f) return v;
  float inverse = 1.0f / length;
  return Vec3{v.x * inverse, v.y * inverse, v.z * inverse};
}

void Mesh::SetVertexCount(size_t count) {
  positions.resize(count);
  normals.resize(count);
  texCoords.resize(count);
}

void Mesh::SetFaceCount(size_t count) {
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
