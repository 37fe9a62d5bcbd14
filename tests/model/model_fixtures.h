#pragma once
// Small 3DS files for the model tests, written with the shared chunk writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "model/loader3ds.h"
#include "tests/temp_folder.h"
#include "tools/writer3ds.h"

// A path in the test program's own temporary folder, removed when the program ends.
inline std::string FixturePath(const std::string& name) {
  static TempFolder folder("vexbolt-model");
  return folder.File(name);
}

// Writes `bytes` to a fixture file and loads it into `scene`.
inline bool LoadBytes(const std::vector<uint8_t>& bytes, Loader3ds& scene,
                      const std::string& name = "fixture.3ds") {
  std::string path = FixturePath(name);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  file.close();
  EXPECT_TRUE(file.good());
  return scene.Load(path.c_str());
}

// main chunk > editor chunk > whatever `editor` writes, then an empty keyframer chunk.
inline std::vector<uint8_t> EditorFile(const std::function<void(ChunkWriter&)>& editor) {
  ChunkWriter w;
  w.Begin(0x4D4D);
  w.Begin(0x3D3D);
  editor(w);
  w.End();
  w.Begin(0xB000);
  w.End();
  w.End();
  return w.bytes;
}

// A triangle (0,0,0), (1,0,0), (0,1,0) in file axes.
inline MeshDesc Triangle(const std::string& name, const std::string& material) {
  MeshDesc mesh;
  mesh.name = name;
  mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  mesh.faces = {0, 1, 2};
  mesh.material = material;
  return mesh;
}
