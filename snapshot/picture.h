#pragma once
// An RGB picture, top row first, and its JPEG writer.
#include <cstdint>

struct Picture {
  int32_t width;
  int32_t height;
  int32_t bytesPerPixel;  // 3 for RGB
  uint8_t* pixels;        // width x height x bytesPerPixel, top row first, owned
};

// A new picture with an uninitialised buffer, or null (with a message) when memory runs out.
Picture* pic_alloc(int width, int height, int bytesPerPixel);
void FreePicture(Picture* picture);
// 1 when written; 0 when the picture is not RGB or the file could not be written.
int WritePictureJpeg(const char* fileName, const Picture* picture);
