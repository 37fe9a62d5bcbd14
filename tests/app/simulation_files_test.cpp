// The checksum of the files that steer a match: every one of them counts, the others do not.
#include "app/simulation_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <functional>
#include <string>

#include "tests/temp_folder.h"

namespace {

// A level, its arena and the four entity models in a folder of their own, the working directory
// while a test runs (the game finds them from there).
class SimulationFiles : public testing::Test {
 protected:
  TempFolder folder{"vexbolt-simulation-files"};
  char started[PATH_MAX] = {};

  void SetUp() override {
    ASSERT_FALSE(folder.path.empty());
    ASSERT_NE(getcwd(started, sizeof(started)), nullptr);
    ASSERT_EQ(mkdir(folder.File("resources").c_str(), 0700), 0);
    ASSERT_EQ(chdir(folder.path.c_str()), 0);
    WriteOriginals();
  }
  void TearDown() override { ASSERT_EQ(chdir(started), 0); }

  static void WriteOriginals() {
    Write("sample.level", "resources/arena.3ds\n");
    Write("resources/arena.3ds", "arena bytes");
    Write("resources/pipebomb.3ds", "pipe bomb bytes");
    Write("resources/dynamite.3ds", "dynamite bytes");
    Write("resources/robot.3ds", "robot bytes");
    Write("resources/healthcross.3ds", "cross bytes");
  }

  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }

  static uint64_t Checksum() {
    uint64_t sum = 0;
    std::string error;
    EXPECT_TRUE(SimulationChecksum("sample.level", &sum, &error)) << error;
    return sum;
  }
};

TEST_F(SimulationFiles, ArenaAndBombModelsCountOtherModelsDoNot) {
  const uint64_t original = Checksum();
  struct Case {
    const char* change;
    std::function<void()> apply;
    bool counts;
  };
  const Case cases[] = {
      {"arena", [] { Write("resources/arena.3ds", "arena byteS"); }, true},
      {"pipe bomb model", [] { Write("resources/pipebomb.3ds", "pipe bomb byte"); }, true},
      {"dynamite model", [] { Write("resources/dynamite.3ds", "dynamite bytes!"); }, true},
      {"dynamite model missing", [] { unlink("resources/dynamite.3ds"); }, true},
      {"dynamite model empty", [] { Write("resources/dynamite.3ds", ""); }, true},
      // The same bytes in all, one moved from the arena's end to the pipe bomb's start.
      {"a byte moved between files",
       [] {
         Write("resources/arena.3ds", "arena byte");
         Write("resources/pipebomb.3ds", "spipe bomb bytes");
       },
       true},
      {"robot model", [] { Write("resources/robot.3ds", "another robot"); }, false},
      {"health cross model", [] { unlink("resources/healthcross.3ds"); }, false},
  };
  for (const Case& c : cases) {
    WriteOriginals();
    c.apply();
    EXPECT_EQ(Checksum() != original, c.counts) << c.change;
  }
  WriteOriginals();
  EXPECT_EQ(Checksum(), original) << "the checksum depends on more than the files";
}

// Version-1 recordings carry the arena's checksum alone; neither checksum exists without the arena.
TEST_F(SimulationFiles, ArenaAloneAndRefusals) {
  uint64_t arena = 0;
  std::string error;
  ASSERT_TRUE(ArenaChecksum("sample.level", &arena, &error)) << error;
  Write("resources/dynamite.3ds", "another dynamite");
  uint64_t again = 0;
  ASSERT_TRUE(ArenaChecksum("sample.level", &again, &error));
  EXPECT_EQ(again, arena);
  EXPECT_NE(Checksum(), arena);

  struct Case {
    const char* level;
    const char* error;
  };
  const Case cases[] = {
      {"missing.level", "cannot read level file missing.level"},
      {"lost.level", "cannot read arena resources/lost.3ds"},
  };
  Write("lost.level", "resources/lost.3ds\n");
  for (const Case& c : cases) {
    uint64_t sum = 0;
    EXPECT_FALSE(SimulationChecksum(c.level, &sum, &error)) << c.level;
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(ArenaChecksum(c.level, &sum, &error)) << c.level;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
