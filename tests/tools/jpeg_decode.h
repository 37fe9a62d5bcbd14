#pragma once
// Decodes a JPEG file for tests and the probe: size, frame kind, first quantisation value and the
// RGB pixels, top row first.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "app/bytes.h"

struct DecodedJpeg {
  int width = 0;
  int height = 0;
  int frameMarker = 0;          // 0xC0 baseline, 0xC1 extended sequential, 0xC2 progressive, ...
  int lumaQuant0 = 0;           // first entry of quantisation table 0 (2 at quality 95)
  std::vector<uint8_t> rgb;     // width x height x 3, top row first

  bool Baseline() const { return frameMarker == 0xC0; }
  // The pixel at (x, y), y counted from the top.
  const uint8_t* At(int x, int y) const { return rgb.data() + (size_t{static_cast<size_t>(y)} * width + x) * 3; }
};

namespace jpeg_decode_detail {

struct Errors {
  jpeg_error_mgr base;
  std::jmp_buf resume;
  char message[JMSG_LENGTH_MAX];
};

inline void ErrorExit(j_common_ptr info) {
  Errors* errors = reinterpret_cast<Errors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->resume, 1);
}

// The first start-of-frame marker of the file (SOF0..SOF15 without DHT, JPG and DAC), or 0.
inline int FindFrameMarker(const std::vector<uint8_t>& bytes) {
  size_t at = 2;  // after SOI
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return 0;
    const int marker = bytes[at + 1];
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) return marker;
    at += 2 + ((size_t{bytes[at + 2]} << 8) | bytes[at + 3]);
  }
  return 0;
}

inline bool Decode(const std::vector<uint8_t>& bytes, DecodedJpeg* out, std::string* error) {
  jpeg_decompress_struct info;
  Errors errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = ErrorExit;
  if (setjmp(errors.resume)) {
    *error = errors.message;
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  out->width = static_cast<int>(info.image_width);
  out->height = static_cast<int>(info.image_height);
  out->lumaQuant0 = info.quant_tbl_ptrs[0] != nullptr ? info.quant_tbl_ptrs[0]->quantval[0] : 0;
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  out->rgb.assign(size_t{info.output_width} * info.output_height * 3, 0);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out->rgb.data() + size_t{info.output_scanline} * info.output_width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace jpeg_decode_detail

// False with a reason when the file cannot be read or decoded.
inline bool DecodeJpegFile(const char* path, DecodedJpeg* out, std::string* error) {
  std::vector<uint8_t> bytes;
  if (ReadFileBytes(path, SIZE_MAX, &bytes) != FileRead::Ok) {
    *error = std::string("cannot read ") + path;
    return false;
  }
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
    *error = std::string("not a JPEG file: ") + path;
    return false;
  }
  out->frameMarker = jpeg_decode_detail::FindFrameMarker(bytes);
  return jpeg_decode_detail::Decode(bytes, out, error);
}
