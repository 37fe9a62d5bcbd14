#pragma once
// The 3DS chunk reader: the whole file in one buffer, walked chunk by chunk.
#include <cstddef>
#include <cstdint>

#include "model/scene.h"

struct ChunkRef {
  uint16_t id = 0;
  uint32_t dataStart = 0;  // buffer position just after the 6-byte header
  uint32_t end = 0;        // position just after the chunk's last byte
};

class Loader3ds : public Scene {
 public:
  Loader3ds() = default;
  Loader3ds(const Loader3ds&) = delete;
  Loader3ds& operator=(const Loader3ds&) = delete;
  ~Loader3ds() override;
  bool Load(const char* path) override;

  char objectName[100] = {};  // name of the named object being read
  bool readError = false;     // a read ran past the buffer; informational only
  uint8_t* buffer = nullptr;  // the whole file during a load, null otherwise
  uint32_t bufferSize = 0;
  uint32_t cursor = 0;        // read position in buffer, always below bufferSize

  // The chunk walk's private steps are declared by the reader's implementation below.
 private:
  // One entry of a parent's table of handled child ids; a handler returning false abandons the
  // record being read (only the reflection map does).
  template <typename Record>
  struct ChildReader {
    uint16_t id;
    bool (Loader3ds::*read)(const ChunkRef& child, Record& record);
  };

  // Fills `buffer` with every byte of the open file, sized when it starts; false when the file is
  // not a regular one, is empty, or delivers fewer bytes (it shrank meanwhile, or a read failed).
  bool ReadFile(int fd);
  void ReleaseBuffer();
  bool Parse();

  // List entries this load may still create beyond the bytes of their chunks; set by Parse.
  uint32_t unbackedEntriesLeft = 0;

  // Cursor reads: a read never takes the buffer's last byte; a failed one yields zero.
  bool Take(uint8_t* out, uint32_t width);
  bool TakeNothing(uint8_t* out, uint32_t width);  // the failed read: zeros and readError
  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  float ReadFloat();
  void Seek(uint32_t position);
  void ReadString(char* dest, uint32_t capacity);
  // Fills the chunk (a length that cannot be read counts as 0); false when a walk cannot step
  // over it: the header was not read whole or its length is below 6.
  bool ReadHeader(ChunkRef& chunk);
  // The walks over a parent's children: by wanted id, and over all with a handler table.
  bool FindChild(const ChunkRef& parent, uint16_t id, ChunkRef& found);
  template <typename Record, size_t N>
  bool VisitChildren(const ChunkRef& parent, const ChildReader<Record> (&readers)[N],
                     Record& record);
  // `count` limited to the records of `width` bytes that the chunk and the buffer still hold.
  uint32_t CountThatFits(uint32_t count, uint32_t width, const ChunkRef& chunk) const;
  // `count` itself while unbackedEntriesLeft covers the records the chunk does not hold (taking
  // them from it), otherwise only the records it holds.
  uint32_t GrantCount(uint32_t count, uint32_t width, const ChunkRef& chunk);

  void ReadColour(const ChunkRef& colourChunk, float rgb[3]);
  float ReadPercentage(const ChunkRef& percentageChunk);
  ChunkRef ReadFirstInner(const ChunkRef& chunk);

  void ReadMaterial(const ChunkRef& chunk);
  void ReadMesh(const ChunkRef& chunk);
  void ReadLight(const ChunkRef& chunk);
  void ReadCamera(const ChunkRef& chunk);

  // Sets the vertex count of a mesh being read (Mesh::SetVertexCount), large meshes with room
  // for their split copies.
  void SizeVertexLists(Mesh& mesh, uint32_t count);
  bool ReadVertices(const ChunkRef& chunk, Mesh& mesh);
  bool ReadFaceList(const ChunkRef& chunk, Mesh& mesh);
  bool ReadTexCoords(const ChunkRef& chunk, Mesh& mesh);
  bool ReadMatrix(const ChunkRef& chunk, Mesh& mesh);
  bool ReadMaterialGroup(const ChunkRef& chunk, Mesh& mesh);
  bool ReadSmoothing(const ChunkRef& chunk, Mesh& mesh);

  bool ReadMaterialName(const ChunkRef& chunk, Material& material);
  bool ReadAmbient(const ChunkRef& chunk, Material& material);
  bool ReadDiffuse(const ChunkRef& chunk, Material& material);
  bool ReadSpecular(const ChunkRef& chunk, Material& material);
  bool ReadShininess(const ChunkRef& chunk, Material& material);
  bool ReadTransparency(const ChunkRef& chunk, Material& material);
  bool ReadFlatShading(const ChunkRef& chunk, Material& material);
  bool ReadShading(const ChunkRef& chunk, Material& material);
  bool ReadTextureMap1(const ChunkRef& chunk, Material& material);
  bool ReadTextureMap2(const ChunkRef& chunk, Material& material);
  bool ReadOpacityMap(const ChunkRef& chunk, Material& material);
  bool ReadReflectionMap(const ChunkRef& chunk, Material& material);
  bool ReadBumpMap(const ChunkRef& chunk, Material& material);
  bool ReadSpecularMap(const ChunkRef& chunk, Material& material);
  void ReadTextureMap(const ChunkRef& chunk, TextureMap& map);

  bool ReadMapStrength(const ChunkRef& chunk, TextureMap& map);
  bool ReadMapFileName(const ChunkRef& chunk, TextureMap& map);
  bool ReadMapUScale(const ChunkRef& chunk, TextureMap& map);
  bool ReadMapVScale(const ChunkRef& chunk, TextureMap& map);
  bool ReadMapUOffset(const ChunkRef& chunk, TextureMap& map);
  bool ReadMapVOffset(const ChunkRef& chunk, TextureMap& map);
  bool ReadMapRotation(const ChunkRef& chunk, TextureMap& map);

  bool ReadLightColour(const ChunkRef& chunk, SceneLight& light);
  bool ReadSpotlight(const ChunkRef& chunk, SceneLight& light);
  bool ReadInnerRange(const ChunkRef& chunk, SceneLight& light);
  bool ReadOuterRange(const ChunkRef& chunk, SceneLight& light);
  bool ReadCameraRanges(const ChunkRef& chunk, SceneCamera& camera);
};
