// Where the "c" key saves: the working directory when it takes files, else the pictures folder.
#include "snapshot/destination.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/temp_folder.h"

namespace {

TEST(SnapshotDestination, PicturesFolderFromTheEnvironment) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* folder;
  };
  const Case cases[] = {
      {"/data/pics", "/home/p", "/data/pics"},
      {"/data/pics//", "/home/p", "/data/pics"},
      {nullptr, "/home/p", "/home/p/Pictures"},
      {"", "/home/p/", "/home/p/Pictures"},
      {"relative/pics", "/home/p", "/home/p/Pictures"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PicturesFolder(c.xdg, c.home), c.folder) << (c.xdg ? c.xdg : "(unset)");
  }
}

class SnapshotFolders : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.path.empty());
    dir = folder.path;
    ASSERT_NE(getcwd(startFolder, sizeof(startFolder)), nullptr);
    const char* xdg = std::getenv("XDG_PICTURES_DIR");
    savedXdg = xdg ? xdg : "";
    hadXdg = xdg != nullptr;
  }
  void TearDown() override {
    ASSERT_EQ(chdir(startFolder), 0);
    hadXdg ? setenv("XDG_PICTURES_DIR", savedXdg.c_str(), 1) : unsetenv("XDG_PICTURES_DIR");
  }

  TempFolder folder{"vexbolt-destination"};  // removed with everything in it when the test ends

  std::string dir;
  char startFolder[PATH_MAX];
  std::string savedXdg;
  bool hadXdg = false;
};

TEST_F(SnapshotFolders, WritableWorkingDirectoryKeepsTheSnapshot) {
  ASSERT_EQ(chdir(dir.c_str()), 0);
  setenv("XDG_PICTURES_DIR", (dir + "/pics").c_str(), 1);
  EXPECT_EQ(SnapshotPath(""), "snapshot.jpg");
  EXPECT_EQ(SnapshotPath(dir), dir + "/snapshot.jpg");
  EXPECT_FALSE(std::filesystem::exists(dir + "/pics"));
}

TEST_F(SnapshotFolders, ReadOnlyWorkingDirectorySendsItToThePicturesFolder) {
  // Root writes into read-only folders; a folder of a read-only file system stands in then.
  std::string readOnly = dir + "/data";
  ASSERT_EQ(mkdir(readOnly.c_str(), 0555), 0);
  if (access(readOnly.c_str(), W_OK) == 0) {
    readOnly = "/proc/self";
    if (access(readOnly.c_str(), W_OK) == 0) GTEST_SKIP() << "no folder here refuses this user";
  }
  ASSERT_EQ(chdir(readOnly.c_str()), 0);
  setenv("XDG_PICTURES_DIR", (dir + "/made/for/pictures").c_str(), 1);
  EXPECT_EQ(SnapshotPath(readOnly), dir + "/made/for/pictures/snapshot.jpg");
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/made/for/pictures"));
  // A pictures folder that cannot be made leaves the working directory's name, whose write fails.
  setenv("XDG_PICTURES_DIR", "/proc/self/no/pictures", 1);
  EXPECT_EQ(SnapshotPath(readOnly), readOnly + "/snapshot.jpg");
}

}  // namespace
