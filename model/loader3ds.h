#pragma once
// The 3DS chunk reader: the whole file in one buffer, walked chunk by chunk.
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
  bool Parse();
};
