// What the listener hears: each test records the mix with OpenAL Soft's wave-file back end and
// measures it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "sound/audio.h"
#include "tests/temp_folder.h"
#include "wav_file.h"

namespace {

const std::string& Folder() {
  static TempFolder folder("vexbolt-mix");
  return folder.path;
}

std::string MixFile() { return Folder() + "/mix.wav"; }

// OpenAL Soft reads its configuration at its first call, so this must precede every FSOUND_Init.
void UseWaveBackEnd() {
  std::string conf = Folder() + "/alsoft.conf";
  FILE* file = fopen(conf.c_str(), "w");
  ASSERT_NE(file, nullptr);
  fprintf(file, "[wave]\nfile=%s\n", MixFile().c_str());
  fclose(file);
  setenv("ALSOFT_DRIVERS", "wave", 1);
  setenv("ALSOFT_CONF", conf.c_str(), 1);
}

void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class MixTest : public testing::Test {
 protected:
  void SetUp() override {
    UseWaveBackEnd();
    ASSERT_TRUE(FSOUND_Init(44100, 32, 0));
    FSOUND_SetSFXMasterVolume(255);
    FSOUND_3D_SetDistanceFactor(10);
    // The listener at the origin looking down -z, OpenAL's own default, so "in front" is -z.
    float origin[3] = {0, 0, 0};
    FSOUND_3D_Listener_SetAttributes(origin, nullptr, 0, 0, -1, 0, 1, 0);
  }
  void TearDown() override { FSOUND_Close(); }

  FSOUND_SAMPLE* Tone(const char* name, int channels, double seconds, unsigned mode, bool leftOnly = false) {
    std::string path = Folder() + "/" + name;
    if (!wavfile::WriteTone(path, channels, seconds, leftOnly)) return nullptr;
    return FSOUND_Sample_Load(0, path.c_str(), mode, 0, 0);
  }

  // Ends the recording and reads it back.
  wavfile::Wav Finish() {
    FSOUND_Close();
    wavfile::Wav wav;
    EXPECT_TRUE(wavfile::Read(MixFile(), &wav)) << MixFile();
    return wav;
  }
};

TEST_F(MixTest, SilentUntilSomethingPlays) {
  ASSERT_NE(Tone("quiet.wav", 1, 0.5, FSOUND_16BITS), nullptr);
  Wait(300);
  wavfile::Wav wav = Finish();
  EXPECT_GT(wav.Seconds(), 0.1);
  EXPECT_EQ(wav.Peak(), 0.0f);
}

struct Placement {
  const char* name;
  unsigned mode;
  float minDistance, maxDistance;  // 0, 0: none given (full volume within one metre)
  float distance;                  // in front of the listener, world units
  float expected;                  // gain relative to a tone within its minimum distance
};

class PlacementTest : public MixTest, public testing::WithParamInterface<Placement> {
 protected:
  // The loudest output of the 0.5-amplitude tone played unplaced: what one speaker gets of a
  // centred mono source under OpenAL Soft's stereo panning. Measured once per process.
  float CentredMonoPeak() {
    static float peak = -1.0f;
    if (peak < 0.0f) {
      EXPECT_TRUE(FSOUND_Init(44100, 32, 0));
      EXPECT_GE(FSOUND_PlaySound(FSOUND_FREE, Tone("reference.wav", 1, 1.0, FSOUND_16BITS)), 0);
      Wait(300);
      peak = Finish().Peak();
    }
    return peak;
  }
};

TEST_P(PlacementTest, GainFollowsDistance) {
  const Placement& p = GetParam();
  FSOUND_SAMPLE* sample = Tone("tone.wav", 1, 1.0, p.mode);
  ASSERT_NE(sample, nullptr);
  if (p.maxDistance > 0) {
    ASSERT_TRUE(FSOUND_Sample_SetMinMaxDistance(sample, p.minDistance, p.maxDistance));
  }
  Wait(100);
  int channel = FSOUND_PlaySound(FSOUND_FREE, sample);
  ASSERT_GE(channel, 0);
  // Placed straight after it starts, as the game does: any sound from the origin would be loud.
  float position[3] = {0, 0, -p.distance};
  FSOUND_3D_SetAttributes(channel, position, nullptr);
  FSOUND_Update();
  Wait(300);
  float peak = Finish().Peak();
  float reference = CentredMonoPeak();
  ASSERT_GT(reference, 0.1f);
  EXPECT_NEAR(peak / reference, p.expected, 0.05) << "peak " << peak;  // tolerance: mixer rounding, resampling
}

// Full volume within the minimum, inverse fall-off beyond it, none past the maximum: the explosion
// (25 / 100) fades with distance but never falls silent, and a bounce (no distances, ten world
// units per metre) is at full volume within one metre.
INSTANTIATE_TEST_SUITE_P(Distances, PlacementTest,
                         // The unplaced tone is told to go far away and must stay at the listener.
                         testing::Values(Placement{"at_listener_2d", FSOUND_16BITS, 0, 0, 500, 1.0f},
                                         Placement{"explosion_at_5", FSOUND_HW3D, 25, 100, 5, 1.0f},
                                         Placement{"explosion_at_50", FSOUND_HW3D, 25, 100, 50, 0.5f},
                                         Placement{"explosion_at_150", FSOUND_HW3D, 25, 100, 150, 0.25f},
                                         Placement{"explosion_at_400", FSOUND_HW3D, 25, 100, 400, 0.25f},
                                         Placement{"bounce_at_10", FSOUND_HW3D, 0, 0, 10, 1.0f},
                                         Placement{"bounce_at_40", FSOUND_HW3D, 0, 0, 40, 0.25f}),
                         [](const testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

// The listener is at the origin, where a new placed sound would be heard loudest; a sound placed
// far away (a thousandth of full volume) a little after it starts must never have been heard
// from there.
TEST_F(MixTest, PlacedSoundWaitsForItsPosition) {
  FSOUND_SAMPLE* sample = Tone("tone.wav", 1, 1.0, FSOUND_HW3D | FSOUND_16BITS);
  FSOUND_Sample_SetMinMaxDistance(sample, 1, 1000);
  int channel = FSOUND_PlaySound(FSOUND_FREE, sample);
  ASSERT_GE(channel, 0);
  Wait(150);
  float far[3] = {0, 0, -1000};
  EXPECT_TRUE(FSOUND_3D_SetAttributes(channel, far, nullptr));
  FSOUND_Update();
  Wait(150);
  EXPECT_LT(Finish().Peak(), 0.01f);  // the tone at full volume peaks near 0.35
}

TEST_F(MixTest, PlacedSoundNeverPositionedStartsAtTheNextUpdate) {
  FSOUND_SAMPLE* sample = Tone("tone.wav", 1, 1.0, FSOUND_HW3D | FSOUND_16BITS);
  FSOUND_Sample_SetMinMaxDistance(sample, 10, 100);
  ASSERT_GE(FSOUND_PlaySound(FSOUND_FREE, sample), 0);
  FSOUND_Update();
  Wait(300);
  EXPECT_GT(Finish().Peak(), 0.2f);
}

TEST_F(MixTest, StereoSampleWithThreeDBitIsMixedDownAndPlaced) {
  // Only the left channel of the file holds sound; placed straight ahead it must reach both sides.
  FSOUND_SAMPLE* sample = Tone("left_only.wav", 2, 1.0, FSOUND_HW3D | FSOUND_16BITS | FSOUND_STEREO, true);
  ASSERT_NE(sample, nullptr);
  FSOUND_Sample_SetMinMaxDistance(sample, 25, 100);
  int channel = FSOUND_PlaySound(FSOUND_FREE, sample);
  float ahead[3] = {0, 0, -5};
  FSOUND_3D_SetAttributes(channel, ahead, nullptr);
  Wait(300);
  wavfile::Wav wav = Finish();
  ASSERT_EQ(wav.channels, 2);
  EXPECT_GT(wav.Peak(1), 0.05f);
  EXPECT_NEAR(wav.Peak(1), wav.Peak(0), 0.02f);  // tolerance: rounding of the mixer
}

TEST_F(MixTest, StereoSampleWithoutThreeDBitKeepsItsChannels) {
  FSOUND_SAMPLE* sample = Tone("left_only.wav", 2, 1.0, FSOUND_16BITS | FSOUND_STEREO, true);
  ASSERT_GE(FSOUND_PlaySound(FSOUND_FREE, sample), 0);
  Wait(300);
  wavfile::Wav wav = Finish();
  ASSERT_EQ(wav.channels, 2);
  EXPECT_GT(wav.Peak(0), 0.3f);
  EXPECT_LT(wav.Peak(1), 0.01f);
}

// A 50 ms sample, looped or not, stopped or not: what is heard in the last 200 ms of 700.
struct Ending {
  const char* name;
  unsigned mode;
  int stop;  // 0: never; 1: its channel; 2: every channel
  bool heardAtEnd;
};

class EndingTest : public MixTest, public testing::WithParamInterface<Ending> {};

TEST_P(EndingTest, LoopsRepeatUntilStopped) {
  const Ending& e = GetParam();
  FSOUND_SAMPLE* sample = Tone("blip.wav", 1, 0.05, e.mode);
  int channel = FSOUND_PlaySound(FSOUND_FREE, sample);
  ASSERT_GE(channel, 0);
  Wait(250);
  if (e.stop == 1) {
    EXPECT_TRUE(FSOUND_StopSound(channel));
  } else if (e.stop == 2) {
    EXPECT_TRUE(FSOUND_StopSound(FSOUND_ALL));
  }
  Wait(450);
  wavfile::Wav wav = Finish();
  EXPECT_GT(wav.Peak(), 0.2f) << "the blip played at all";
  EXPECT_EQ(wav.Peak(-1, wav.Seconds() - 0.2) > 0.1f, e.heardAtEnd);
}

INSTANTIATE_TEST_SUITE_P(Loops, EndingTest,
                         testing::Values(Ending{"one_shot", FSOUND_16BITS, 0, false},
                                         Ending{"looped", FSOUND_16BITS | FSOUND_LOOP_NORMAL, 0, true},
                                         Ending{"looped_stopped", FSOUND_16BITS | FSOUND_LOOP_NORMAL, 1, false},
                                         Ending{"looped_all_stopped", FSOUND_16BITS | FSOUND_LOOP_NORMAL, 2, false}),
                         [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

TEST_F(MixTest, MasterVolumeZeroSilencesEverything) {
  FSOUND_SetSFXMasterVolume(0);
  ASSERT_GE(FSOUND_PlaySound(FSOUND_FREE, Tone("tone.wav", 1, 1.0, FSOUND_16BITS)), 0);
  Wait(300);
  EXPECT_EQ(Finish().Peak(), 0.0f);
}

TEST_F(MixTest, StaleChannelCannotMoveTheSoundThatReusedIt) {
  FSOUND_SAMPLE* blip = Tone("blip.wav", 1, 0.05, FSOUND_HW3D);
  FSOUND_SAMPLE* hum = Tone("hum.wav", 1, 0.2, FSOUND_HW3D | FSOUND_LOOP_NORMAL);
  FSOUND_Sample_SetMinMaxDistance(blip, 10, 100);
  FSOUND_Sample_SetMinMaxDistance(hum, 10, 100);
  float ahead[3] = {0, 0, -5};
  float far[3] = {0, 0, -1000};
  int old = FSOUND_PlaySound(FSOUND_FREE, blip);
  FSOUND_3D_SetAttributes(old, ahead, nullptr);
  Wait(200);  // the blip has ended, its channel is free again
  int humChannel = FSOUND_PlaySound(FSOUND_FREE, hum);
  FSOUND_3D_SetAttributes(humChannel, ahead, nullptr);
  EXPECT_FALSE(FSOUND_3D_SetAttributes(old, far, nullptr));
  EXPECT_FALSE(FSOUND_StopSound(old));
  Wait(300);
  wavfile::Wav wav = Finish();
  EXPECT_GT(wav.Peak(-1, wav.Seconds() - 0.2), 0.2f);
}

}  // namespace
