// The 3DS chunk reader: the whole file is copied once into `buffer` and walked from memory.
// Every read is bounded by the buffer and every walk by its parent chunk; lists take the sizes
// the file gives them, so a damaged file yields zeros where its bytes run out rather than a fault.
#include "model/loader3ds.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Chunk ids of the subset the game reads.
constexpr uint16_t kMain = 0x4D4D;
constexpr uint16_t kEditor = 0x3D3D;
constexpr uint16_t kMaterial = 0xAFFF;
constexpr uint16_t kNamedObject = 0x4000;
constexpr uint16_t kTriangleMesh = 0x4100;
constexpr uint16_t kLight = 0x4600;
constexpr uint16_t kCamera = 0x4700;
constexpr uint16_t kMapFileName = 0xA300;

constexpr uint32_t kHeaderSize = 6;
// List entries a load may create beyond the bytes of their chunks (four lists of the largest
// count): a file of many small meshes each declaring 65535 vertices would otherwise need
// gigabytes for a few kilobytes of input.
constexpr uint32_t kUnbackedEntries = 4 * 65536;
// From this many vertices on (positions alone then take 128 KiB), a mesh's per-vertex lists get
// room for the most vertices a mesh can hold; see SizeVertexLists.
constexpr uint32_t kRoomyVertexCount = 8192;
constexpr uint32_t kObjectNameCapacity = 99;
constexpr uint32_t kMaterialNameCapacity = 30;
constexpr uint32_t kReflectionNameCapacity = 30;
constexpr uint32_t kMapNameCapacity = 20;
constexpr uint32_t kGroupNameCapacity = 20;

constexpr float kByteToUnit = 0.003921569f;  // 1/255
constexpr float kPercentToUnit = 0.01f;

// Memory for a file's bytes, its pages mapped before the copy. A block of its own, so that a large
// file gets huge pages: copied into a thousand fresh small pages, a fault each, a large arena
// loaded about a third slower.
uint8_t* NewFileBuffer(uint32_t size) {
  constexpr uint32_t kHugePage = 2u << 20;
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  // Only a hint; below a huge page it would only make a small file's one page a large one.
  if (size >= kHugePage) madvise(block, size, MADV_HUGEPAGE);
  MapPages(block, size);
  return static_cast<uint8_t*>(block);
}

float Clamp01(float v) {
  if (v < 0.0f) return 0.0f;
  if (v > 1.0f) return 1.0f;
  return v;
}

}  // namespace

Loader3ds::~Loader3ds() { ReleaseBuffer(); }

bool Loader3ds::Load(const char* path) {
  // Opened without waiting: a FIFO at a model's path is refused below instead of holding the game.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool filled = ReadFile(fd);
  close(fd);
  if (!filled) return false;
  Clear();
  bool parsed = Parse();
  ReleaseBuffer();
  return parsed;
}

bool Loader3ds::ReadFile(int fd) {
  // Only a regular file's size can be trusted. An empty file fails like a short read would; a
  // size the cursor cannot address is refused.
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_size <= 0 || uint64_t(st.st_size) >= 0xFFFFFFFFull) return false;
  uint32_t size = uint32_t(st.st_size);
  buffer = NewFileBuffer(size);
  if (buffer == nullptr) return false;
  bufferSize = size;
  // The file is copied, never mapped: a mapped file that shrinks under the game (or a page that
  // cannot be read back) would end it with SIGBUS, where a short read here only fails this load.
  uint32_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += uint32_t(n);
  }
  if (got != size) {
    ReleaseBuffer();
    return false;
  }
  return true;
}

void Loader3ds::ReleaseBuffer() {
  if (buffer != nullptr) munmap(buffer, bufferSize);
  buffer = nullptr;
  bufferSize = 0;
}

bool Loader3ds::Parse() {
  cursor = 0;
  readError = false;
  unbackedEntriesLeft = kUnbackedEntries;
  ChunkRef main;
  ReadHeader(main);
  if (main.id != kMain) return false;
  ChunkRef editor;
  if (!FindChild(main, kEditor, editor)) return false;

  // Every material before any object, so a group may name a material defined after its mesh.
  ChunkRef chunk;
  while (FindChild(editor, kMaterial, chunk)) {
    ReadMaterial(chunk);
    // One shorter than its own header: searching on from its end would read it again.
    if (chunk.end < chunk.dataStart) break;
    Seek(chunk.end);
  }

  Seek(editor.dataStart);
  while (FindChild(editor, kNamedObject, chunk)) {
    ReadString(objectName, kObjectNameCapacity);
    // Only the id decides the kind, whatever the length says.
    ChunkRef object;
    ReadHeader(object);
    if (object.id == kTriangleMesh) ReadMesh(object);
    if (object.id == kLight) ReadLight(object);
    if (object.id == kCamera) ReadCamera(object);
    if (chunk.end < chunk.dataStart) break;
    Seek(chunk.end);
  }

  for (Mesh& mesh : meshes) mesh.ComputeNormals();
  cursor = 0;
  objectName[0] = '\0';
  return true;
}

// --- cursor ---------------------------------------------------------------------------------

bool Loader3ds::Take(uint8_t* out, uint32_t width) {
  // p + w < bufferSize: the buffer's final byte is never consumed by a read. Kept this small so
  // that the fixed-width reads below inline it and copy a record's values with plain loads.
  if (buffer == nullptr || uint64_t(cursor) + width >= bufferSize) return TakeNothing(out, width);
  std::memcpy(out, buffer + cursor, width);
  cursor += width;
  return true;
}

bool Loader3ds::TakeNothing(uint8_t* out, uint32_t width) {
  readError = true;
  std::memset(out, 0, width);
  return false;
}

uint8_t Loader3ds::ReadU8() {
  uint8_t b[1];
  Take(b, 1);
  return b[0];
}

uint16_t Loader3ds::ReadU16() {
  uint8_t b[2];
  Take(b, 2);
  return uint16_t(b[0] | (b[1] << 8));
}

uint32_t Loader3ds::ReadU32() {
  uint8_t b[4];
  Take(b, 4);
  return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

float Loader3ds::ReadFloat() {
  uint32_t bits = ReadU32();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void Loader3ds::Seek(uint32_t position) {
  if (bufferSize == 0) {
    cursor = 0;
  } else {
    cursor = position < bufferSize ? position : bufferSize - 1;
  }
  readError = false;
}

void Loader3ds::ReadString(char* dest, uint32_t capacity) {
  uint32_t stored = 0;
  if (cursor >= bufferSize) readError = true;
  while (cursor < bufferSize) {
    uint8_t ch = 0;
    if (!Take(&ch, 1) || ch == 0) break;
    // The character after the (capacity - 1)-th is consumed and dropped.
    if (stored == capacity - 1) break;
    dest[stored++] = char(ch);
  }
  dest[stored] = '\0';
}

bool Loader3ds::ReadHeader(ChunkRef& chunk) {
  uint32_t start = cursor;
  chunk.id = ReadU16();
  uint32_t length = ReadU32();  // 0 when it cannot be read
  chunk.dataStart = cursor;
  // An end past 4 GiB is no position: it lies beyond every parent, which ends the walk there.
  uint64_t end = uint64_t(start) + length;
  chunk.end = end > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(end);
  // Stepping from a chunk shorter than its header would read that header again.
  return cursor == start + kHeaderSize && length >= kHeaderSize;
}

uint32_t Loader3ds::CountThatFits(uint32_t count, uint32_t width, const ChunkRef& chunk) const {
  uint32_t limit = chunk.end < bufferSize ? chunk.end : bufferSize;
  uint32_t available = limit > cursor ? limit - cursor : 0;
  uint32_t fits = available / width;
  return count < fits ? count : fits;
}

uint32_t Loader3ds::GrantCount(uint32_t count, uint32_t width, const ChunkRef& chunk) {
  uint32_t backed = CountThatFits(count, width, chunk);
  uint32_t unbacked = count - backed;
  if (unbacked > unbackedEntriesLeft) return backed;
  unbackedEntriesLeft -= unbacked;
  return count;
}

// --- chunk walks ----------------------------------------------------------------------------

bool Loader3ds::FindChild(const ChunkRef& parent, uint16_t id, ChunkRef& found) {
  if (cursor >= parent.end) return false;
  ChunkRef child;
  bool steppable = ReadHeader(child);
  while (child.id != id) {
    if (!steppable || child.end > parent.end) return false;
    Seek(child.end);
    if (cursor >= parent.end || child.end >= parent.end) return false;
    steppable = ReadHeader(child);
  }
  found = child;
  return true;
}

template <typename Record, size_t N>
bool Loader3ds::VisitChildren(const ChunkRef& parent, const ChildReader<Record> (&readers)[N],
                              Record& record) {
  if (cursor >= parent.end) return true;
  ChunkRef child;
  bool steppable = ReadHeader(child);
  while (child.end <= parent.end) {
    for (const ChildReader<Record>& reader : readers) {
      if (reader.id != child.id) continue;
      if (!(this->*reader.read)(child, record)) return false;
      break;
    }
    if (!steppable) return true;
    Seek(child.end);
    // A seek clamped to the buffer would stand still; ending here never revisits a position.
    if (child.end >= parent.end || cursor != child.end) return true;
    steppable = ReadHeader(child);
  }
  return true;
}

// --- shared value rules ---------------------------------------------------------------------

void Loader3ds::ReadColour(const ChunkRef& colourChunk, float rgb[3]) {
  Seek(colourChunk.dataStart);
  if (colourChunk.id == 0x0010 || colourChunk.id == 0x0013) {
    for (int i = 0; i < 3; ++i) rgb[i] = ReadFloat();
  } else if (colourChunk.id == 0x0011 || colourChunk.id == 0x0012) {
    for (int i = 0; i < 3; ++i) rgb[i] = float(ReadU8()) * kByteToUnit;
  } else {
    for (int i = 0; i < 3; ++i) rgb[i] = 0.0f;
  }
}

float Loader3ds::ReadPercentage(const ChunkRef& percentageChunk) {
  Seek(percentageChunk.dataStart);
  if (percentageChunk.id == 0x0030) return float(int16_t(ReadU16())) * kPercentToUnit;
  if (percentageChunk.id == 0x0031) return ReadFloat();
  return 0.0f;
}

ChunkRef Loader3ds::ReadFirstInner(const ChunkRef& chunk) {
  Seek(chunk.dataStart);
  ChunkRef inner;
  ReadHeader(inner);
  return inner;
}

// --- top-level records ----------------------------------------------------------------------

void Loader3ds::ReadMaterial(const ChunkRef& chunk) {
  static const ChildReader<Material> kReaders[] = {
      {0xA000, &Loader3ds::ReadMaterialName},   {0xA010, &Loader3ds::ReadAmbient},
      {0xA020, &Loader3ds::ReadDiffuse},        {0xA030, &Loader3ds::ReadSpecular},
      {0xA040, &Loader3ds::ReadShininess},      {0xA050, &Loader3ds::ReadTransparency},
      {0xA085, &Loader3ds::ReadFlatShading},    {0xA100, &Loader3ds::ReadShading},
      {0xA200, &Loader3ds::ReadTextureMap1},    {0xA33A, &Loader3ds::ReadTextureMap2},
      {0xA210, &Loader3ds::ReadOpacityMap},     {0xA220, &Loader3ds::ReadReflectionMap},
      {0xA230, &Loader3ds::ReadBumpMap},        {0xA204, &Loader3ds::ReadSpecularMap},
  };
  Material material;
  Seek(chunk.dataStart);
  if (!VisitChildren(chunk, kReaders, material)) return;
  material.index = int32_t(materials.size());
  materials.push_back(std::move(material));
}

void Loader3ds::ReadMesh(const ChunkRef& chunk) {
  static const ChildReader<Mesh> kReaders[] = {
      {0x4110, &Loader3ds::ReadVertices},
      {0x4120, &Loader3ds::ReadFaceList},
      {0x4140, &Loader3ds::ReadTexCoords},
      {0x4160, &Loader3ds::ReadMatrix},
  };
  Mesh mesh;
  mesh.SetName(objectName);
  Seek(chunk.dataStart);
  VisitChildren(chunk, kReaders, mesh);
  mesh.fileVertexCount = uint32_t(mesh.positions.size());
  mesh.fileFaceCount = uint32_t(mesh.faces.size());
  meshes.push_back(std::move(mesh));
}

void Loader3ds::ReadLight(const ChunkRef& chunk) {
  static const ChildReader<SceneLight> kReaders[] = {
      {0x0010, &Loader3ds::ReadLightColour}, {0x0011, &Loader3ds::ReadLightColour},
      {0x0012, &Loader3ds::ReadLightColour}, {0x0013, &Loader3ds::ReadLightColour},
      {0x4610, &Loader3ds::ReadSpotlight},   {0x4659, &Loader3ds::ReadInnerRange},
      {0x465A, &Loader3ds::ReadOuterRange},
  };
  SceneLight light;
  light.SetName(objectName);
  Seek(chunk.dataStart);
  light.position.x = ReadFloat();
  light.position.y = ReadFloat();
  light.position.z = ReadFloat();
  VisitChildren(chunk, kReaders, light);
  lights.push_back(std::move(light));
}

void Loader3ds::ReadCamera(const ChunkRef& chunk) {
  static const ChildReader<SceneCamera> kReaders[] = {
      {0x4720, &Loader3ds::ReadCameraRanges},
  };
  SceneCamera camera;
  camera.SetName(objectName);
  Seek(chunk.dataStart);
  camera.position.x = ReadFloat();
  camera.position.y = ReadFloat();
  camera.position.z = ReadFloat();
  camera.target.x = ReadFloat();
  camera.target.y = ReadFloat();
  camera.target.z = ReadFloat();
  camera.bank = ReadFloat();
  float lens = ReadFloat();
  camera.fieldOfView = 2400.0f / lens;
  VisitChildren(chunk, kReaders, camera);
  cameras.push_back(std::move(camera));
}

// --- mesh children --------------------------------------------------------------------------

void Loader3ds::SizeVertexLists(Mesh& mesh, uint32_t count) {
  // The smoothing split later appends copies of vertices. Growing a large list then copies it
  // into a new block and touches every page of both; room reserved now is only address space
  // until the copies are written into it, so each list is filled once in place.
  if (count >= kRoomyVertexCount) {
    mesh.positions.reserve(Mesh::kMaxVertices);
    mesh.normals.reserve(Mesh::kMaxVertices);
    mesh.texCoords.reserve(Mesh::kMaxVertices);
  }
  mesh.SetVertexCount(count);
}

bool Loader3ds::ReadVertices(const ChunkRef& chunk, Mesh& mesh) {
  uint32_t count = GrantCount(ReadU16(), 12, chunk);
  SizeVertexLists(mesh, count);
  for (uint32_t i = 0; i < count; ++i) {
    Position& p = mesh.positions[i];
    p.x = ReadFloat();
    p.y = ReadFloat();
    p.z = ReadFloat();
    p.w = 1.0f;
  }
  return true;
}

bool Loader3ds::ReadFaceList(const ChunkRef& chunk, Mesh& mesh) {
  static const ChildReader<Mesh> kReaders[] = {
      {0x4130, &Loader3ds::ReadMaterialGroup},
      {0x4150, &Loader3ds::ReadSmoothing},
  };
  Seek(chunk.dataStart);
  uint32_t count = GrantCount(ReadU16(), 8, chunk);
  mesh.SetFaceCount(count);
  for (uint32_t i = 0; i < count; ++i) {
    Face& face = mesh.faces[i];
    face.a = ReadU16();
    face.b = ReadU16();
    face.c = ReadU16();
    ReadU16();  // edge visibility flags, not kept
    face.smoothingGroups = 1;
  }
  VisitChildren(chunk, kReaders, mesh);
  return true;
}

bool Loader3ds::ReadTexCoords(const ChunkRef& chunk, Mesh& mesh) {
  uint32_t count = ReadU16();
  if (mesh.positions.empty()) {
    count = GrantCount(count, 8, chunk);
    SizeVertexLists(mesh, count);
  }
  size_t vertexCount = mesh.texCoords.size();
  for (uint32_t i = 0; i < count; ++i) {
    float u = ReadFloat();
    float v = ReadFloat();
    if (i < vertexCount) mesh.texCoords[i] = TexCoord{u, v};
  }
  return true;
}

bool Loader3ds::ReadMatrix(const ChunkRef& chunk, Mesh& mesh) {
  // Four rows of three: x axis, y axis, z axis, origin, into a column-major 4x4.
  for (int row = 0; row < 4; ++row) {
    for (int k = 0; k < 3; ++k) mesh.matrix[row * 4 + k] = ReadFloat();
    mesh.matrix[row * 4 + 3] = 0.0f;
  }
  mesh.matrix[15] = 1.0f;
  return true;
}

bool Loader3ds::ReadMaterialGroup(const ChunkRef& chunk, Mesh& mesh) {
  char name[kGroupNameCapacity];
  ReadString(name, kGroupNameCapacity);
  // A group naming a material the scene lacks (or one that was discarded) is skipped.
  const Material* material = FindMaterial(name);
  if (material == nullptr) return true;
  mesh.materialIds.push_back(material->index);
  uint32_t count = ReadU16();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t face = ReadU16();
    if (face < mesh.faces.size()) mesh.faces[face].material = material->index;
  }
  return true;
}

bool Loader3ds::ReadSmoothing(const ChunkRef& chunk, Mesh& mesh) {
  for (Face& face : mesh.faces) face.smoothingGroups = ReadU32();
  return true;
}

// --- material children ----------------------------------------------------------------------

bool Loader3ds::ReadMaterialName(const ChunkRef& chunk, Material& material) {
  char name[kMaterialNameCapacity];
  ReadString(name, kMaterialNameCapacity);
  material.SetName(name);
  return true;
}

bool Loader3ds::ReadAmbient(const ChunkRef& chunk, Material& material) {
  ReadColour(ReadFirstInner(chunk), material.ambient);
  return true;
}

bool Loader3ds::ReadDiffuse(const ChunkRef& chunk, Material& material) {
  ReadColour(ReadFirstInner(chunk), material.diffuse);
  return true;
}

bool Loader3ds::ReadSpecular(const ChunkRef& chunk, Material& material) {
  ReadColour(ReadFirstInner(chunk), material.specular);
  return true;
}

bool Loader3ds::ReadShininess(const ChunkRef& chunk, Material& material) {
  material.shininess = Clamp01(ReadPercentage(ReadFirstInner(chunk)));
  return true;
}

bool Loader3ds::ReadTransparency(const ChunkRef& chunk, Material& material) {
  material.transparency = Clamp01(ReadPercentage(ReadFirstInner(chunk)));
  return true;
}

bool Loader3ds::ReadFlatShading(const ChunkRef& chunk, Material& material) {
  material.shading = 0;
  return true;
}

bool Loader3ds::ReadShading(const ChunkRef& chunk, Material& material) {
  uint16_t shading = ReadU16();
  if (shading <= 4) material.shading = shading;
  return true;
}

bool Loader3ds::ReadTextureMap1(const ChunkRef& chunk, Material& material) {
  ReadTextureMap(chunk, material.maps[0]);
  return true;
}

bool Loader3ds::ReadTextureMap2(const ChunkRef& chunk, Material& material) {
  ReadTextureMap(chunk, material.maps[1]);
  return true;
}

bool Loader3ds::ReadOpacityMap(const ChunkRef& chunk, Material& material) {
  ReadTextureMap(chunk, material.maps[2]);
  return true;
}

bool Loader3ds::ReadBumpMap(const ChunkRef& chunk, Material& material) {
  ReadTextureMap(chunk, material.maps[4]);
  return true;
}

bool Loader3ds::ReadSpecularMap(const ChunkRef& chunk, Material& material) {
  ReadTextureMap(chunk, material.maps[5]);
  return true;
}

bool Loader3ds::ReadReflectionMap(const ChunkRef& chunk, Material& material) {
  TextureMap& map = material.maps[3];
  ChunkRef strength = ReadFirstInner(chunk);
  map.strength = ReadPercentage(strength);
  Seek(strength.end);
  ChunkRef next;
  ReadHeader(next);
  // Anything but a name chunk here abandons the whole material.
  if (next.id != kMapFileName) return false;
  char name[kReflectionNameCapacity];
  ReadString(name, kReflectionNameCapacity);
  if (name[0] == '\0') std::strcpy(map.fileName, "auto");
  return true;
}

void Loader3ds::ReadTextureMap(const ChunkRef& chunk, TextureMap& map) {
  static const ChildReader<TextureMap> kReaders[] = {
      {0x0030, &Loader3ds::ReadMapStrength},  {kMapFileName, &Loader3ds::ReadMapFileName},
      {0xA354, &Loader3ds::ReadMapUScale},    {0xA356, &Loader3ds::ReadMapVScale},
      {0xA358, &Loader3ds::ReadMapUOffset},   {0xA35A, &Loader3ds::ReadMapVOffset},
      {0xA35C, &Loader3ds::ReadMapRotation},
  };
  Seek(chunk.dataStart);
  VisitChildren(chunk, kReaders, map);
}

bool Loader3ds::ReadMapStrength(const ChunkRef& chunk, TextureMap& map) {
  map.strength = ReadPercentage(chunk);
  return true;
}

bool Loader3ds::ReadMapFileName(const ChunkRef& chunk, TextureMap& map) {
  ReadString(map.fileName, kMapNameCapacity);
  return true;
}

bool Loader3ds::ReadMapUScale(const ChunkRef& chunk, TextureMap& map) {
  map.uScale = ReadFloat();
  return true;
}

bool Loader3ds::ReadMapVScale(const ChunkRef& chunk, TextureMap& map) {
  map.vScale = ReadFloat();
  return true;
}

bool Loader3ds::ReadMapUOffset(const ChunkRef& chunk, TextureMap& map) {
  map.uOffset = ReadFloat();
  return true;
}

bool Loader3ds::ReadMapVOffset(const ChunkRef& chunk, TextureMap& map) {
  map.vOffset = ReadFloat();
  return true;
}

bool Loader3ds::ReadMapRotation(const ChunkRef& chunk, TextureMap& map) {
  map.rotation = ReadFloat();
  return true;
}

// --- light and camera children --------------------------------------------------------------

bool Loader3ds::ReadLightColour(const ChunkRef& chunk, SceneLight& light) {
  ReadColour(chunk, light.color);
  return true;
}

bool Loader3ds::ReadSpotlight(const ChunkRef& chunk, SceneLight& light) {
  light.target.x = ReadFloat();
  light.target.y = ReadFloat();
  light.target.z = ReadFloat();
  light.hotspot = ReadFloat();
  light.falloff = ReadFloat();
  return true;
}

bool Loader3ds::ReadInnerRange(const ChunkRef& chunk, SceneLight& light) {
  light.innerRange = ReadFloat();
  return true;
}

bool Loader3ds::ReadOuterRange(const ChunkRef& chunk, SceneLight& light) {
  light.outerRange = ReadFloat();
  return true;
}

bool Loader3ds::ReadCameraRanges(const ChunkRef& chunk, SceneCamera& camera) {
  camera.nearRange = ReadFloat();
  camera.farRange = ReadFloat();
  return true;
}
