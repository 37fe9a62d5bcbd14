// The sound layer's handles, load failures and silent mode, and the sound bank's start-up lines.
// Runs on OpenAL Soft's null back end.
#include "sound/audio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sound/sound_bank.h"
#include "tests/temp_folder.h"
#include "wav_file.h"

namespace {

// A fresh folder for each caller, all removed when the test program ends.
std::string TempDir() {
  // The static list keeps the folders alive after the calling test returns, and the caller gets
  // its own copy of the path.
  static std::vector<std::unique_ptr<TempFolder>> folders;
  folders.push_back(std::make_unique<TempFolder>("vexbolt-sound"));
  return folders.back()->path;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string ReadAll(const std::string& path) {
  // A file that can't be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The null back end unless the caller chose one; read once, at the first OpenAL call.
void StartAudio() {
  // The final 0 keeps a value that is already in the environment.
  setenv("ALSOFT_DRIVERS", "null", 0);
  ASSERT_TRUE(FSOUND_Init(44100, 32, 0));
}

// Integers that match no playing sound: -1 is what a failed play returns, 32 is one past the last
// index of the 32 channels opened here, and the rest probe large values and both ends of int.
const int kNothingChannels[] = {-1, -2, FSOUND_ALL - 1, 32, 4095, 1 << 20, INT_MAX, INT_MIN};

// Holds with the device closed as well as open, so it leaves out stopping FSOUND_ALL, whose result
// differs between the two states.
void ExpectNothingHandlesIgnored() {
  float position[3] = {1, 2, 3};
  for (int channel : kNothingChannels) {
    SCOPED_TRACE(channel);
    EXPECT_FALSE(FSOUND_StopSound(channel));
    EXPECT_FALSE(FSOUND_3D_SetAttributes(channel, position, position));
    EXPECT_FALSE(FSOUND_3D_SetAttributes(channel, nullptr, nullptr));
  }
  EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, nullptr), -1);
  EXPECT_EQ(FSOUND_PlaySound(0, nullptr), -1);
  EXPECT_FALSE(FSOUND_Sample_SetMinMaxDistance(nullptr, 25, 100));
  FSOUND_3D_Listener_SetAttributes(nullptr, nullptr, 0, 0, 0, 0, 0, 0);
  FSOUND_Update();
}

TEST(AudioHandles, HandlesThatReferToNothingAreIgnoredBeforeAndAfterInit) {
  std::string dir = TempDir();
  ASSERT_TRUE(wavfile::WriteTone(dir + "/tone.wav", 1, 0.1));
  FSOUND_SAMPLE* early = FSOUND_Sample_Load(0, (dir + "/tone.wav").c_str(), FSOUND_16BITS, 0, 0);
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, early), -1) << "nothing plays before the device is open";
  ExpectNothingHandlesIgnored();
  EXPECT_FALSE(FSOUND_StopSound(FSOUND_ALL));

  StartAudio();
  ExpectNothingHandlesIgnored();
  // Succeeds although nothing has played yet; only the missing device made the same call fail
  // above.
  EXPECT_TRUE(FSOUND_StopSound(FSOUND_ALL));
  // A sample loaded before the device opened plays once it exists.
  int channel = FSOUND_PlaySound(FSOUND_FREE, early);
  EXPECT_GE(channel, 0);
  EXPECT_TRUE(FSOUND_StopSound(channel));
  FSOUND_Close();
}

TEST(AudioHandles, KeptChannelStopsReferringOnceTheChannelIsReused) {
  StartAudio();
  std::string dir = TempDir();
  ASSERT_TRUE(wavfile::WriteTone(dir + "/tone.wav", 1, 0.1));
  FSOUND_SAMPLE* tone = FSOUND_Sample_Load(0, (dir + "/tone.wav").c_str(), FSOUND_HW3D, 0, 0);
  ASSERT_NE(tone, nullptr);
  float position[3] = {0, 0, -1};

  int first = FSOUND_PlaySound(FSOUND_FREE, tone);
  ASSERT_GE(first, 0);
  EXPECT_TRUE(FSOUND_3D_SetAttributes(first, position, nullptr));
  // Stopping gives the channel back, so the next play may take it again. The two handles must
  // differ even then, or the old one would steer the new sound.
  EXPECT_TRUE(FSOUND_StopSound(first));
  int second = FSOUND_PlaySound(FSOUND_FREE, tone);
  ASSERT_GE(second, 0);
  EXPECT_NE(second, first);
  EXPECT_FALSE(FSOUND_3D_SetAttributes(first, position, nullptr)) << "a stale handle must not move the new sound";
  EXPECT_FALSE(FSOUND_StopSound(first));
  EXPECT_TRUE(FSOUND_3D_SetAttributes(second, position, nullptr));
  EXPECT_TRUE(FSOUND_StopSound(second));
  FSOUND_Close();
}

TEST(AudioHandles, AllChannelsBusyGivesNoChannelUntilOneIsStopped) {
  StartAudio();
  std::string dir = TempDir();
  ASSERT_TRUE(wavfile::WriteTone(dir + "/loop.wav", 1, 0.1));
  // The sample loops because a 0.1 second tone could otherwise end during the test and free a
  // channel by itself.
  FSOUND_SAMPLE* loop = FSOUND_Sample_Load(3, (dir + "/loop.wav").c_str(), FSOUND_LOOP_NORMAL, 0, 0);
  ASSERT_NE(loop, nullptr);
  int kept = -1;
  // Takes as many channels as StartAudio asked FSOUND_Init for, so the 33rd play has none left and
  // returns -1.
  for (int i = 0; i < 32; ++i) {
    kept = FSOUND_PlaySound(FSOUND_FREE, loop);
    ASSERT_GE(kept, 0) << "channel " << i;
  }
  EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, loop), -1);
  EXPECT_TRUE(FSOUND_StopSound(kept));
  EXPECT_GE(FSOUND_PlaySound(FSOUND_FREE, loop), 0);
  EXPECT_TRUE(FSOUND_StopSound(FSOUND_ALL));
  EXPECT_GE(FSOUND_PlaySound(FSOUND_FREE, loop), 0);
  FSOUND_Close();
}

TEST(AudioHandles, ADeviceOpenedAgainDecodesEachSampleAgainUnlessItsFileChanged) {
  StartAudio();
  std::string dir = TempDir();
  ASSERT_TRUE(wavfile::WriteTone(dir + "/kept.wav", 1, 0.1));
  ASSERT_TRUE(wavfile::WriteTone(dir + "/changed.wav", 1, 0.1));
  FSOUND_SAMPLE* kept = FSOUND_Sample_Load(0, (dir + "/kept.wav").c_str(), FSOUND_16BITS, 0, 0);
  FSOUND_SAMPLE* changed = FSOUND_Sample_Load(1, (dir + "/changed.wav").c_str(), FSOUND_16BITS, 0, 0);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(changed, nullptr);
  FSOUND_Close();
  // Rewritten while the device is closed, with 0.3 instead of 0.1 seconds of sound, so the file no
  // longer matches what was loaded. Both sample pointers are used again after the reopening, so
  // closing must not free them.
  ASSERT_TRUE(wavfile::WriteTone(dir + "/changed.wav", 1, 0.3));

  StartAudio();
  EXPECT_GE(FSOUND_PlaySound(FSOUND_FREE, kept), 0);
  EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, changed), -1) << "a changed file must not play as the sample";
  FSOUND_StopSound(FSOUND_ALL);
  FSOUND_Close();
}

TEST(AudioLoad, DecodesGoodFilesAndRefusesBadOnes) {
  StartAudio();
  std::string dir = TempDir();
  std::string good = dir + "/good.wav";
  ASSERT_TRUE(wavfile::WriteTone(good, 1, 0.2));
  ASSERT_TRUE(wavfile::WriteTone(dir + "/stereo.wav", 2, 0.2));
  ASSERT_TRUE(wavfile::WriteTone(dir + "/empty_data.wav", 1, 0.0));
  std::string goodBytes = ReadAll(good);
  WriteBytes(dir + "/empty.wav", "");
  WriteBytes(dir + "/text.wav", "this is not a sound file at all, only some text\n");
  // Even a minimal WAV header takes 44 bytes, so a cut at 30 leaves a recognisable beginning but
  // no sound data.
  WriteBytes(dir + "/header_only.wav", goodBytes.substr(0, 30));
  std::string garbage(4096, '\0');
  // A fixed formula gives the same bytes on each run: i = 0 gives 0, and i = 1 gives 7919 >> 3 =
  // 989, whose low byte is 221.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 7919u) >> 3);
  WriteBytes(dir + "/garbage.mp3", garbage);
  std::string mp3 = dir + "/tone.mp3";
  SF_INFO info = {};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  bool haveMp3 = false;
  // MP3 writing depends on how libsndfile was built. If the open fails, haveMp3 stays false and
  // the test reports that at the end, after the other files have been checked.
  if (SNDFILE* file = sf_open(mp3.c_str(), SFM_WRITE, &info)) {
    std::vector<short> pcm(44100 / 4, 8000);
    // Replaces the initial 8000s with a sawtooth from -15000 to 14700 that repeats after 100
    // samples, 441 times a second, over a quarter of a second.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = short((i % 100) * 300 - 15000);
    haveMp3 = sf_writef_short(file, pcm.data(), sf_count_t(pcm.size())) > 0;
    sf_close(file);
  }

  struct Case {
    std::string file;
    unsigned mode;
    bool loads;
  } cases[] = {
      {good, FSOUND_16BITS | FSOUND_MONO, true},
      {dir + "/stereo.wav", FSOUND_HW3D | FSOUND_16BITS | FSOUND_STEREO, true},
      {dir + "/stereo.wav", FSOUND_16BITS, true},
      {dir + "/missing.wav", FSOUND_16BITS, false},
      {dir + "/empty.wav", FSOUND_16BITS, false},
      {dir + "/empty_data.wav", FSOUND_16BITS, false},
      {dir + "/text.wav", FSOUND_16BITS, false},
      {dir + "/header_only.wav", FSOUND_16BITS, false},
      {dir + "/garbage.mp3", FSOUND_HW3D, false},
      {dir, FSOUND_16BITS, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    FSOUND_SAMPLE* sample = FSOUND_Sample_Load(1, c.file.c_str(), c.mode, 0, 0);
    EXPECT_EQ(sample != nullptr, c.loads);
    // A refused file gives a null sample, and playing that returns -1, so one flag describes both
    // results.
    EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, sample) >= 0, c.loads);
  }
  EXPECT_EQ(FSOUND_Sample_Load(1, nullptr, 0, 0, 0), nullptr);
  if (haveMp3) {
    EXPECT_NE(FSOUND_Sample_Load(0, mp3.c_str(), FSOUND_HW3D | FSOUND_16BITS | FSOUND_STEREO, 0, 0), nullptr);
  } else {
    ADD_FAILURE() << "libsndfile could not write an MP3 fixture";
  }
  FSOUND_StopSound(FSOUND_ALL);
  FSOUND_Close();
}

// Everything the game calls, with no device behind it; the exit status says whether it went right.
int PlayWithoutDevice(const std::string& tone) {
  // The 1 overwrites any earlier choice of driver. It has to be set before FSOUND_Init, since
  // OpenAL Soft reads it at its first call.
  setenv("ALSOFT_DRIVERS", "no_such_back_end", 1);
  bool started = FSOUND_Init(44100, 32, 0);
  FSOUND_SetSFXMasterVolume(255);
  FSOUND_3D_SetDistanceFactor(10);
  FSOUND_SAMPLE* sample = FSOUND_Sample_Load(0, tone.c_str(), FSOUND_HW3D, 0, 0);
  FSOUND_Sample_SetMinMaxDistance(sample, 25, 100);
  int channel = FSOUND_PlaySound(FSOUND_FREE, sample);
  float p[3] = {1, 2, 3};
  FSOUND_3D_SetAttributes(channel, p, p);
  FSOUND_3D_Listener_SetAttributes(p, nullptr, 1, 0, 0, 0, 1, 0);
  FSOUND_Update();
  FSOUND_StopSound(FSOUND_ALL);
  // A good file still loads, so start-up reports no false failure; it just never plays.
  return !started && sample != nullptr && channel == -1 ? 0 : 1;
}

// Runs in a fresh process so that OpenAL Soft reads the impossible driver list.
TEST(AudioSilentMode, NoDeviceGivesOneLineAndSilentNoOps) {
  // In this style the child runs the test program again and repeats this body up to EXPECT_EXIT,
  // so it makes its own folder and tone. The pattern below is matched against the child's stderr,
  // and its anchors allow no second line.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string dir = TempDir();
  ASSERT_TRUE(wavfile::WriteTone(dir + "/tone.wav", 1, 0.1));
  EXPECT_EXIT(exit(PlayWithoutDevice(dir + "/tone.wav")), testing::ExitedWithCode(0),
              "^Sound: no audio device, playing silently\n$");
}

// Runs the bank's loading in a temporary working directory with stdout sent to a file.
std::string LoadBankIn(const std::string& dir) {
  char previous[4096];
  // The error texts returned here and below can't equal the expected messages, so a failed step
  // shows up in the caller's comparison.
  if (!getcwd(previous, sizeof previous)) return "getcwd failed";
  if (chdir(dir.c_str()) != 0) return "chdir failed";
  // Opened after the change of directory, so dir must be an absolute path.
  std::string capture = dir + "/stdout.txt";
  // Sends text already buffered to the real stdout; otherwise it would land in the capture file.
  fflush(stdout);
  // Keeps a second descriptor for the real stdout, because dup2 below replaces descriptor 1.
  int saved = dup(1);
  int file = open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(file, 1);
  close(file);
  SoundBank::Instance().Load();
  // Must come before descriptor 1 is restored, or the bank's buffered lines would go to the real
  // stdout and be missing from the capture.
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  if (chdir(previous) != 0) return "chdir back failed";
  return ReadAll(capture);
}

// The order is part of the check, since both bank tests join these lines into one string and
// compare it with the whole output.
const char* const kMessages[] = {
    "Loading explosion sound...\n",   "Loading box collision sound...\n", "Loading pipe collision sound...\n",
    "Loading robot hover sound...\n", "Loading clock tick sound...\n",    "Loading robot death sound...\n",
    "Loading powerup sound...\n",     "Loading menu sound...\n",
};

TEST(SoundBankLoad, MissingSoundsFolderReportsEachSampleInOrderAndLeavesHandlesEmpty) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  std::string expected;
  // Each loading line is followed directly by its own failure line, which gives 16 lines for the 8
  // sounds and shows that one failure doesn't stop the rest.
  for (const char* message : kMessages) expected += std::string(message) + "Failed to load sound\n";
  EXPECT_EQ(LoadBankIn(TempDir()), expected);
  SoundBank& bank = SoundBank::Instance();
  for (FSOUND_SAMPLE* sample : {bank.explosion, bank.boxHit, bank.pipeHit, bank.robotHover, bank.robotDeath,
                                bank.powerup, bank.clockTick, bank.menuMove}) {
    EXPECT_EQ(sample, nullptr);
  }
  // The game goes on: playing an empty handle is silent.
  EXPECT_EQ(FSOUND_PlaySound(FSOUND_FREE, bank.menuMove), -1);
  // Closes the device so that a later test can open it again. The bank itself is a single instance
  // shared by both tests, and each calls Load on it anew.
  FSOUND_Close();
}

TEST(SoundBankLoad, FullSoundsFolderLoadsEverySample) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  std::string dir = TempDir();
  // The bank looks for its files relative to the working directory, which LoadBankIn sets to dir,
  // so the fixtures go in a subfolder there.
  ASSERT_EQ(mkdir((dir + "/sounds").c_str(), 0755), 0);
  // libsndfile recognises a file by its content, so WAV fixtures stand in for the MP3 names too.
  for (const char* name : {"explosion_vorlen.mp3", "grenad01.wav", "beep.wav", "robot_loop2mono.wav", "clock.wav",
                           "robot_die_mono.wav", "powerup.mp3", "Bounce2.wav"}) {
    ASSERT_TRUE(wavfile::WriteTone(dir + "/sounds/" + name, 2, 0.1));
  }
  std::string expected;
  for (const char* message : kMessages) expected += message;
  // With no failure lines in the expected text, a single file that doesn't load breaks the match.
  EXPECT_EQ(LoadBankIn(dir), expected);
  SoundBank& bank = SoundBank::Instance();
  for (FSOUND_SAMPLE* sample : {bank.explosion, bank.boxHit, bank.pipeHit, bank.robotHover, bank.robotDeath,
                                bank.powerup, bank.clockTick, bank.menuMove}) {
    EXPECT_NE(sample, nullptr);
  }
  // Goes beyond the null checks: a handle filled by the bank must also get a channel on the open
  // device.
  EXPECT_GE(FSOUND_PlaySound(FSOUND_FREE, bank.menuMove), 0);
  FSOUND_StopSound(FSOUND_ALL);
  FSOUND_Close();
}

}  // namespace
