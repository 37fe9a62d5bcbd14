#include "render/texture.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/render/tiff_fixture.h"
#include "tests/temp_folder.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

class TextureLoad : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.path.empty());
    dir = folder.path;
  }

  std::string Write(const char* name, const TiffFixture& fixture) {
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(WriteTiff(path, fixture)) << path;
    return path;
  }

  // A file of text with a TIFF name.
  std::string WriteNotTiff() {
    const std::string path = dir + "/notes.tif";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("this is not an image\n", f);
    std::fclose(f);
    return path;
  }

  // Loads and returns what the loader wrote to the error stream.
  std::string LoadCapturing(Texture& texture, const std::string& path, bool* ok) {
    CaptureStderr();
    *ok = texture.Load(path.c_str());
    return GetCapturedStderr();
  }

  TempFolder folder{"vexbolt-texture"};  // removed with everything in it when the test ends

  std::string dir;
};

int OpenFileCount() {
  int count = 0;
  DIR* fds = opendir("/proc/self/fd");
  while (readdir(fds) != nullptr) ++count;
  closedir(fds);
  return count;
}

// Top-left red, top-right green, bottom-left blue, bottom-right white.
TiffFixture TwoByTwoRgb() {
  TiffFixture f;
  f.rows = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  return f;
}

// A kind the RGBA reader refuses: grey in 32-bit floats.
TiffFixture Float32Grey() {
  TiffFixture f;
  f.samplesPerPixel = 1;
  f.bitsPerSample = 32;
  f.photometric = PHOTOMETRIC_MINISBLACK;
  f.sampleFormat = SAMPLEFORMAT_IEEEFP;
  return f;
}

// A size we refuse: a header of 9000 by 9000 grey pixels over one written row.
TiffFixture TooManyPixels() {
  TiffFixture f;
  f.width = f.height = 9000;
  f.samplesPerPixel = 1;
  f.photometric = PHOTOMETRIC_MINISBLACK;
  f.rowsWritten = 1;
  return f;
}

TEST_F(TextureLoad, DeliversBottomRowFirstWithOpaqueAlpha) {
  const std::string path = Write("quad.tif", TwoByTwoRgb());
  Texture texture;
  bool ok = false;
  const std::string err = LoadCapturing(texture, path, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(err, "loading TIFF texture: " + path + "\nTexture map (2 x 2) successfully loaded.\n");
  EXPECT_EQ(texture.width, 2);
  EXPECT_EQ(texture.height, 2);
  EXPECT_EQ(texture.textureId, 0u);
  const uint8_t expected[16] = {0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(texture.pixels[i], expected[i]) << "byte " << i;
}

// Kinds the RGBA reader converts: the first stored pixel (bottom left) after expansion.
TEST_F(TextureLoad, ExpandsOtherKindsToRgba) {
  struct Case {
    const char* name;
    TiffFixture fixture;
    uint8_t rgba[4];
  };
  TiffFixture grey;
  grey.width = grey.height = 1;
  grey.samplesPerPixel = 1;
  grey.photometric = PHOTOMETRIC_MINISBLACK;
  grey.rows = {100};
  TiffFixture bilevel = grey;
  bilevel.bitsPerSample = 1;
  bilevel.photometric = PHOTOMETRIC_MINISWHITE;
  bilevel.rows = {0x00};  // 0 is white in a min-is-white image
  TiffFixture palette = grey;
  palette.photometric = PHOTOMETRIC_PALETTE;
  palette.colorMap.assign(3 * 256, 0);
  palette.colorMap[7] = 0xffff;            // entry 7: red full
  palette.colorMap[256 + 7] = 0x8080;      // green half
  palette.colorMap[512 + 7] = 0x0000;      // blue none
  palette.rows = {7};
  TiffFixture rgba;
  rgba.width = rgba.height = 1;
  rgba.samplesPerPixel = 4;
  rgba.unassociatedAlpha = true;
  rgba.rows = {10, 20, 30, 255};
  TiffFixture grey16 = grey;
  grey16.bitsPerSample = 16;
  grey16.rows = {0xff, 0xff};  // 65535 either byte order
  const Case cases[] = {
      {"grey", grey, {100, 100, 100, 255}},
      {"bilevel", bilevel, {255, 255, 255, 255}},
      {"palette", palette, {255, 128, 0, 255}},
      {"rgba", rgba, {10, 20, 30, 255}},
      {"grey16", grey16, {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    const std::string path = Write((std::string(c.name) + ".tif").c_str(), c.fixture);
    Texture texture;
    bool ok = false;
    LoadCapturing(texture, path, &ok);
    ASSERT_TRUE(ok) << c.name;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(texture.pixels[i], c.rgba[i]) << c.name << " byte " << i;
  }
}

TEST_F(TextureLoad, ReportsSizeWidthFirst) {
  TiffFixture wide;
  wide.width = 256;
  wide.height = 128;
  const std::string path = Write("wide.tif", wide);
  Texture texture;
  bool ok = false;
  const std::string err = LoadCapturing(texture, path, &ok);
  ASSERT_TRUE(ok);
  EXPECT_NE(err.find("\nTexture map (256 x 128) successfully loaded.\n"), std::string::npos) << err;
}

TEST_F(TextureLoad, ReloadReplacesImageButNotTextureName) {
  TiffFixture wide;
  wide.width = 256;
  wide.height = 128;
  Texture texture;
  bool ok = false;
  LoadCapturing(texture, Write("wide.tif", wide), &ok);
  ASSERT_TRUE(ok);
  texture.textureId = 77;
  LoadCapturing(texture, Write("quad.tif", TwoByTwoRgb()), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(texture.width, 2);
  EXPECT_EQ(texture.height, 2);
  EXPECT_EQ(texture.pixels[8], 255);  // the new image's red corner
  EXPECT_EQ(texture.textureId, 77u);
}

// Files that never open as TIFF: exactly the loader's two lines (libtiff adds its own), no
// "unable to load" line, and the previous image kept.
TEST_F(TextureLoad, UnopenableFilesKeepThePreviousImage) {
  const std::string notTiff = WriteNotTiff();
  const std::string empty = dir + "/empty.tif";
  std::fclose(std::fopen(empty.c_str(), "w"));
  const std::string paths[] = {dir + "/missing.tif", notTiff, empty, dir};

  Texture texture;
  bool ok = false;
  LoadCapturing(texture, Write("quad.tif", TwoByTwoRgb()), &ok);
  ASSERT_TRUE(ok);
  const uint8_t* before = texture.pixels;
  for (const std::string& path : paths) {
    const std::string err = LoadCapturing(texture, path, &ok);
    EXPECT_FALSE(ok) << path;
    EXPECT_EQ(err.find("loading TIFF texture: " + path + "\n"), 0u) << err;
    EXPECT_NE(err.find("\nError opening: " + path + "\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("ERROR - unable to load texture."), std::string::npos) << err;
    EXPECT_EQ(texture.pixels, before);
    EXPECT_EQ(texture.width, 2);
  }
}

// Kinds the RGBA reader refuses, and sizes we refuse before allocating: libtiff's message (if
// any), the failure line last, the file closed and the previous image kept.
TEST_F(TextureLoad, RefusedImagesFailAfterOpening) {
  struct Case {
    const char* name;
    TiffFixture fixture;
    const char* libtiffMessage;  // null: our own size check refuses it
  };
  TiffFixture multiInk;
  multiInk.samplesPerPixel = 4;
  multiInk.photometric = PHOTOMETRIC_SEPARATED;
  multiInk.inkSet = INKSET_MULTIINK;
  TiffFixture twoChannelRgb;
  twoChannelRgb.samplesPerPixel = 2;
  TiffFixture mask;
  mask.samplesPerPixel = 1;
  mask.bitsPerSample = 1;
  mask.photometric = PHOTOMETRIC_MASK;
  TiffFixture tooWide = TooManyPixels();
  tooWide.width = 20000;
  tooWide.height = 1;
  const Case cases[] = {
      {"float32", Float32Grey(), "can not handle images with 32-bit samples"},
      {"multiink", multiInk, "can not handle separated image with InkSet=2"},
      {"rgb2", twoChannelRgb, "Color channels=2"},
      {"mask", mask, "PhotometricInterpretation=4"},
      {"toowide", tooWide, nullptr},
      {"toomany", TooManyPixels(), nullptr},
  };
  for (const Case& c : cases) {
    const std::string path = Write((std::string(c.name) + ".tif").c_str(), c.fixture);
    Texture texture;
    bool ok = false;
    LoadCapturing(texture, Write("quad.tif", TwoByTwoRgb()), &ok);
    ASSERT_TRUE(ok);
    const uint8_t* before = texture.pixels;
    const int openBefore = OpenFileCount();
    const std::string err = LoadCapturing(texture, path, &ok);
    EXPECT_FALSE(ok) << c.name;
    EXPECT_EQ(OpenFileCount(), openBefore) << c.name << ": file left open";
    EXPECT_EQ(texture.pixels, before) << c.name;
    EXPECT_EQ(texture.width, 2) << c.name;
    EXPECT_EQ(err.find("loading TIFF texture: " + path + "\n"), 0u) << err;
    const std::string last = "ERROR - unable to load texture.\n";
    ASSERT_GE(err.size(), last.size());
    EXPECT_EQ(err.substr(err.size() - last.size()), last) << err;
    if (c.libtiffMessage != nullptr) {
      // libtiff's default handler names the file as the module.
      EXPECT_NE(err.find(path + ": "), std::string::npos) << err;
      EXPECT_NE(err.find(c.libtiffMessage), std::string::npos) << err;
    }
  }
}

class TextureCheck : public TextureLoad {
 protected:
  std::vector<std::string> MixedFiles();
};

// Files of every outcome: readable ones, a short strip that the reader reads past, a kind it
// refuses, a size we refuse, a file that is not a TIFF and a missing one.
std::vector<std::string> TextureCheck::MixedFiles() {
  TiffFixture wide;
  wide.width = 256;
  wide.height = 128;
  TiffFixture shortStrip;
  shortStrip.width = shortStrip.height = 64;
  shortStrip.rowsWritten = 1;
  return {Write("quad.tif", TwoByTwoRgb()),  Write("wide.tif", wide),
          Write("short.tif", shortStrip),     Write("float32.tif", Float32Grey()),
          Write("toomany.tif", TooManyPixels()), WriteNotTiff(),
          dir + "/missing.tif"};
}

// Check prints what Load prints and fails where it fails, without the image; LoadPixels then
// brings the very image Load delivers.
TEST_F(TextureCheck, AgreesWithLoadAndLoadPixelsFinishesIt) {
  for (const std::string& path : MixedFiles()) {
    Texture loaded;
    bool loadOk = false;
    const std::string loadErr = LoadCapturing(loaded, path, &loadOk);
    Texture checked;
    CaptureStderr();
    const bool checkOk = checked.Check(path.c_str());
    const std::string checkErr = GetCapturedStderr();
    EXPECT_EQ(checkOk, loadOk) << path;
    EXPECT_EQ(checked.pixels, nullptr) << path;
    if (!loadOk) {
      EXPECT_EQ(checkErr, loadErr) << path;
      continue;
    }
    EXPECT_EQ(checked.width, loaded.width) << path;
    EXPECT_EQ(checked.height, loaded.height) << path;
    ASSERT_TRUE(checked.LoadPixels(path.c_str())) << path;
    ASSERT_NE(checked.pixels, nullptr);
    EXPECT_EQ(0, std::memcmp(checked.pixels, loaded.pixels, size_t(loaded.width) * loaded.height * 4)) << path;
    EXPECT_EQ(checkErr, loadErr) << path;
  }
}

}  // namespace
