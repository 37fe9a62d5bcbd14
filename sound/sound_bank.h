#pragma once
// The eight samples of the game, loaded once at start-up.
#include "sound/audio.h"

class SoundBank {
 public:
  virtual ~SoundBank() = default;
  static SoundBank& Instance();
  // Starts the audio library and loads every sample, with a console line each.
  void Load();

  FSOUND_SAMPLE* explosion = nullptr;   // "sounds/explosion_vorlen.mp3"
  FSOUND_SAMPLE* boxHit = nullptr;      // "sounds/grenad01.wav", loaded only
  FSOUND_SAMPLE* pipeHit = nullptr;     // "sounds/beep.wav"
  FSOUND_SAMPLE* robotHover = nullptr;  // "sounds/robot_loop2mono.wav", looped
  FSOUND_SAMPLE* robotDeath = nullptr;  // "sounds/robot_die_mono.wav"
  FSOUND_SAMPLE* powerup = nullptr;     // "sounds/powerup.mp3"
  FSOUND_SAMPLE* clockTick = nullptr;   // "sounds/clock.wav", looped
  FSOUND_SAMPLE* menuMove = nullptr;    // "sounds/Bounce2.wav"
  int masterVolume = 255;               // 0..255, what Load sets; the player's volume setting
};
