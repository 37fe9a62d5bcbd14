#include "app/simulation_files.h"

#include <cstdio>

#include "app/bytes.h"
#include "level/level.h"
#include "model/model.h"

namespace {

constexpr uint64_t kMissingFile = ~0ull;  // the length a missing model is counted with

// Continues `hash` over the file's bytes; false when it cannot be opened or read through.
bool HashFile(const char* path, uint64_t* hash, uint64_t* length) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t chunk[65536];
  size_t n;
  *length = 0;
  while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
    *hash = Fnv1a(chunk, n, *hash);
    *length += n;
  }
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

// Each file's length after its bytes: read from the end, the lengths say where every file
// starts, so no two lists of files hash alike by moving bytes from one to the next.
void HashLength(uint64_t length, uint64_t* hash) {
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(length >> (8 * i));
  *hash = Fnv1a(bytes, sizeof(bytes), *hash);
}

// Continues `hash` over the arena file.
bool HashArenaFile(const char* arena, uint64_t* hash, uint64_t* length, std::string* error) {
  if (!HashFile(arena, hash, length)) {
    *error = std::string("cannot read arena ") + arena;
    return false;
  }
  return true;
}

constexpr size_t kArenaNameSize = 256;

// The arena's file name, the level file's first token.
bool ArenaOfLevel(const char* levelFile, char (&arena)[kArenaNameSize], std::string* error) {
  if (ReadArenaFileName(levelFile, arena, sizeof(arena))) return true;
  *error = std::string("cannot read level file ") + levelFile;
  return false;
}

// Continues `hash` over the arena named by the level file.
bool HashArena(const char* levelFile, uint64_t* hash, uint64_t* length, std::string* error) {
  char arena[kArenaNameSize];
  return ArenaOfLevel(levelFile, arena, error) && HashArenaFile(arena, hash, length, error);
}

}  // namespace

bool SimulationChecksum(const char* levelFile, uint64_t* checksum, std::string* error) {
  char arena[kArenaNameSize];
  return ArenaOfLevel(levelFile, arena, error) && SimulationChecksumOfArena(arena, checksum, error);
}

bool SimulationChecksumOfArena(const char* arenaPath, uint64_t* checksum, std::string* error) {
  uint64_t hash = Fnv1a(nullptr, 0);
  uint64_t length = 0;
  if (!HashArenaFile(arenaPath, &hash, &length, error)) return false;
  HashLength(length, &hash);
  for (int slot : {PipeBombModel, DynamiteModel}) {
    if (!HashFile(ModelLibrary::FileName(slot), &hash, &length)) length = kMissingFile;
    HashLength(length, &hash);
  }
  *checksum = hash;
  return true;
}

bool ArenaChecksum(const char* levelFile, uint64_t* checksum, std::string* error) {
  uint64_t hash = Fnv1a(nullptr, 0);
  uint64_t length = 0;
  if (!HashArena(levelFile, &hash, &length, error)) return false;
  *checksum = hash;
  return true;
}
