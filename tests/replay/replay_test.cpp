// Recording a network match through the calls the network session makes, and playing it back.
#include "replay/replay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/match_hash.h"
#include "replay/recording.h"
#include "tests/app/game_fixture.h"
#include "tests/temp_folder.h"

namespace {

// The game of GameTest, and a level whose arena is any bytes (only its checksum counts here) in a
// folder of its own, found there as the level of the folder the game was started from.
class ReplayTest : public GameTest {
 protected:
  TempFolder folder{"vexbolt-replay"};
  Settings settings;
  const std::string names[kMaxPlayers] = {"Ada", "Brook"};
  Recorder recorder;
  Playback playback;

  void SetUp() override {
    GameTest::SetUp();
    ASSERT_FALSE(folder.path.empty());
    settings.startFolder = folder.path;
    std::ofstream(folder.File("net.level")) << folder.File("arena.3ds") << "\n";
    std::ofstream(folder.File("arena.3ds")) << "arena bytes";
  }

  // The recorder or the playback prepared for `mode` on the folder's `file`, as main does with the flag.
  bool Prepare(ReplayMode mode, const char* file) {
    ReplayOptions options;
    options.mode = mode;
    options.file = file;
    options.path = folder.File(file);
    if (mode == ReplayMode::Record) return recorder.Prepare(options, settings, "net.level");
    return playback.Prepare(options, settings);
  }

  Recording Read(const char* file) {
    Recording recording;
    std::string error;
    EXPECT_TRUE(ReadRecordingFile(folder.File(file).c_str(), &recording, &error)) << error;
    return recording;
  }
};

// What the network session hands the recorder lands in the file as a network match: its arena,
// the players, the recording side's index, the generator state, each tick's inputs and the hash,
// and a file the playback accepts for its level. A match on an arena this machine lacks is refused.
TEST_F(ReplayTest, NetworkMatchCallsAreRecorded) {
  ASSERT_TRUE(Prepare(ReplayMode::Record, "net.vxr"));
  const uint64_t checksum = Read("net.vxr").checksum;
  SeedRandom(7);
  const RandomState start = SaveRandom();
  recorder.RecordLockstepStart(RecordedArena{"net.level", checksum}, 2, 1, names, start, VersusRules(), {});
  PlayerInput inputs[kMaxPlayers];
  inputs[1].held = kHoldRight;
  inputs[1].actions = kActionThrow;
  inputs[1].yaw = -1.25f;
  for (uint32_t tick = 0; tick < 3; ++tick) recorder.RecordLockstepTick(tick, inputs, 2);
  // A killed game leaves its ticks: they are in the file before the hash.
  EXPECT_EQ(Read("net.vxr").records.size(), 5u);
  recorder.RecordLockstepEnd(0xabcdef0123456789ull);

  const Recording got = Read("net.vxr");
  EXPECT_EQ(got.levelFileName, "net.level");
  ASSERT_EQ(got.records.size(), 6u);
  ASSERT_EQ(got.arenas.size(), 1u);
  EXPECT_EQ(got.arenas[0].checksum, checksum);
  ASSERT_EQ(got.lockstepStarts.size(), 1u);
  const LockstepStart& recorded = got.lockstepStarts[0];
  EXPECT_EQ(recorded.playerCount, 2);
  EXPECT_EQ(recorded.localIndex, 1);
  EXPECT_EQ(recorded.names[0], "Ada");
  EXPECT_EQ(recorded.names[1], "Brook");
  EXPECT_EQ(std::memcmp(recorded.random.words, start.words, sizeof(start.words)), 0);
  EXPECT_EQ(got.records[4].a, 2);
  ASSERT_EQ(got.inputs.size(), 6u);
  EXPECT_EQ(got.inputs[5].actions, kActionThrow);
  EXPECT_EQ(got.inputs[5].yaw, -1.25f);
  EXPECT_EQ(got.records[5].kind, RecordKind::Hash);
  EXPECT_EQ(got.records[5].hash, 0xabcdef0123456789ull);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Prepare(ReplayMode::Play, "net.vxr"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  Recorder other;
  ReplayOptions options;
  options.mode = ReplayMode::Record;
  options.file = "elsewhere.vxr";
  options.path = folder.File(options.file);
  ASSERT_TRUE(other.Prepare(options, settings, "net.level"));
  other.RecordLockstepStart(RecordedArena{"elsewhere.level", checksum ^ 1}, 2, 1, names, start, VersusRules(), {});
  other.session.writer.Flush();
  testing::internal::CaptureStderr();
  Playback refused;
  options.mode = ReplayMode::Play;
  EXPECT_FALSE(refused.Prepare(options, settings));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("a network match in it was played on elsewhere.level, an arena not on this machine"),
            std::string::npos)
      << said;
}

// A run on the fixed frame clock: each idle frame moves the clock on by the step and reading it
// moves nothing; the recorder writes that reading for each frame of the match, and the match
// steps by it, so the recording replays the run as played.
TEST_F(ReplayTest, FixedFrameClockIsTheRecordedOne) {
  const Host fixed = FixedFrameHost(16);
  game.host.elapsedMs = fixed.elapsedMs;
  game.host.idleFrame = fixed.idleFrame;
  EXPECT_EQ(game.host.elapsedMs(), 0);
  EXPECT_EQ(game.host.elapsedMs(), 0);
  ASSERT_TRUE(Prepare(ReplayMode::Record, "fixed.vxr"));
  recorder.Start(game);
  MakePlayer(0, 15, 0);
  recorder.MatchStarted(game);
  for (int frame = 0; frame < 3; ++frame) {
    game.host.idleFrame();
    recorder.Idle(game);
  }
  game.SetMode(nullptr);
  recorder.session.writer.Flush();
  std::vector<int32_t> frames;
  for (const Record& record : Read("fixed.vxr").records) {
    if (record.kind == RecordKind::Frame) frames.push_back(record.a);
  }
  EXPECT_EQ(frames, (std::vector<int32_t>{16, 32, 48}));
  EXPECT_EQ(game.lastTickMs, 48);
  EXPECT_FLOAT_EQ(game.frameTime, 0.016f);
}

// A recording holds the keys pressed: it is made and played through the default bindings, whatever
// either player bound, so that it plays alike anywhere.
TEST_F(ReplayTest, RecordingAndPlaybackUseTheDefaultKeys) {
  const KeyBindings plain;
  game.settings.keys.key[int(KeyAction::Forward)] = 'i';
  ASSERT_TRUE(Prepare(ReplayMode::Record, "keys.vxr"));
  testing::internal::CaptureStderr();
  recorder.Start(game);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Recording: the match's keys are the default ones while recording\n");
  EXPECT_EQ(game.settings.keys.key[int(KeyAction::Forward)], plain.key[int(KeyAction::Forward)]);
  game.SetMode(nullptr);
  recorder.session.writer.Flush();

  game.settings.keys.key[int(KeyAction::Snapshot)] = 'k';
  ASSERT_TRUE(Prepare(ReplayMode::Play, "keys.vxr"));
  playback.Start(game);
  EXPECT_EQ(game.settings.keys.key[int(KeyAction::Snapshot)], plain.key[int(KeyAction::Snapshot)]);
  game.SetMode(nullptr);
}

// Both players' inputs at `tick`: the host flies ahead, turns and throws now and then; the guest
// hovers, drifts sideways, looks down and changes weapon.
void ScriptedInputs(uint32_t tick, PlayerInput inputs[kMaxPlayers]) {
  inputs[0] = PlayerInput();
  inputs[0].held = tick < 90 ? kHoldForward : kHoldForward | kHoldLeft;
  inputs[0].actions = tick % 40 == 5 ? kActionThrow : 0;
  inputs[0].yaw = -1.0f + 0.01f * float(tick);
  inputs[1] = PlayerInput();
  inputs[1].held = kHoldRight;
  inputs[1].actions = tick == 0 ? kActionHover : tick == 60 ? kActionSwapWeapon | kActionThrow : 0;
  inputs[1].yaw = 0.5f - 0.02f * float(tick);
  inputs[1].pitch = -0.4f;
}

// A network match played live and recorded on the guest's side replays through the playback's
// calls to the hash it ended with, seen from the guest (each tick drawn, looking where the guest
// looked), and again the same from a generator left anywhere: the recording alone decides the match,
// its mode included (a versus match without robots replays without them).
TEST_F(ReplayTest, NetworkRecordingReplaysToItsHash) {
  for (int i = 0; i < 6; ++i) AddWayPoint(float(20 * i - 50), 5, float(10 * (i % 3)));  // two robots
  const VersusRules coop;
  const VersusRules versus{true, false, kMaxScoreLimit, kMaxTimeLimit};
  for (const VersusRules& rules : {coop, versus}) {
    SCOPED_TRACE(rules.on ? "versus" : "co-op");
    const size_t robots = rules.on ? 0 : 2;
    const char* file = rules.on ? "versus.vxr" : "live.vxr";
    ASSERT_TRUE(Prepare(ReplayMode::Record, file));
    SeedRandom(11);
    recorder.RecordLockstepStart(RecordedArena{"net.level", Read(file).checksum}, 2, 1, names, SaveRandom(), rules, {});
    game.versus.Begin(rules, 2);
    game.StartLockstepMatch(2, 1, names);
    ASSERT_EQ(game.players.size(), 2u);
    ASSERT_EQ(game.robots.size(), robots);
    PlayerInput inputs[kMaxPlayers];
    for (uint32_t tick = 0; tick < 150; ++tick) {
      ScriptedInputs(tick, inputs);
      recorder.RecordLockstepTick(tick, inputs, 2);
      game.RunTick(tick, inputs);
    }
    const uint64_t live = MatchHash(game);
    recorder.RecordLockstepEnd(live);

    const Recording recording = Read(file);
    for (unsigned seed : {2u, 3u}) {
      SeedRandom(seed);
      game.versus = Versus();  // the recording, not what the last match left, sets the mode
      uint64_t replayed = 0;
      for (const Record& record : recording.records) {
        if (record.kind == RecordKind::Hash) {
          replayed = MatchHash(game);
          continue;
        }
        const int redisplays = FakeHost::redisplays;
        FeedLockstep(game, recording, record);
        if (record.kind == RecordKind::LockstepMatch) {
          EXPECT_EQ(game.localPlayer, 1);
          EXPECT_EQ(game.versus.on, rules.on);
          EXPECT_EQ(game.robots.size(), robots);
        }
        if (record.kind == RecordKind::LockstepTick) {
          const PlayerInput& guest = recording.inputs[size_t(record.b) + 1];
          ASSERT_EQ(FakeHost::redisplays, redisplays + 1) << "tick " << record.a << " not drawn";
          EXPECT_EQ(game.camera.yaw, guest.yaw);
          EXPECT_EQ(game.camera.pitch, guest.pitch);
        }
      }
      EXPECT_EQ(game.state, GameState::Playing);
      EXPECT_EQ(replayed, live) << "seed " << seed;
    }
  }
}

}  // namespace
