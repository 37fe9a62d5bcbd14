// libFuzzer driver for the level loader without GL. The first byte picks what the rest is:
// even - the level file's text, read by Level::ReadLevelFile;
// odd  - the arena's 3DS bytes, named by a level file and loaded by Level::LoadWithoutGl, so the
//        collision triangles and the light, crate and waypoint objects are built from them; then
//        its textures are looked for as a downloaded arena's are, and its triangle mesh goes into
//        a space as a match's does.
#include <ode/ode.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "level/level.h"
#include "model/model.h"
#include "tests/fuzz/fuzz_input_file.h"
#include "tests/fuzz/fuzz_start.h"

namespace {

void CheckToken(const Level& level, bool loaded) {
  const size_t length = strnlen(level.modelFileName, sizeof level.modelFileName);
  if (length >= sizeof level.modelFileName) __builtin_trap();
  // A refused file leaves no name, and an accepted one always names something.
  if (loaded != (length != 0)) __builtin_trap();
  for (size_t i = 0; i < length; ++i) {
    if (std::isspace(static_cast<unsigned char>(level.modelFileName[i]))) __builtin_trap();
  }
}

void CheckArena(const Level& level) {
  if (level.lightCount < 0 || level.lightCount > maxLevelLights) __builtin_trap();
  if (level.crateX.size() != level.crateY.size() || level.crateX.size() != level.crateZ.size()) {
    __builtin_trap();
  }
  if (level.collisionVertices.size() % 4 != 0 || level.collisionIndices.size() % 3 != 0) __builtin_trap();
  const size_t vertexCount = level.collisionVertices.size() / 4;
  for (dTriIndex index : level.collisionIndices) {
    if (size_t(index) >= vertexCount) __builtin_trap();
  }
  if (level.collisionIndices.empty() != (level.triMeshData == nullptr)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartQuietFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string levelPath = FuzzScratchPath("level", ".level");
  static const std::string arenaPath = FuzzScratchPath("level", ".3ds");
  Level level;
  if ((data[0] & 1) == 0) {
    if (!WriteFuzzInput(levelPath, data + 1, size - 1)) return 0;
    CheckToken(level, level.ReadLevelFile(levelPath.c_str()));
    return 0;
  }
  const std::string text = arenaPath + "\n";
  if (!WriteFuzzInput(arenaPath, data + 1, size - 1) ||
      !WriteFuzzInput(levelPath, reinterpret_cast<const uint8_t*>(text.data()), text.size())) {
    return 0;
  }
  if (!level.LoadWithoutGl(levelPath.c_str())) __builtin_trap();
  CheckArena(level);
  MissingTexture(level.model.scene);
  if (level.triMeshData != nullptr) {
    dSpaceID space = dSimpleSpaceCreate(nullptr);
    dCreateTriMesh(space, level.triMeshData, nullptr, nullptr, nullptr);
    dSpaceDestroy(space);
  }
  return 0;
}
