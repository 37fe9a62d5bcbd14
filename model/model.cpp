// Models compiled into display lists, and the library of the four entity models.
#include "model/model.h"

#include <GL/glext.h>

#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>

namespace {

const char* const kLibraryFiles[4] = {
    "resources/pipebomb.3ds",
    "resources/dynamite.3ds",
    "resources/robot.3ds",
    "resources/healthcross.3ds",
};

// A texture name from a model file may name a file in a subfolder of "textures/", but nothing
// that can leave it: an absolute name or a ".." component is refused. Only '/' separates
// components; '\\' is an ordinary character in a file name here.
bool StaysInTextureFolder(const char* name) {
  if (name[0] == '/') return false;
  for (const char* part = name;;) {
    const char* slash = std::strchr(part, '/');
    size_t length = slash != nullptr ? size_t(slash - part) : std::strlen(part);
    if (length == 2 && part[0] == '.' && part[1] == '.') return false;
    if (slash == nullptr) return true;
    part = slash + 1;
  }
}

// File axes to world axes: (x, y, z) -> (-x, z, y).
Vec3 ToWorld(float x, float y, float z) { return Vec3{-x, z, y}; }

}  // namespace

bool Model::Build(const char* fileName, float newScale) {
  if (!scene.Load(fileName)) return false;
  scale = newScale;
  // Bombs size their collision boxes by the extents: a texture that fails to load must not
  // change them, so they are measured before the textures may end the build.
  MeasureExtents();
  if (!LoadTextures()) return false;
  std::cout << "Building display list for " << fileName << "..." << std::endl;
  displayList = glGenLists(1);
  glNewList(displayList, GL_COMPILE);
  glEnable(GL_LIGHTING);
  RecordMeshes();
  glDisable(GL_TEXTURE_2D);
  glEndList();
  return true;
}

void Model::Clear() {
  scene.Clear();
  if (displayList != 0) glDeleteLists(displayList, 1);
  displayList = 0;
  for (Texture& texture : textures) {
    if (texture.textureId != 0) glDeleteTextures(1, &texture.textureId);
    texture.textureId = 0;
    texture.ReleasePixels();
  }
  extentX = extentY = extentZ = 0;
}

std::string MissingTexture(const Scene& scene) {
  int slot = 0;
  for (const Material& material : scene.materials) {
    const char* name = material.maps[0].fileName;
    if (name[0] == '\0' || slot >= kModelTextureSlots) continue;
    if (!StaysInTextureFolder(name) || access((std::string("textures/") + name).c_str(), R_OK) != 0) return name;
    ++slot;
  }
  return "";
}

bool Model::LoadTextures() {
  int slot = 0;
  for (Material& material : scene.materials) {
    const char* name = material.maps[0].fileName;
    if (name[0] == '\0' || slot >= kModelTextureSlots) {
      material.textureSlot = -1;
      continue;
    }
    std::string path = std::string("textures/") + name;
    std::cerr << "loading... " << path << std::endl;
    if (!StaysInTextureFolder(name) || !textures[slot].Load(path.c_str())) {
      std::cerr << "Error loading texture " << path << std::endl;
      return false;
    }
    textures[slot].Upload(true);
    textures[slot].ReleasePixels();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    Texture::SetMaxAnisotropy();
    material.textureSlot = slot;
    ++slot;
  }
  return true;
}

void Model::MeasureExtents() {
  // The box starts at the origin, so it always contains it.
  float minX = 0, minY = 0, minZ = 0, maxX = 0, maxY = 0, maxZ = 0;
  for (const Mesh& mesh : scene.meshes) {
    for (const Position& p : mesh.positions) {
      if (p.x < minX) minX = p.x;
      if (p.x > maxX) maxX = p.x;
      if (p.y < minY) minY = p.y;
      if (p.y > maxY) maxY = p.y;
      if (p.z < minZ) minZ = p.z;
      if (p.z > maxZ) maxZ = p.z;
    }
  }
  extentX = (maxX - minX) * scale;
  extentY = (maxZ - minZ) * scale;
  extentZ = (maxY - minY) * scale;
}

void Model::RecordMeshes() {
  int32_t lastMaterial = -1;
  Vec3 lastNormal;
  for (const Mesh& mesh : scene.meshes) {
    if (mesh.materialIds.empty()) continue;
    int32_t id = mesh.materialIds[0];
    if (id < 0 || size_t(id) >= scene.materials.size()) continue;
    const Material& material = scene.materials[id];
    bool changesMaterial = material.index != lastMaterial;
    if (changesMaterial) {
      lastMaterial = material.index;
      RecordTextureState(material);
    }
    bool textured = material.textureSlot != -1;
    glBegin(GL_TRIANGLES);
    for (const FaceIndices& face : mesh.faceIndices) {
      for (uint16_t corner : {face.a, face.b, face.c}) {
        const Vec3& n = mesh.normals[corner];
        Vec3 normal = ToWorld(n.x, n.y, n.z);
        if (normal.x != lastNormal.x || normal.y != lastNormal.y || normal.z != lastNormal.z) {
          glNormal3f(normal.x, normal.y, normal.z);
          lastNormal = normal;
        }
        if (textured) glTexCoord2f(mesh.texCoords[corner].u, mesh.texCoords[corner].v);
        if (changesMaterial) RecordMaterialColours(material);
        const Position& p = mesh.positions[corner];
        Vec3 vertex = ToWorld(p.x, p.y, p.z);
        glVertex3f(vertex.x, vertex.y, vertex.z);
      }
    }
    glEnd();
  }
}

void Model::RecordTextureState(const Material& material) {
  if (material.textureSlot < 0 || material.textureSlot >= kModelTextureSlots) {
    glDisable(GL_TEXTURE_2D);
    return;
  }
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, textures[material.textureSlot].textureId);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void Model::RecordMaterialColours(const Material& material) {
  // Alpha 1: models are drawn with blending and alpha testing off, so it has no visible effect.
  const float diffuse[4] = {material.diffuse[0], material.diffuse[1], material.diffuse[2], 1.0f};
  const float ambient[4] = {material.ambient[0], material.ambient[1], material.ambient[2], 1.0f};
  const float specular[4] = {material.specular[0], material.specular[1], material.specular[2],
                             1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material.shininess * 128.0f);
}

ModelLibrary& ModelLibrary::Instance() {
  static ModelLibrary* library = new ModelLibrary();
  return *library;
}

void ModelLibrary::LoadAll() {
  for (int slot = 0; slot < 4; ++slot) models[slot].Build(kLibraryFiles[slot], 1.0f);
}

Model& ModelLibrary::GetModel(int slot) {
  if (slot < 0 || slot >= 4) slot = 0;
  return models[slot];
}

const char* ModelLibrary::FileName(int slot) { return kLibraryFiles[slot]; }

Model& ModelLibrary::Drone() {
  if (!droneBuilt) drone.Build("resources/drone.3ds", 1.0f);
  droneBuilt = true;
  return drone;
}
