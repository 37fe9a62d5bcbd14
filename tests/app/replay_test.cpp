// Recording a network match through the calls the network session makes, and playing it back.
#include "app/replay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "app/recording.h"
#include "tests/temp_folder.h"

namespace {

// A level whose arena is any bytes (only its checksum counts here) in a folder of its own, found
// there as the level of the folder the game was started from.
class ReplayFiles : public testing::Test {
 protected:
  TempFolder folder{"vexbolt-replay"};
  Settings settings;

  void SetUp() override {
    ASSERT_FALSE(folder.path.empty());
    settings.startFolder = folder.path;
    std::ofstream(folder.File("net.level")) << folder.File("arena.3ds") << "\n";
    std::ofstream(folder.File("arena.3ds")) << "arena bytes";
  }

  // PrepareReplay for `mode` on the folder's `file`, as main does with the flag.
  bool Prepare(ReplayMode mode, const char* file) {
    ReplayOptions options;
    options.mode = mode;
    options.file = file;
    options.path = folder.File(file);
    return PrepareReplay(options, settings, mode == ReplayMode::Record ? "net.level" : nullptr);
  }
};

// What the network session hands the recorder lands in the file as a network match: the players,
// the recording side's index, the generator state, each tick's inputs and the hash, and a file
// the playback accepts for its level.
TEST_F(ReplayFiles, NetworkMatchCallsAreRecorded) {
  ASSERT_TRUE(Prepare(ReplayMode::Record, "net.vxr"));
  const std::string names[kMaxPlayers] = {"Ada", "Brook"};
  SeedRandom(7);
  const RandomState start = SaveRandom();
  RecordLockstepStart(2, 1, names, start);
  PlayerInput inputs[kMaxPlayers];
  inputs[1].held = kHoldRight;
  inputs[1].actions = kActionThrow;
  inputs[1].yaw = -1.25f;
  for (uint32_t tick = 0; tick < 3; ++tick) RecordLockstepTick(tick, inputs, 2);
  // A killed game leaves its ticks: they are in the file before the hash.
  Recording got;
  std::string error;
  ASSERT_TRUE(ReadRecordingFile(folder.File("net.vxr").c_str(), &got, &error)) << error;
  EXPECT_EQ(got.records.size(), 4u);
  RecordLockstepEnd(0xabcdef0123456789ull);

  ASSERT_TRUE(ReadRecordingFile(folder.File("net.vxr").c_str(), &got, &error)) << error;
  EXPECT_EQ(got.levelFileName, "net.level");
  ASSERT_EQ(got.records.size(), 5u);
  ASSERT_EQ(got.lockstepStarts.size(), 1u);
  const LockstepStart& recorded = got.lockstepStarts[0];
  EXPECT_EQ(recorded.playerCount, 2);
  EXPECT_EQ(recorded.localIndex, 1);
  EXPECT_EQ(recorded.names[0], "Ada");
  EXPECT_EQ(recorded.names[1], "Brook");
  EXPECT_EQ(std::memcmp(recorded.random.words, start.words, sizeof(start.words)), 0);
  EXPECT_EQ(got.records[3].a, 2);
  ASSERT_EQ(got.inputs.size(), 6u);
  EXPECT_EQ(got.inputs[5].actions, kActionThrow);
  EXPECT_EQ(got.inputs[5].yaw, -1.25f);
  EXPECT_EQ(got.records[4].kind, RecordKind::Hash);
  EXPECT_EQ(got.records[4].hash, 0xabcdef0123456789ull);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Prepare(ReplayMode::Play, "net.vxr"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
