#pragma once
// Arena files for the level tests, written with the 3DS writer into a fresh folder per test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "level/level.h"
#include "tests/temp_folder.h"
#include "tools/writer3ds.h"

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline LightDesc Light(const std::string& name, float x, float y, float z, float r = 1, float g = 1,
                       float b = 1) {
  LightDesc light;
  light.name = name;
  light.position[0] = x;
  light.position[1] = y;
  light.position[2] = z;
  light.color[0] = r;
  light.color[1] = g;
  light.color[2] = b;
  return light;
}

// A square floor of side 2 * half at file height z (world y), facing up, in material `material`.
inline MeshDesc Floor(float half, float z = 0, const std::string& material = "") {
  MeshDesc mesh;
  mesh.name = "Floor";
  mesh.positions = {-half, -half, z, half, -half, z, half, half, z, -half, half, z};
  mesh.faces = {0, 1, 2, 0, 2, 3};
  mesh.material = material;
  return mesh;
}

// Writes the arena and a level file naming it; returns the level file's path.
inline std::string WriteLevel(const TempFolder& folder, const SceneDesc& scene) {
  const std::string arena = folder.File("arena.3ds");
  EXPECT_TRUE(Write3ds(arena, scene));
  const std::string levelFile = folder.File("test.level");
  WriteText(levelFile, arena + "\n");
  return levelFile;
}

// Writes the arena and its level file into `folder` and loads them into `level` without GL; true
// when the level loaded. `banner` receives what the load printed (the light-count banner).
inline bool LoadArena(Level& level, const TempFolder& folder, const SceneDesc& scene,
                      std::string* banner = nullptr) {
  const std::string levelFile = WriteLevel(folder, scene);
  testing::internal::CaptureStdout();
  const bool loaded = level.LoadWithoutGl(levelFile.c_str());
  const std::string printed = testing::internal::GetCapturedStdout();
  if (banner != nullptr) *banner = printed;
  return loaded;
}
