#include "snapshot/picture.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <string>

#include <jpeglib.h>

namespace {

constexpr int kJpegQuality = 95;

// libjpeg's own error_exit ends the process; ours prints the library's message and jumps back
// so a failed snapshot costs only the file.
struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf resume;
};

void JpegErrorExit(j_common_ptr info) {
  (*info->err->output_message)(info);
  std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->resume, 1);
}

// Compresses the picture into the open file; false after a library error (already reported).
// Holds only plain data, so jumping back out of libjpeg skips no destructor.
bool Compress(FILE* file, const Picture* picture) {
  jpeg_compress_struct info;
  JpegErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = JpegErrorExit;
  if (setjmp(errors.resume)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(picture->width);
  info.image_height = static_cast<JDIMENSION>(picture->height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kJpegQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t rowBytes = static_cast<size_t>(picture->width) * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = picture->pixels + rowBytes * info.next_scanline;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

Picture* pic_alloc(int width, int height, int bytesPerPixel) {
  // The product is reported as requested; one too large for any machine saturates.
  long long bytes = 0;
  const bool overflow = __builtin_mul_overflow(static_cast<long long>(width), height, &bytes) ||
                        __builtin_mul_overflow(bytes, bytesPerPixel, &bytes);
  if (overflow) bytes = LLONG_MAX;
  Picture* picture = nullptr;
  if (!overflow && width >= 0 && height >= 0 && bytesPerPixel >= 0) {
    picture = new (std::nothrow) Picture{width, height, bytesPerPixel, nullptr};
  }
  if (picture != nullptr) {
    picture->pixels = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
    if (picture->pixels == nullptr) {
      delete picture;
      picture = nullptr;
    }
  }
  if (picture == nullptr) {
    std::fprintf(stderr, "pic_alloc: Can't allocate %lld bytes of memory, no snapshot taken\n", bytes);
    std::fflush(stderr);
  }
  return picture;
}

void FreePicture(Picture* picture) {
  if (picture == nullptr) return;
  delete[] picture->pixels;
  delete picture;
}

int WritePictureJpeg(const char* fileName, const Picture* picture) {
  if (picture == nullptr || picture->bytesPerPixel != 3 || picture->pixels == nullptr) {
    std::fprintf(stderr, "Cannot create jpeg from this Pic.\n");
    std::fprintf(stderr, "Need bits per pixel to be 3.\n");
    std::fflush(stderr);
    return 0;
  }
  if (fileName == nullptr) fileName = "";
  // Written beside the target and renamed over it only when complete, so a failure never
  // leaves a truncated file under the real name.
  const std::string partName = std::string(fileName) + ".part";
  FILE* file = std::fopen(partName.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "can't open file for output: %s\n", fileName);
    std::fflush(stderr);
    return 0;
  }
  bool ok = Compress(file, picture);
  ok = (std::fclose(file) == 0) && ok;
  if (ok && std::rename(partName.c_str(), fileName) != 0) {
    std::fprintf(stderr, "can't replace file: %s\n", fileName);
    ok = false;
  } else if (!ok) {
    std::fprintf(stderr, "can't write file: %s\n", fileName);
  }
  std::fflush(stderr);
  if (!ok) std::remove(partName.c_str());
  return ok ? 1 : 0;
}
