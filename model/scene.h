#pragma once
// The content of one 3DS file: meshes, materials, lights and cameras.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

// Divides by the length; a zero vector stays zero.
Vec3 Normalise(Vec3 v);

// Maps the whole pages inside [begin, begin + bytes) for writing in one call (large ranges only).
// A fresh page otherwise costs a fault on its first write, and a large mesh's lists span hundreds
// of pages; where faults are dear (virtual machines) that is most of a load.
void MapPages(void* begin, size_t bytes);

// Room for `count` entries whose pages are mapped before anything is written to them: what the
// list holds is copied into a new block only after that block is mapped.
template <typename T>
void ReserveMapped(std::vector<T>& list, size_t count) {
  if (count > list.capacity()) {
    std::vector<T> grown;
    grown.reserve(count);
    MapPages(grown.data(), count * sizeof(T));
    grown.assign(list.begin(), list.end());
    list.swap(grown);
  } else if (count > list.size()) {
    MapPages(list.data() + list.size(), (count - list.size()) * sizeof(T));
  }
}

struct TexCoord {
  float u = 0, v = 0;
};

struct Position {
  float x = 0, y = 0, z = 0, w = 0;  // w is 1.0 once read from the file
};

struct FaceIndices {
  uint16_t a = 0, b = 0, c = 0;
};

struct Face {
  uint16_t a = 0, b = 0, c = 0;   // vertex indices; the normals step may redirect to split copies
  uint32_t smoothingGroups = 1;   // smoothing-group bit set; 1 when the file gives none
  Vec3 normal;                    // unit face normal, filled by Mesh::ComputeNormals
  int32_t material = -1;          // position in Scene::materials of the group listing this face
};

class SceneObject {
 public:
  SceneObject() = default;
  // Declared so that records keep their moves: a mesh moves into its scene's list, not copies.
  SceneObject(const SceneObject&) = default;
  SceneObject(SceneObject&&) noexcept = default;
  SceneObject& operator=(const SceneObject&) = default;
  SceneObject& operator=(SceneObject&&) noexcept = default;
  virtual ~SceneObject() = default;
  virtual std::string& Name() { return name; }
  virtual void SetName(const std::string& newName) { name = newName; }

  std::string name;
};

class Mesh : public SceneObject {
 public:
  // Corner indices are 16-bit, so a mesh holds at most this many vertices, split copies included.
  static constexpr size_t kMaxVertices = 65536;

  // Face normals, smoothing-group split, vertex normals and faceIndices (normals.cpp).
  void ComputeNormals();
  // Resizes positions, normals and texCoords together; new entries are zero.
  void SetVertexCount(size_t count);
  // Resizes faces and faceIndices together.
  void SetFaceCount(size_t count);

  std::vector<Position> positions;       // as read, w = 1
  std::vector<Vec3> normals;             // per-vertex unit normals after ComputeNormals
  std::vector<TexCoord> texCoords;       // (0, 0) where the file gives none
  std::vector<FaceIndices> faceIndices;  // the triangles to draw
  std::vector<Face> faces;
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // local axes, unused
  std::vector<int32_t> materialIds;      // per material group: position in Scene::materials
  // Counts as the file gave them, before ComputeNormals drops bad faces and splits vertices;
  // written by the reader, read by the scene tool and the tests.
  uint32_t fileVertexCount = 0;
  uint32_t fileFaceCount = 0;
};

struct TextureMap {
  float strength = 0;
  char fileName[256] = {};  // at most 19 characters from the file
  float uScale = 1.0f;
  float vScale = 1.0f;
  float uOffset = 0;
  float vOffset = 0;
  float rotation = 0;
};

class Material : public SceneObject {
 public:
  int32_t textureSlot = -1;  // texture number of the first map, or -1; set by Model::Build
  int32_t index = 0;         // own position in Scene::materials
  TextureMap maps[6];        // texture 1, texture 2, opacity, reflection, bump, specular
  float ambient[3] = {};
  float diffuse[3] = {};
  float specular[3] = {};
  float shininess = 0;     // 0..1
  float transparency = 0;  // 0..1
  int32_t shading = 2;     // the file's shading mode, 0..4
};

class SceneLight : public SceneObject {
 public:
  Vec3 position;
  float color[3] = {};
  Vec3 target;
  float hotspot = 0;
  float falloff = 0;
  float outerRange = 1000.0f;
  float innerRange = 100.0f;
};

class SceneCamera : public SceneObject {
 public:
  Vec3 position;
  Vec3 target;
  float bank = 0;
  float fieldOfView = 0;  // 2400 / lens
  float nearRange = 10.0f;
  float farRange = 10000.0f;
};

class Scene {
 public:
  virtual ~Scene() = default;
  // Replaces meshes, lights and materials with the file's content; true when it was read.
  virtual bool Load(const char* path) = 0;
  // Empties meshes, lights and materials; cameras stay.
  virtual void Clear();
  // The first material with exactly this name, or null.
  Material* FindMaterial(const std::string& wanted);

  std::vector<SceneCamera> cameras;
  std::vector<SceneLight> lights;
  std::vector<Mesh> meshes;
  std::vector<Material> materials;
};
