#pragma once
// The readers under fuzzing open files by name, so each driver writes its input to a scratch file
// of its own process first.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

// "/tmp/vexbolt-fuzz-NAME-PID" followed by the suffix.
inline std::string FuzzScratchPath(const char* name, const char* suffix) {
  return std::string("/tmp/vexbolt-fuzz-") + name + "-" + std::to_string(getpid()) + suffix;
}

// Writes the bytes to the file at `path`; false when it cannot be opened.
inline bool WriteFuzzInput(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  return true;
}
