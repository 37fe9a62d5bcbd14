/*
 * Fills the game's sound bank from a fixed table: the audio library is started and configured
 * first, then each row's file is loaded and its handle stored in the bank member the row names. A
 * failed load is reported on the console and the loop goes on.
 */
#include "sound/sound_bank.h"

#include <cstdio>

namespace {

// One row per sample, in loading order (which is not the order of the fields or of the indices).
struct SampleRow {
  const char* message;
  int index;
  const char* fileName;
  unsigned mode;
  // Pointer to member, so one loop can fill differently named handles.
  FSOUND_SAMPLE* SoundBank::*field;
  float minDistance;  // world units; 0 with maxDistance 0: none (full volume within one metre)
  float maxDistance;
};

const SampleRow kSamples[] = {
    {"Loading explosion sound...\n", 0, "sounds/explosion_vorlen.mp3", FSOUND_HW3D | FSOUND_16BITS | FSOUND_STEREO,
     &SoundBank::explosion, 25, 100},
    {"Loading box collision sound...\n", 1, "sounds/grenad01.wav", FSOUND_HW3D | FSOUND_8BITS | FSOUND_MONO,
     &SoundBank::boxHit, 0, 0},
    {"Loading pipe collision sound...\n", 2, "sounds/beep.wav", FSOUND_HW3D | FSOUND_8BITS | FSOUND_MONO,
     &SoundBank::pipeHit, 0, 0},
    {"Loading robot hover sound...\n", 3, "sounds/robot_loop2mono.wav",
     FSOUND_HW3D | FSOUND_16BITS | FSOUND_MONO | FSOUND_LOOP_NORMAL, &SoundBank::robotHover, 40, 150},
    {"Loading clock tick sound...\n", 6, "sounds/clock.wav",
     FSOUND_HW3D | FSOUND_16BITS | FSOUND_MONO | FSOUND_LOOP_NORMAL, &SoundBank::clockTick, 15, 150},
    {"Loading robot death sound...\n", 4, "sounds/robot_die_mono.wav", FSOUND_HW3D | FSOUND_16BITS | FSOUND_MONO,
     &SoundBank::robotDeath, 80, 300},
    {"Loading powerup sound...\n", 5, "sounds/powerup.mp3", FSOUND_16BITS | FSOUND_MONO, &SoundBank::powerup, 0, 0},
    {"Loading menu sound...\n", 7, "sounds/Bounce2.wav", FSOUND_8BITS | FSOUND_MONO, &SoundBank::menuMove, 0, 0},
};

}  // namespace

SoundBank& SoundBank::Instance() {
  // Built on the first call and never deleted, so the handles stay reachable during program exit.
  static SoundBank* bank = new SoundBank();
  return *bank;
}

void SoundBank::Load() {
  FSOUND_Init(44100, 32, 0);
  // Read once here, so a saved volume must be in masterVolume before Load runs.
  FSOUND_SetSFXMasterVolume(masterVolume);
  // Ten world units make a metre: a 3-D row without distances is at full volume within 10 units.
  FSOUND_3D_SetDistanceFactor(10);
  for (const SampleRow& row : kSamples) {
    printf("%s", row.message);
    fflush(stdout);
    FSOUND_SAMPLE* sample = FSOUND_Sample_Load(row.index, row.fileName, row.mode, 0, 0);
    // Stored even when null, which playing accepts by returning -1.
    this->*row.field = sample;
    if (!sample) {
      printf("Failed to load sound\n");
      fflush(stdout);
    }
    if (row.maxDistance > 0) FSOUND_Sample_SetMinMaxDistance(sample, row.minDistance, row.maxDistance);
  }
}
