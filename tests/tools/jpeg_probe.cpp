// jpeg_probe FILE [ARG...]: what end-to-end tests need to know about a JPEG file.
//
// Output, one line each:
//   WIDTHxHEIGHT baseline|progressive|sequential
//     first line; "sequential" is a non-baseline sequential frame (extended or arithmetic)
//   x,y R,G,B
//     for an argument "x,y": the pixel at column x, row y counted from the TOP (0-based)
//   x0,y0,x1,y1 R,G,B
//     for an argument "x0,y0,x1,y1": the mean colour (rounded) of columns x0..x1-1, rows y0..y1-1
// Exit status 0 on success; 1 with a message on stderr when the file cannot be decoded or an
// argument is malformed or outside the picture.
#include <cstdio>
#include <string>

#include "tests/tools/jpeg_decode.h"

namespace {

const char* FrameKind(const DecodedJpeg& image) {
  if (image.Baseline()) return "baseline";
  if (image.frameMarker == 0xC2 || image.frameMarker == 0xC6 || image.frameMarker == 0xCA) return "progressive";
  return "sequential";
}

bool Probe(const DecodedJpeg& image, const char* arg) {
  int v[4];
  char tail;
  const int n = std::sscanf(arg, "%d,%d,%d,%d%c", &v[0], &v[1], &v[2], &v[3], &tail);
  if (n == 2) {
    v[2] = v[0] + 1;
    v[3] = v[1] + 1;
  } else if (n != 4) {
    std::fprintf(stderr, "jpeg_probe: malformed argument '%s' (want x,y or x0,y0,x1,y1)\n", arg);
    return false;
  }
  if (v[0] < 0 || v[1] < 0 || v[2] > image.width || v[3] > image.height || v[0] >= v[2] || v[1] >= v[3]) {
    std::fprintf(stderr, "jpeg_probe: '%s' is outside the %dx%d picture or empty\n", arg, image.width, image.height);
    return false;
  }
  double sum[3] = {0, 0, 0};
  for (int y = v[1]; y < v[3]; ++y) {
    for (int x = v[0]; x < v[2]; ++x) {
      for (int c = 0; c < 3; ++c) sum[c] += image.At(x, y)[c];
    }
  }
  const double count = double(v[2] - v[0]) * (v[3] - v[1]);
  std::printf("%s %d,%d,%d\n", arg, int(sum[0] / count + 0.5), int(sum[1] / count + 0.5), int(sum[2] / count + 0.5));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: jpeg_probe FILE [x,y | x0,y0,x1,y1]...\n");
    return 1;
  }
  DecodedJpeg image;
  std::string error;
  if (!DecodeJpegFile(argv[1], &image, &error)) {
    std::fprintf(stderr, "jpeg_probe: %s\n", error.c_str());
    return 1;
  }
  std::printf("%dx%d %s\n", image.width, image.height, FrameKind(image));
  for (int i = 2; i < argc; ++i) {
    if (!Probe(image, argv[i])) return 1;
  }
  return 0;
}
