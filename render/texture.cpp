#include "render/texture.h"

#include <GL/glext.h>
#include <GL/glu.h>
#include <tiffio.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <new>

namespace {

// Images beyond these bounds are refused before any allocation: a corrupt header must not make
// width * height * 4 overflow or ask for gigabytes. No GL implementation takes wider textures.
constexpr int64_t kMaxTextureSide = 16384;
constexpr int64_t kMaxTexturePixels = int64_t{8192} * 8192;  // 256 MiB of RGBA

bool SizeAcceptable(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return false;
  if (width > kMaxTextureSide || height > kMaxTextureSide) return false;
  return int64_t{width} * height <= kMaxTexturePixels;
}

// libtiff packs each pixel as one word (R in the low byte); rewrite the words in place as the
// bytes R, G, B, A so the buffer means the same on any byte order.
void UnpackWords(uint8_t* bytes, int64_t pixelCount) {
  for (int64_t i = 0; i < pixelCount; ++i) {
    uint8_t* p = bytes + 4 * i;
    uint32_t word;
    std::memcpy(&word, p, sizeof word);
    p[0] = static_cast<uint8_t>(TIFFGetR(word));
    p[1] = static_cast<uint8_t>(TIFFGetG(word));
    p[2] = static_cast<uint8_t>(TIFFGetB(word));
    p[3] = static_cast<uint8_t>(TIFFGetA(word));
  }
}

// Reads the whole image of an open file, bottom row first; null when the RGBA reader refuses it
// or the read fails, with libtiff's message handed on.
uint8_t* ReadRgba(TIFF* tif, const char* fileName, uint32_t* width, uint32_t* height) {
  char message[1024] = {};
  TIFFRGBAImage image;
  if (!TIFFRGBAImageBegin(&image, tif, 0, message)) {
    TIFFError(fileName, "%s", message);
    return nullptr;
  }
  uint8_t* bytes = nullptr;
  if (SizeAcceptable(image.width, image.height)) {
    bytes = new (std::nothrow) uint8_t[size_t{image.width} * image.height * 4];
  }
  if (bytes != nullptr &&
      !TIFFRGBAImageGet(&image, reinterpret_cast<uint32_t*>(bytes), image.width, image.height)) {
    TIFFError(fileName, "%s", message);
    delete[] bytes;
    bytes = nullptr;
  }
  *width = image.width;
  *height = image.height;
  TIFFRGBAImageEnd(&image);
  if (bytes != nullptr) UnpackWords(bytes, int64_t{*width} * *height);
  return bytes;
}

// Whether the RGBA reader takes the whole file, from its top row alone. It fails on a file it
// refuses, on a size we refuse, and when its first strip (or row of tiles) cannot even be
// fetched; strips after that, or ones that fail to decode, do not stop it (it does not stop on
// errors), so the top row decides.
bool CheckRgba(TIFF* tif, const char* fileName, uint32_t* width, uint32_t* height) {
  char message[1024] = {};
  TIFFRGBAImage image;
  if (!TIFFRGBAImageBegin(&image, tif, 0, message)) {
    TIFFError(fileName, "%s", message);
    return false;
  }
  *width = image.width;
  *height = image.height;
  bool taken = false;
  if (SizeAcceptable(image.width, image.height)) {
    std::unique_ptr<uint32_t[]> row(new (std::nothrow) uint32_t[image.width]);
    taken = row != nullptr && TIFFRGBAImageGet(&image, row.get(), image.width, 1);
    if (row != nullptr && !taken) TIFFError(fileName, "%s", message);
  }
  TIFFRGBAImageEnd(&image);
  return taken;
}

}  // namespace

Texture::~Texture() { delete[] pixels; }

bool Texture::Load(const char* fileName) { return Read(fileName, true); }

bool Texture::Check(const char* fileName) { return Read(fileName, false); }

bool Texture::Read(const char* fileName, bool wholeImage) {
  if (fileName == nullptr) fileName = "";
  std::cerr << "loading TIFF texture: " << fileName << std::endl;
  TIFF* tif = TIFFOpen(fileName, "r");
  if (tif == nullptr) {
    std::cerr << "Error opening: " << fileName << std::endl;
    return false;
  }
  uint8_t* newPixels = nullptr;
  uint32_t newWidth = 0;
  uint32_t newHeight = 0;
  bool taken = false;
  if (wholeImage) {
    newPixels = ReadRgba(tif, fileName, &newWidth, &newHeight);
    taken = newPixels != nullptr;
  } else {
    taken = CheckRgba(tif, fileName, &newWidth, &newHeight);
  }
  TIFFClose(tif);
  if (!taken) {
    std::cerr << "ERROR - unable to load texture." << std::endl;
    return false;
  }
  delete[] pixels;
  pixels = newPixels;
  width = static_cast<int32_t>(newWidth);
  height = static_cast<int32_t>(newHeight);
  std::cerr << "Texture map (" << width << " x " << height << ") successfully loaded." << std::endl;
  return true;
}

bool Texture::LoadPixels(const char* fileName) {
  uint32_t newWidth = 0;
  uint32_t newHeight = 0;
  uint8_t* newPixels = nullptr;
  if (TIFF* tif = TIFFOpen(fileName, "r")) {
    newPixels = ReadRgba(tif, fileName, &newWidth, &newHeight);
    TIFFClose(tif);
  }
  // The file may have changed since it was checked: only the image of the size announced counts.
  if (newPixels == nullptr || int64_t{newWidth} != width || int64_t{newHeight} != height) {
    delete[] newPixels;
    std::cerr << "ERROR - unable to load texture." << std::endl;
    return false;
  }
  delete[] pixels;
  pixels = newPixels;
  return true;
}

bool Texture::Upload(bool buildMipmaps) {
  glGenTextures(1, &textureId);
  glBindTexture(GL_TEXTURE_2D, textureId);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  // Without a loaded image there is nothing to hand over; the name stays an empty texture.
  if (buildMipmaps) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    if (pixels != nullptr) {
      gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    if (pixels != nullptr) {
      glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
  }
  return true;
}

void Texture::ReleasePixels() {
  delete[] pixels;
  pixels = nullptr;
}

float Texture::AnisotropyFor(const char* renderer, float maximum) {
  if (maximum < 1.0f) return 0;
  // Mesa's software renderers bound no footprint when they filter anisotropically, at any level
  // above 1: a wall seen edge-on from close by takes over a second to draw, and the game stalls
  // whenever the player stands by a wall or a crate. They filter without it.
  if (renderer != nullptr && (std::strstr(renderer, "llvmpipe") != nullptr ||
                              std::strstr(renderer, "softpipe") != nullptr)) {
    return 0;
  }
  return maximum;
}

void Texture::SetMaxAnisotropy() {
  // Left at 0 when the extension is missing (the query then fails), so nothing is set.
  GLfloat maximum = 0;
  glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
  const float anisotropy =
      AnisotropyFor(reinterpret_cast<const char*>(glGetString(GL_RENDERER)), maximum);
  if (anisotropy >= 1.0f) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
}
