// The simulation seam: a tick advanced through it hands out what it caused, in order, and nothing
// of it happens until the caller plays it; the voices of kept sounds reach their channels then.
#include "app/simulation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sound/audio.h"
#include "tests/app/lockstep_arena.h"
#include "tests/sound/wav_file.h"
#include "tests/temp_folder.h"

namespace {

// A mode that counts what the match tells it.
struct CountingMode : Mode {
  void MatchEnded(Game&) override { ++ended; }
  int ended = 0;
};

class SimulationTick : public LockstepArenaTest {
 protected:
  void TearDown() override {
    game.SetMode(nullptr);
    LockstepArenaTest::TearDown();
  }

  // Advances `tick` with `inputs`, capturing what it writes out meanwhile into `said`.
  EffectList Advance(uint32_t tick, const PlayerInput inputs[], std::string* said) {
    testing::internal::CaptureStdout();
    EffectList effects;
    Simulation(game).Advance(tick, inputs, effects);
    *said = testing::internal::GetCapturedStdout();
    return effects;
  }

  static int Count(const EffectList& effects, EffectKind kind) {
    int count = 0;
    for (const Effect& each : effects) count += each.kind == kind ? 1 : 0;
    return count;
  }

  CountingMode mode;
};

// A versus player's self-kill: its line, the listener's move and the tick's picture come back in
// that order, and only playing them writes the line and asks for the picture.
TEST_F(SimulationTick, HandsOutItsLinesAndRequestsAndDoesNoneOfThemItself) {
  LoadArena();
  game.versus.Begin(VersusRules{true, false, kDefaultScoreLimit, kDefaultTimeLimit}, 2);
  Start(2, 0);
  PlayerInput inputs[kMaxPlayers];
  inputs[1].actions = kActionSelfKill;
  const int redisplays = FakeHost::redisplays;
  std::string said;
  const EffectList effects = Advance(0, inputs, &said);
  EXPECT_EQ(said, "");
  EXPECT_EQ(FakeHost::redisplays, redisplays);
  ASSERT_FALSE(effects.empty());
  EXPECT_EQ(effects.back().kind, EffectKind::Redisplay);
  EXPECT_EQ(Count(effects, EffectKind::Listen), 1);
  ASSERT_EQ(Count(effects, EffectKind::Line), 1);

  testing::internal::CaptureStdout();
  Simulation(game).Play(effects);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Versus: Guest got themselves\n");
  EXPECT_EQ(FakeHost::redisplays, redisplays + 1);
}

// The tick that ends a match stops its sounds and tells the mode, both when played, not before.
TEST_F(SimulationTick, TellsTheMatchsEndOnlyWhenPlayed) {
  LoadArena();
  Start(2, 0);
  game.SetMode(&mode);
  for (Player* each : game.players) each->health = 0;
  const PlayerInput inputs[kMaxPlayers] = {};
  std::string said;
  const EffectList effects = Advance(0, inputs, &said);
  EXPECT_EQ(game.state, GameState::End);
  EXPECT_EQ(mode.ended, 0);
  EXPECT_EQ(Count(effects, EffectKind::StopAllSounds), 1);
  ASSERT_EQ(Count(effects, EffectKind::MatchEnded), 1);
  Simulation(game).Play(effects);
  EXPECT_EQ(mode.ended, 1);
}

// A frame of the game's own, collected as the sync test plays frames again from a saved state,
// asks for its picture only when played: in the menu and in a match of one player.
TEST_F(SimulationTick, AFrameCollectedAsksForItsPictureOnlyWhenPlayed) {
  LoadArena();
  for (bool playing : {false, true}) {
    if (playing) {
      game.state = GameState::Playing;
      game.StartMatch();
    }
    const int redisplays = FakeHost::redisplays;
    EffectList effects;
    Simulation(game).Collect(
        [&] {
          game.Update();
          return true;
        },
        effects);
    EXPECT_EQ(FakeHost::redisplays, redisplays) << "playing " << playing;
    Simulation(game).Play(effects);
    EXPECT_EQ(FakeHost::redisplays, redisplays + 1) << "playing " << playing;
  }
}

// Every channel taken by a looped sample, one of them by a voice whose start was kept and played
// later: stopping the voice frees its channel, and the voice no longer names one.
TEST(EffectVoices, AKeptSoundPlaysOnItsVoiceAndItsVoiceStopsIt) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  ASSERT_TRUE(FSOUND_Init(44100, 32, 0));
  TempFolder folder("vexbolt-effects");
  const std::string file = folder.path + "/loop.wav";
  ASSERT_TRUE(wavfile::WriteTone(file, 1, 0.1));
  FSOUND_SAMPLE* loop = FSOUND_Sample_Load(0, file.c_str(), FSOUND_LOOP_NORMAL | FSOUND_HW3D, 0, 0);
  ASSERT_NE(loop, nullptr);
  Effects& effects = Game::Instance().effects;

  EffectList kept;
  effects.collecting = &kept;
  const int32_t voice = effects.PlaySound(loop);
  effects.collecting = nullptr;
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(effects.channels.count(voice), 0u) << "a kept sound plays only when played";
  for (int i = 0; i < 31; ++i) ASSERT_GE(FSOUND_PlaySound(FSOUND_FREE, loop), 0) << "channel " << i;

  effects.Play(kept);
  ASSERT_EQ(effects.channels.count(voice), 1u);
  EXPECT_GE(effects.channels[voice], 0);
  EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, loop), -1) << "the voice took the last channel";
  effects.StopSound(voice);
  EXPECT_EQ(effects.channels.count(voice), 0u);
  EXPECT_GE(FSOUND_PlaySound(FSOUND_FREE, loop), 0) << "stopping the voice freed its channel";
  effects.StopAllSounds();
  FSOUND_Close();
}

}  // namespace
