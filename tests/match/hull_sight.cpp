// hull_sight FILE x0,y0,x1,y1 [pickup]: where the robots' orange-yellow hull (or with "pickup" a
// pickup's blue box) shows inside a rectangle of a JPEG snapshot (columns x0..x1-1, rows y0..y1-1
// counted from the top).
//
// Prints one line "COUNT X0 Y0 X1 Y1": the number of hull-coloured pixels and the bounding box of
// the widest row run of them (the robot nearest the eye), or "0 -1 -1 -1 -1" when none shows.
// Wooden crates are redder. The hazard trim at the foot of the walls has nearly the same colour, so callers keep the
// rectangle above the horizon. Exit status 1 with a message when the file or rectangle is bad.
#include <cstdio>
#include <string>

#include "tests/tools/jpeg_decode.h"

namespace {

bool IsHull(const uint8_t* p) {
  const int r = p[0], g = p[1], b = p[2];
  return r >= 90 && g * 100 >= r * 77 && g * 100 <= r * 95 && b * 100 <= r * 50;
}

// The translucent blue-violet box around a pickup, over whatever lies behind it; the pure blue of
// the cleared background has no red.
bool IsPickupBox(const uint8_t* p) {
  const int r = p[0], g = p[1], b = p[2];
  return b >= 120 && r >= 20 && b * 100 >= r * 180 && b * 100 >= g * 250;
}

struct Run {
  int length = 0, x0 = -1, x1 = -1, y = -1;
};

}  // namespace

int main(int argc, char** argv) {
  int x0, y0, x1, y1;
  const bool pickup = argc == 4 && std::string(argv[3]) == "pickup";
  if ((argc != 3 && !pickup) || std::sscanf(argv[2], "%d,%d,%d,%d", &x0, &y0, &x1, &y1) != 4) {
    std::fprintf(stderr, "usage: hull_sight FILE x0,y0,x1,y1 [pickup]\n");
    return 1;
  }
  DecodedJpeg image;
  std::string error;
  if (!DecodeJpegFile(argv[1], &image, &error)) {
    std::fprintf(stderr, "hull_sight: %s\n", error.c_str());
    return 1;
  }
  if (x0 < 0 || y0 < 0 || x1 > image.width || y1 > image.height || x0 >= x1 || y0 >= y1) {
    std::fprintf(stderr, "hull_sight: rectangle outside the %dx%d picture\n", image.width, image.height);
    return 1;
  }
  bool (*const Sought)(const uint8_t*) = pickup ? IsPickupBox : IsHull;
  long count = 0;
  Run widest;
  // Short gaps (the visor, a passing bomb, JPEG noise) do not split a run.
  const int kGap = 6;
  for (int y = y0; y < y1; ++y) {
    Run run;
    int lastHull = -100;
    for (int x = x0; x < x1; ++x) {
      if (!Sought(image.At(x, y))) continue;
      ++count;
      if (x - lastHull > kGap) {
        run.x0 = x;
        run.length = 0;
      }
      run.x1 = x + 1;
      run.length = run.x1 - run.x0;
      lastHull = x;
      if (run.length > widest.length) widest = Run{run.length, run.x0, run.x1, y};
    }
  }
  if (count == 0) {
    std::printf("0 -1 -1 -1 -1\n");
    return 0;
  }
  // The rows of the box: every row whose hull pixels overlap the widest run's columns.
  int top = widest.y, bottom = widest.y;
  for (int y = y0; y < y1; ++y) {
    for (int x = widest.x0; x < widest.x1; ++x) {
      if (Sought(image.At(x, y))) {
        if (y < top) top = y;
        if (y > bottom) bottom = y;
        break;
      }
    }
  }
  std::printf("%ld %d %d %d %d\n", count, widest.x0, top, widest.x1, bottom + 1);
  return 0;
}
