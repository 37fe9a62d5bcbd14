#pragma once
// One TIFF image as an RGBA buffer (bottom row first) and the GL texture made from it.
#include <GL/gl.h>

#include <cstdint>

class Texture {
 public:
  Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  virtual ~Texture();

  // Reads a TIFF file through libtiff's RGBA interface; false keeps the previous contents.
  bool Load(const char* fileName);
  // The lines and result of Load without decoding the whole image, for a picture shown later:
  // the RGBA reader takes the file and reads its top row, which is where a full read fails (it
  // reads past strips that fail after that). Sets width and height, frees `pixels`; LoadPixels
  // decodes the image.
  bool Check(const char* fileName);
  // Decodes the file that Check accepted: no line on success; libtiff's message and the failure
  // line otherwise (`pixels` stays as it was then).
  bool LoadPixels(const char* fileName);
  // Makes a new GL texture from `pixels` and leaves it bound; always true.
  bool Upload(bool buildMipmaps);
  // Frees `pixels` (width and height stay), for users that read nothing of the image once GL
  // holds its own copy: the image then costs no memory for the rest of the run.
  void ReleasePixels();
  // Sets GL_TEXTURE_MAX_ANISOTROPY_EXT of the bound texture to the implementation maximum, where
  // the renderer can afford it (see AnisotropyFor).
  static void SetMaxAnisotropy();
  // The anisotropy to set for a renderer (GL_RENDERER) that reports `maximum`; 0 sets none.
  static float AnisotropyFor(const char* renderer, float maximum);

  uint8_t* pixels = nullptr;  // width x height x 4 bytes, RGBA, bottom row first; null once released
  int32_t width = 0;
  int32_t height = 0;
  GLuint textureId = 0;  // name made by the last upload; 0 binds GL's default texture

 private:
  // Load (the whole image) or Check (its top row): the lines around libtiff's reader, and the
  // image (null for Check) and its size kept on success.
  bool Read(const char* fileName, bool wholeImage);
};
