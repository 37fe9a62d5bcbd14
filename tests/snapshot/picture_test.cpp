/*
 * Checks that pictures are allocated to size and saved as upright JPEG files, and that a failed
 * save leaves the folder as it was. The JPEG tests pass a picture to WritePictureJpeg with a path
 * inside a temporary folder, then free it. Good files are decoded again and compared by size and
 * colour; failures are judged by the return value of 0, the text on stderr and what the folder
 * holds. The allocation tests call pic_alloc directly.
 */
#include "snapshot/picture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/temp_folder.h"
#include "tests/tools/jpeg_decode.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

class PictureJpeg : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.path.empty());
    dir = folder.path;
  }

  // Only the named file is in the folder: nothing half-written beside it.
  void ExpectFolderHoldsOnly(const std::string& name) {
    // An empty folder passes this loop without a check, so callers also open or measure the named
    // file themselves.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      EXPECT_EQ(entry.path().filename().string(), name) << "stray file";
    }
  }

  TempFolder folder{"vexbolt-picture"};  // removed with everything in it when the test ends

  std::string dir;
};

// Top half red, bottom half blue, with a green stripe at the left edge to tell left from right.
Picture* TwoBandPicture(int width, int height) {
  // The caller owns the result and hands it to FreePicture.
  Picture* picture = pic_alloc(width, height, 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Rows are stored top first with no padding: in an 80-wide picture, x = 40, y = 2 starts at
      // byte (2 * 80 + 40) * 3 = 600. The cast makes the product size_t rather than int.
      uint8_t* p = picture->pixels + (size_t(y) * width + x) * 3;
      const bool top = y < height / 2;
      p[0] = x < 8 ? 0 : top ? 255 : 0;
      p[1] = x < 8 ? 255 : 0;
      p[2] = x < 8 ? 0 : top ? 0 : 255;
    }
  }
  return picture;
}

void ExpectNear(const uint8_t* rgb, int r, int g, int b, const char* where) {
  const int tolerance = 40;  // JPEG colour subsampling blurs hard edges
  EXPECT_NEAR(rgb[0], r, tolerance) << where;
  EXPECT_NEAR(rgb[1], g, tolerance) << where;
  EXPECT_NEAR(rgb[2], b, tolerance) << where;
}

TEST_F(PictureJpeg, RoundTripIsUprightBaselineQuality95) {
  const std::string path = dir + "/snapshot.jpg";
  Picture* picture = TwoBandPicture(80, 60);
  EXPECT_EQ(WritePictureJpeg(path.c_str(), picture), 1);
  FreePicture(picture);

  DecodedJpeg image;
  std::string error;
  ASSERT_TRUE(DecodeJpegFile(path.c_str(), &image, &error)) << error;
  EXPECT_EQ(image.width, 80);
  EXPECT_EQ(image.height, 60);
  EXPECT_TRUE(image.Baseline()) << std::hex << image.frameMarker;
  // libjpeg turns quality 95 into a scale of 200 - 2 * 95 = 10 percent, and (16 * 10 + 50) / 100
  // rounds down to 2.
  EXPECT_EQ(image.lumaQuant0, 2);  // 16 scaled to quality 95
  // The bands meet at row 30 and the stripe ends at column 8, so the sampled points lie clear of
  // the edges. An upside-down file would swap the first two colours; a mirrored one would move
  // green to the right.
  ExpectNear(image.At(40, 2), 255, 0, 0, "top row red");
  ExpectNear(image.At(40, 57), 0, 0, 255, "bottom row blue");
  ExpectNear(image.At(2, 10), 0, 255, 0, "left stripe green");
  ExpectFolderHoldsOnly("snapshot.jpg");
}

TEST_F(PictureJpeg, SecondWriteReplacesTheFile) {
  const std::string path = dir + "/snapshot.jpg";
  Picture* small = TwoBandPicture(16, 16);
  Picture* large = TwoBandPicture(32, 24);
  ASSERT_EQ(WritePictureJpeg(path.c_str(), small), 1);
  ASSERT_EQ(WritePictureJpeg(path.c_str(), large), 1);
  FreePicture(small);
  FreePicture(large);
  DecodedJpeg image;
  std::string error;
  ASSERT_TRUE(DecodeJpegFile(path.c_str(), &image, &error)) << error;
  EXPECT_EQ(image.width, 32);
  EXPECT_EQ(image.height, 24);
  ExpectFolderHoldsOnly("snapshot.jpg");
}

TEST_F(PictureJpeg, UnwritablePathReportsAndLeavesNoFile) {
  const std::string path = dir + "/no-such-folder/snapshot.jpg";
  Picture* picture = TwoBandPicture(8, 8);
  CaptureStderr();
  EXPECT_EQ(WritePictureJpeg(path.c_str(), picture), 0);
  EXPECT_EQ(GetCapturedStderr(), "can't open file for output: " + path + "\n");
  FreePicture(picture);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// A library error (here a width beyond JPEG's limit) is reported and returns 0; the earlier
// snapshot stays whole and no partial file is left behind.
TEST_F(PictureJpeg, LibraryErrorKeepsThePreviousFile) {
  const std::string path = dir + "/snapshot.jpg";
  Picture* good = TwoBandPicture(16, 16);
  ASSERT_EQ(WritePictureJpeg(path.c_str(), good), 1);
  FreePicture(good);
  const auto sizeBefore = std::filesystem::file_size(path);

  // 70000 pixels exceed the 65500 limit yet need only 70000 * 1 * 3 = 210,000 bytes, so the
  // allocation succeeds and the failure comes from the encoder.
  Picture* tooWide = pic_alloc(70000, 1, 3);
  ASSERT_NE(tooWide, nullptr);
  CaptureStderr();
  EXPECT_EQ(WritePictureJpeg(path.c_str(), tooWide), 0);
  const std::string err = GetCapturedStderr();
  FreePicture(tooWide);
  EXPECT_NE(err.find("Maximum supported image dimension is 65500 pixels"), std::string::npos) << err;
  EXPECT_NE(err.find("can't write file: " + path), std::string::npos) << err;
  EXPECT_EQ(std::filesystem::file_size(path), sizeBefore);
  ExpectFolderHoldsOnly("snapshot.jpg");
}

TEST_F(PictureJpeg, NonRgbPictureIsRefused) {
  const std::string path = dir + "/snapshot.jpg";
  Picture* rgba = pic_alloc(4, 4, 4);
  CaptureStderr();
  EXPECT_EQ(WritePictureJpeg(path.c_str(), rgba), 0);
  EXPECT_EQ(GetCapturedStderr(), "Cannot create jpeg from this Pic.\nNeed bits per pixel to be 3.\n");
  FreePicture(rgba);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST(PicAlloc, SizesTheBufferForTheWindow) {
  Picture* picture = pic_alloc(800, 600, 3);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width, 800);
  EXPECT_EQ(picture->height, 600);
  EXPECT_EQ(picture->bytesPerPixel, 3);
  picture->pixels[800 * 600 * 3 - 1] = 1;  // the last of 1,440,000 bytes is there (ASan checks)
  FreePicture(picture);
  FreePicture(nullptr);
}

// Requests that cannot be met return null with the message instead of ending the game.
TEST(PicAlloc, ImpossibleRequestsReturnNull) {
  struct Case {
    int width, height, bytesPerPixel;
    const char* message;
  };
  // -1 * 10 * 3 gives the -30 in the first message. The second product is about 1.38e19, beyond a
  // signed 64-bit integer, and its row holds only the start of the message.
  const Case cases[] = {
      {-1, 10, 3, "pic_alloc: Can't allocate -30 bytes of memory, no snapshot taken\n"},
      {INT_MAX, INT_MAX, 3, "pic_alloc: Can't allocate "},
  };
  for (const Case& c : cases) {
    CaptureStderr();
    EXPECT_EQ(pic_alloc(c.width, c.height, c.bytesPerPixel), nullptr);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(GetCapturedStderr().rfind(c.message, 0), 0u) << c.width;
  }
}

}  // namespace
