// The 3DS chunk reader.
#include "model/loader3ds.h"

Loader3ds::~Loader3ds() {
  if (bufferSize != 0) delete[] buffer;
}

bool Loader3ds::Load(const char* path) { return false; }

bool Loader3ds::Parse() { return false; }
