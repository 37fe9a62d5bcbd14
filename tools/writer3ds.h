#pragma once
// A small 3DS writer: nested chunks with their lengths filled in, and whole scenes built from
// plain descriptions. The content generator and the reader's tests share it.
#include <cstdint>
#include <string>
#include <vector>

class ChunkWriter {
 public:
  // Opens a chunk; its length is written when the matching End closes it.
  void Begin(uint16_t id);
  void End();
  void U8(uint8_t v);
  void U16(uint16_t v);
  void U32(uint32_t v);
  void Float(float v);
  // Writes the characters and the terminating zero.
  void String(const std::string& s);
  void Bytes(const void* data, size_t size);
  // A header with a length of the caller's choice, for malformed files in tests.
  void RawHeader(uint16_t id, uint32_t length);
  bool WriteFile(const std::string& path) const;

  std::vector<uint8_t> bytes;

 private:
  std::vector<size_t> open_;
};

struct MaterialDesc {
  std::string name;
  float ambient[3] = {0.2f, 0.2f, 0.2f};
  float diffuse[3] = {0.8f, 0.8f, 0.8f};
  float specular[3] = {0.1f, 0.1f, 0.1f};
  int shininessPercent = 20;     // written as an integer percentage chunk
  int transparencyPercent = 0;
  int shading = 3;               // 3DS shading mode (3 = Phong)
  std::string textureFile;       // texture map 1 file name, empty for none (at most 19 characters)
};

struct MeshDesc {
  std::string name;
  std::vector<float> positions;         // x, y, z per vertex, file axes
  std::vector<float> texCoords;         // u, v per vertex, or empty
  std::vector<uint16_t> faces;          // a, b, c per triangle
  std::vector<uint32_t> smoothing;      // one set per triangle, or empty for no smoothing chunk
  std::string material;                 // material group naming every face, or empty for none
};

struct LightDesc {
  std::string name;
  float position[3] = {};
  float color[3] = {1, 1, 1};
};

struct SceneDesc {
  std::vector<MaterialDesc> materials;
  std::vector<MeshDesc> meshes;
  std::vector<LightDesc> lights;
};

// Appends one chunk of each kind to `w` (inside an open parent).
void WriteMaterial(ChunkWriter& w, const MaterialDesc& m);
void WriteMesh(ChunkWriter& w, const MeshDesc& m);
void WriteLight(ChunkWriter& w, const LightDesc& l);

// A whole file: main chunk, editor chunk with materials, meshes and lights.
std::vector<uint8_t> Build3ds(const SceneDesc& scene);
bool Write3ds(const std::string& path, const SceneDesc& scene);
