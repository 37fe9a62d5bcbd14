// hud_fixture_textures FOLDER: writes FOLDER/512ui.tif, splashscreen.tif and endscreen.tif with a
// known layout, so end-to-end tests can check the screens pixel by pixel:
//   512ui.tif        health panel region opaque yellow (255,255,0), weapon panel region opaque
//                    magenta (255,0,255), crosshair region opaque white, the rest transparent
//   splashscreen.tif top half red (255,0,0), bottom half blue (0,0,255)
//   endscreen.tif    navy (0,0,80) all over
#include <cstdio>
#include <string>

#include "tests/render/tiff_fixture.h"

namespace {

struct Region {
  int x0, y0, x1, y1;  // texels of the sheet, y counted from the bottom row as GL does
  uint8_t rgba[4];
};

TiffFixture Rgba(int width, int height) {
  TiffFixture f;
  f.width = width;
  f.height = height;
  f.samplesPerPixel = 4;
  f.unassociatedAlpha = true;
  f.rows.assign(size_t(width) * height * 4, 0);
  return f;
}

void Paint(TiffFixture& f, const Region& r) {
  for (int y = r.y0; y < r.y1; ++y) {
    const int row = int(f.height) - 1 - y;  // the file stores the top row first
    for (int x = r.x0; x < r.x1; ++x) {
      for (int c = 0; c < 4; ++c) f.rows[(size_t(row) * f.width + x) * 4 + c] = r.rgba[c];
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hud_fixture_textures FOLDER\n");
    return 1;
  }
  const std::string folder = argv[1];
  TiffFixture sheet = Rgba(512, 512);
  Paint(sheet, {0, 0, 350, 84, {255, 255, 0, 255}});
  Paint(sheet, {467, 0, 512, 43, {255, 255, 255, 255}});
  Paint(sheet, {0, 86, 287, 273, {255, 0, 255, 255}});
  TiffFixture splash = Rgba(64, 64);
  Paint(splash, {0, 32, 64, 64, {255, 0, 0, 255}});
  Paint(splash, {0, 0, 64, 32, {0, 0, 255, 255}});
  TiffFixture end = Rgba(64, 64);
  Paint(end, {0, 0, 64, 64, {0, 0, 80, 255}});
  const bool ok = WriteTiff(folder + "/512ui.tif", sheet) && WriteTiff(folder + "/splashscreen.tif", splash) &&
                  WriteTiff(folder + "/endscreen.tif", end);
  if (!ok) std::fprintf(stderr, "hud_fixture_textures: cannot write into %s\n", folder.c_str());
  return ok ? 0 : 1;
}
