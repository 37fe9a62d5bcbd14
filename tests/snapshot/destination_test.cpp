// Where the "c" key saves: the working directory when it takes files, else the pictures folder;
// always a new file in the pictures folder when the game plays in a data folder.
#include "snapshot/destination.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/scoped_env.h"
#include "tests/temp_folder.h"

namespace {

void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

// 2026-03-04 05:06:07 UTC, read in UTC.
constexpr std::time_t kNow = 1772600767;

class SnapshotFolders : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.path.empty());
    dir = folder.path;
    ASSERT_NE(getcwd(startFolder, sizeof(startFolder)), nullptr);
    tzset();
  }
  void TearDown() override {
    ASSERT_EQ(chdir(startFolder), 0);
    tzset();
  }

  TempFolder folder{"vexbolt-destination"};  // removed with everything in it when the test ends
  ScopedEnv utc{"TZ", "UTC0"};
  std::string dir;
  char startFolder[PATH_MAX];
};

// $XDG_PICTURES_DIR, else the user-dirs file ($XDG_CONFIG_HOME's, else ~/.config's), else
// ~/Pictures. The file's folder is given relative to the test folder; "" writes none.
TEST_F(SnapshotFolders, PicturesFolderFromTheEnvironmentAndTheUserDirsFile) {
  struct Case {
    const char* xdgPictures;
    const char* configHome;  // relative to the test folder; null: unset
    const char* fileFolder;  // where user-dirs.dirs is written, relative to the test folder
    const char* fileText;
    const char* home;  // relative to the test folder unless absolute; null: unset
    std::string want;  // "~" stands for the home folder
  };
  const char* picturesLine = "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  const Case cases[] = {
      {"/data/pics//", "config", "config", picturesLine, "home", "/data/pics"},
      {nullptr, "config", "config", picturesLine, "home", "~/Bilder"},
      {"relative/pics", "config", "config", picturesLine, "home", "~/Bilder"},
      {nullptr, nullptr, "home/.config", picturesLine, "home", "~/Bilder"},
      {nullptr, "config", "home/.config", picturesLine, "home", "~/Pictures"},
      {nullptr, "config", "config", "XDG_PICTURES_DIR=\"/srv/shots/\"\n", "home", "/srv/shots"},
      {nullptr, "config", "config", "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n", "home", "~/My \"Pics\""},
      {nullptr, "config", "config", "XDG_PICTURES_DIR=\"/a\"\nXDG_PICTURES_DIR=\"/b\"\n", "home", "/b"},
      {nullptr, "config", "config", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "home", "~/Pictures"},
      {nullptr, "config", "config", "XDG_PICTURES_DIR=\"Pics\"\nXDG_PICTURES_DIR=\"$HOMEX\"\n", "home", "~/Pictures"},
      {nullptr, "config", "config", "XDG_PICTURES_DIR=\"/unterminated\n", "home", "~/Pictures"},
      {nullptr, "config", "", "", "home", "~/Pictures"},
      {nullptr, "config", "config", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", nullptr, ""},
      {nullptr, "config", "config", "XDG_PICTURES_DIR=\"/srv/shots\"\n", nullptr, "/srv/shots"},
      {nullptr, nullptr, "", "", "/", "/Pictures"},
      {nullptr, nullptr, "", "", "", ""},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir + "/config");
    std::filesystem::remove_all(dir + "/home");
    if (c.fileFolder[0] != '\0') WriteFile(dir + "/" + c.fileFolder + "/user-dirs.dirs", c.fileText);
    const std::string configHome = c.configHome ? dir + "/" + c.configHome : "";
    const std::string home =
        c.home == nullptr || c.home[0] == '/' || c.home[0] == '\0' ? (c.home ? c.home : "") : dir + "/" + c.home;
    const PicturesEnvironment environment{c.xdgPictures, c.configHome ? configHome.c_str() : nullptr,
                                          c.home ? home.c_str() : nullptr};
    std::string want = c.want;
    if (want[0] == '~') want = home + want.substr(1);
    EXPECT_EQ(PicturesFolder(environment), want) << "file " << c.fileFolder << ": " << c.fileText;
  }
}

// A user-dirs "file" that is a FIFO is not opened: reading it would block the game.
TEST_F(SnapshotFolders, UserDirsFifoIsPassedOver) {
  ASSERT_EQ(mkfifo((dir + "/user-dirs.dirs").c_str(), 0600), 0);
  const std::string home = dir + "/home";
  EXPECT_EQ(PicturesFolder({nullptr, dir.c_str(), home.c_str()}), home + "/Pictures");
}

TEST_F(SnapshotFolders, NewNamesTakeTheTimeAndASuffixOnAClash) {
  const std::string first = dir + "/vexbolt-20260304-050607.jpg";
  EXPECT_EQ(NewSnapshotName(dir, kNow), first);
  WriteFile(first, "earlier picture");
  EXPECT_EQ(NewSnapshotName(dir, kNow), dir + "/vexbolt-20260304-050607-2.jpg");
  WriteFile(dir + "/vexbolt-20260304-050607-2.jpg", "");
  ASSERT_EQ(symlink("nowhere", (dir + "/vexbolt-20260304-050607-3.jpg").c_str()), 0);
  EXPECT_EQ(NewSnapshotName(dir, kNow), dir + "/vexbolt-20260304-050607-4.jpg");
  EXPECT_EQ(NewSnapshotName(dir, kNow + 1), dir + "/vexbolt-20260304-050608.jpg");
}

// Playing from a data folder, even a writable one, the snapshot is a new file in the pictures
// folder, made when missing; nothing goes into the data folder.
TEST_F(SnapshotFolders, DataFolderSendsEverySnapshotToThePicturesFolder) {
  const std::string data = dir + "/share/vexbolt";
  std::filesystem::create_directories(data);
  ASSERT_EQ(chdir(data.c_str()), 0);
  const std::string pictures = dir + "/made/for/pictures";
  ScopedEnv xdg("XDG_PICTURES_DIR", pictures.c_str());
  EXPECT_EQ(SnapshotPath(data, kNow), pictures + "/vexbolt-20260304-050607.jpg");
  EXPECT_TRUE(std::filesystem::is_directory(pictures));
  EXPECT_TRUE(std::filesystem::is_empty(data));
  // No pictures folder known at all: no name, rather than one in the data folder.
  ScopedEnv noXdg("XDG_PICTURES_DIR", nullptr);
  ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
  ScopedEnv noHome("HOME", nullptr);
  EXPECT_EQ(SnapshotPath(data, kNow), "");
}

TEST_F(SnapshotFolders, WritableWorkingDirectoryKeepsTheSnapshot) {
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ScopedEnv xdg("XDG_PICTURES_DIR", (dir + "/pics").c_str());
  EXPECT_EQ(SnapshotPath("", kNow), "snapshot.jpg");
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
  {
    ScopedEnv xdg("XDG_PICTURES_DIR", (dir + "/made/for/pictures").c_str());
    EXPECT_EQ(SnapshotPath("", kNow), dir + "/made/for/pictures/snapshot.jpg");
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/made/for/pictures"));
  }
  // A pictures folder that cannot be made leaves the working directory's name, whose write fails.
  ScopedEnv xdg("XDG_PICTURES_DIR", "/proc/self/no/pictures");
  EXPECT_EQ(SnapshotPath("", kNow), "snapshot.jpg");
}

}  // namespace
