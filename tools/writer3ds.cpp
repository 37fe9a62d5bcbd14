/*
 * Builds a 3DS file in memory as nested chunks, then saves it in one write. A chunk is a 2-byte
 * id, a 4-byte length and its contents, low byte first. Begin and End must pair up, because End
 * fills in the length that Begin left at zero. Build3ds passes one ChunkWriter through the
 * material, mesh and light functions, which append to its buffer inside the editor chunk.
 */
#include "tools/writer3ds.h"

#include <cstdio>
#include <cstring>

void ChunkWriter::Begin(uint16_t id) {
  // An offset stays valid when the vector reallocates, which a pointer would not.
  open_.push_back(bytes.size());
  U16(id);
  U32(0);  // patched by End
}

void ChunkWriter::End() {
  size_t start = open_.back();
  open_.pop_back();
  // The length counts the six header bytes and all nested chunks, so an empty chunk has length 6.
  uint32_t length = uint32_t(bytes.size() - start);
  for (int i = 0; i < 4; ++i) bytes[start + 2 + i] = uint8_t(length >> (8 * i));
}

void ChunkWriter::U8(uint8_t v) { bytes.push_back(v); }

void ChunkWriter::U16(uint16_t v) {
  U8(uint8_t(v));
  U8(uint8_t(v >> 8));
}

void ChunkWriter::U32(uint32_t v) {
  U16(uint16_t(v));
  U16(uint16_t(v >> 16));
}

void ChunkWriter::Float(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  U32(bits);
}

void ChunkWriter::String(const std::string& s) { Bytes(s.c_str(), s.size() + 1); }

void ChunkWriter::Bytes(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  bytes.insert(bytes.end(), p, p + size);
}

// Nothing is pushed on open_, so this header must not be matched with an End.
void ChunkWriter::RawHeader(uint16_t id, uint32_t length) {
  U16(id);
  U32(length);
}

bool ChunkWriter::WriteFile(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs first so that the file is closed even after a short write; it also reports errors
  // from flushing buffered data.
  return std::fclose(f) == 0 && ok;
}

namespace {

// The colour sits in a chunk of its own inside the given one: 18 bytes within 24.
void FloatColour(ChunkWriter& w, uint16_t id, const float rgb[3]) {
  w.Begin(id);
  w.Begin(0x0010);
  for (int i = 0; i < 3; ++i) w.Float(rgb[i]);
  w.End();
  w.End();
}

void Percentage(ChunkWriter& w, uint16_t id, int percent) {
  w.Begin(id);
  w.Begin(0x0030);
  w.U16(uint16_t(int16_t(percent)));
  w.End();
  w.End();
}

}  // namespace

void WriteMaterial(ChunkWriter& w, const MaterialDesc& m) {
  w.Begin(0xAFFF);
  w.Begin(0xA000);
  w.String(m.name);
  w.End();
  FloatColour(w, 0xA010, m.ambient);
  FloatColour(w, 0xA020, m.diffuse);
  FloatColour(w, 0xA030, m.specular);
  Percentage(w, 0xA040, m.shininessPercent);
  Percentage(w, 0xA050, m.transparencyPercent);
  w.Begin(0xA100);
  w.U16(uint16_t(m.shading));
  w.End();
  if (!m.textureFile.empty()) {
    w.Begin(0xA200);
    Percentage(w, 0x0030, 100);
    w.Begin(0xA300);
    w.String(m.textureFile);
    w.End();
    w.End();
  }
  w.End();
}

void WriteMesh(ChunkWriter& w, const MeshDesc& m) {
  w.Begin(0x4000);
  w.String(m.name);
  w.Begin(0x4100);
  // Positions must hold whole triples, and the 16-bit count limits a mesh to 65535 vertices.
  size_t vertexCount = m.positions.size() / 3;
  w.Begin(0x4110);
  w.U16(uint16_t(vertexCount));
  for (float v : m.positions) w.Float(v);
  w.End();
  if (!m.texCoords.empty()) {
    w.Begin(0x4140);
    w.U16(uint16_t(m.texCoords.size() / 2));
    for (float v : m.texCoords) w.Float(v);
    w.End();
  }
  size_t faceCount = m.faces.size() / 3;
  w.Begin(0x4120);
  w.U16(uint16_t(faceCount));
  for (size_t f = 0; f < faceCount; ++f) {
    for (int k = 0; k < 3; ++k) w.U16(m.faces[f * 3 + k]);
    w.U16(7);  // edge visibility flags
  }
  // The material and smoothing chunks are nested in the face chunk, which therefore stays open
  // until both are written. The group lists every face: two faces give the count 2, then 0 and 1.
  if (!m.material.empty()) {
    w.Begin(0x4130);
    w.String(m.material);
    w.U16(uint16_t(faceCount));
    for (size_t f = 0; f < faceCount; ++f) w.U16(uint16_t(f));
    w.End();
  }
  if (!m.smoothing.empty()) {
    // No count is written here, so smoothing needs exactly one value per face.
    w.Begin(0x4150);
    for (uint32_t s : m.smoothing) w.U32(s);
    w.End();
  }
  w.End();  // 0x4120
  w.End();  // 0x4100
  w.End();  // 0x4000
}

void WriteLight(ChunkWriter& w, const LightDesc& l) {
  w.Begin(0x4000);
  w.String(l.name);
  w.Begin(0x4600);
  for (float v : l.position) w.Float(v);
  w.Begin(0x0010);
  for (float v : l.color) w.Float(v);
  w.End();
  w.End();
  w.End();
}

// Every Begin is closed before the bytes are returned. An empty scene gives 28 bytes: 6 for the
// main header, 10 for the version, and 6 each for the editor and keyframer chunks.
std::vector<uint8_t> Build3ds(const SceneDesc& scene) {
  ChunkWriter w;
  w.Begin(0x4D4D);
  w.Begin(0x0002);  // file version
  w.U32(3);
  w.End();
  w.Begin(0x3D3D);
  for (const MaterialDesc& m : scene.materials) WriteMaterial(w, m);
  for (const MeshDesc& m : scene.meshes) WriteMesh(w, m);
  for (const LightDesc& l : scene.lights) WriteLight(w, l);
  w.End();
  // An empty keyframer chunk closes the file, as modelling tools write one; the editor data then
  // never ends on the file's last byte.
  w.Begin(0xB000);
  w.End();
  w.End();
  return w.bytes;
}

bool Write3ds(const std::string& path, const SceneDesc& scene) {
  ChunkWriter w;
  w.bytes = Build3ds(scene);
  return w.WriteFile(path);
}
