// Where a desync report goes, what it holds at its head, and a folder that cannot take it.
#include "net/desync_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/scoped_env.h"
#include "tests/temp_folder.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(DesyncReport, FolderFollowsXdgStateHomeElseHome) {
  const struct {
    const char* state;
    const char* home;
    const char* folder;
  } cases[] = {
      {"/xdg/state", "/home/anna", "/xdg/state/vexbolt"},
      {"relative/state", "/home/anna", "/home/anna/.local/state/vexbolt"},
      {nullptr, "/home/anna", "/home/anna/.local/state/vexbolt"},
      {nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    ScopedEnv state("XDG_STATE_HOME", c.state);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(DesyncReportFolder(), c.folder);
  }
  EXPECT_EQ(DesyncReportName(3, 120, true), "desync-3-120-host.txt");
  EXPECT_EQ(DesyncReportName(4294967295u, 0, false), "desync-4294967295-0-guest.txt");
}

// The folders are made as needed; the head names the match, the tick and both hashes, then come
// the parts as given.
TEST(DesyncReport, WrittenIntoFoldersItMakes) {
  TempFolder temp;
  DesyncReport report;
  report.match = 3;
  report.tick = 120;
  report.playerCount = 2;
  report.hashes[0] = 0x0123456789abcdefull;
  report.hashes[1] = 0xfedcba9876543210ull;
  report.parts = {"robot 0: health 50", "clock: gameClock 2"};
  const std::string folder = temp.path + "/state/vexbolt";
  std::string path;
  ASSERT_TRUE(WriteDesyncReport(folder, "desync-3-120-host.txt", report, &path));
  EXPECT_EQ(path, folder + "/desync-3-120-host.txt");
  EXPECT_EQ(ReadAll(path),
            "match 3\ntick 120\nhash host 0123456789abcdef\nhash guest fedcba9876543210\n"
            "robot 0: health 50\nclock: gameClock 2\n");
}

// A folder that cannot be made, or no folder at all: one line naming the file, no report.
TEST(DesyncReport, UnwritableFolderIsOneLine) {
  TempFolder temp;
  std::ofstream(temp.File("taken")) << "a file where the folder would go";
  const struct {
    std::string folder, line;
  } cases[] = {
      {temp.File("taken") + "/vexbolt",
       "Network: cannot write the desync report " + temp.File("taken") + "/vexbolt/desync-1-30-guest.txt\n"},
      {"", "Network: no folder for the desync report (set XDG_STATE_HOME or HOME)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    std::string path;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WriteDesyncReport(c.folder, "desync-1-30-guest.txt", DesyncReport(), &path));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
}

}  // namespace
