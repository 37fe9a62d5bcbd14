#pragma once
// The readers under fuzzing open files by name, so each driver writes its input to a scratch file
// of its own process first.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/temp_folder.h"

// NAME followed by the suffix, in a folder of the process's own that goes when the process ends.
inline std::string FuzzScratchPath(const char* name, const char* suffix) {
  static TempFolder folder("vexbolt-fuzz");
  return folder.File(std::string(name) + suffix);
}

// Writes the bytes to the file at `path`; false when it cannot be opened.
inline bool WriteFuzzInput(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  return true;
}
