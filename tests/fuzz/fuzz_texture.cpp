// libFuzzer driver: any bytes in a texture file must give either a refusal or a whole image.
#include <tiffio.h>

#include <cstdint>
#include <iostream>
#include <string>

#include "render/texture.h"
#include "tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The loader's lines and libtiff's messages would drown the fuzzer's output.
  std::cerr.rdbuf(nullptr);
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzScratchPath("texture", ".tif");
  if (!WriteFuzzInput(path, data, size)) return 0;
  Texture texture;
  if (!texture.Load(path.c_str())) {
    if (texture.pixels != nullptr || texture.width != 0 || texture.height != 0) __builtin_trap();
    return 0;
  }
  if (texture.pixels == nullptr || texture.width <= 0 || texture.height <= 0) __builtin_trap();
  // Touch the first and last pixel: the buffer must hold the whole image it claims.
  volatile uint8_t sink = texture.pixels[0];
  sink = texture.pixels[size_t(texture.width) * size_t(texture.height) * 4 - 1];
  (void)sink;
  return 0;
}
