#pragma once
// What a step of the match causes beyond its state: sounds, console lines, requests to the window
// and the announcements to the mode. The game hands each to its Effects; outside a collected step
// it happens at once, inside one (Simulation) it is kept as a value in order, for the caller to
// play where the step counts and to drop where it was played again or on a guess. A sound's
// handle in the match's records is a voice of these, not an audio channel: a voice is named before
// it plays, so a kept effect can start, move and stop its sound when it is played.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gameplay/voice.h"

struct FSOUND_SAMPLE;
class Game;

enum class EffectKind : uint8_t {
  Sound,             // `sample` starts on `voice` (kNoVoice: played once, never moved), at `position` when placed
  PlaceSound,        // `voice` moves to `position`, with `velocity` when moving
  StopSound,         // `voice` stops
  StopAllSounds,     // every channel stops
  Listen,            // the listener at `position` faces `velocity` (up is +y); the mix is updated
  Line,              // `text`, its line end included, on the standard output
  PickupsCollected,  // told the mode
  MatchEnded,        // told the mode
  Redisplay,         // the window's next picture is asked for
  WarpPointer,       // the pointer goes to (x, y)
  FullScreen,
  ReshapeWindow,     // the window goes to x by y pixels
};

// One effect; the fields its kind names are set, the others left as they are here.
struct Effect {
  EffectKind kind = EffectKind::Line;
  int32_t voice = kNoVoice;         // Sound, PlaceSound, StopSound: named by Effects::PlaySound
  FSOUND_SAMPLE* sample = nullptr;  // Sound: one of the sound bank's; null plays nothing
  bool placed = false;              // Sound: `position` holds where it plays
  bool moving = false;              // PlaceSound: `velocity` holds its velocity
  float position[3] = {};           // world units
  float velocity[3] = {};           // world units a second; Listen: the direction faced
  int32_t x = 0;                    // WarpPointer, ReshapeWindow: pixels
  int32_t y = 0;
  std::string text;                 // Line
};

using EffectList = std::vector<Effect>;

class Effects {
 public:
  explicit Effects(Game& game) : game_(game) {}

  // A new voice playing `sample`, for a sound that is moved or stopped later.
  int32_t PlaySound(FSOUND_SAMPLE* sample);
  // `sample` once, at `at` standing still (null: where a sample without FSOUND_HW3D plays).
  void PlayOnce(FSOUND_SAMPLE* sample, const float* at = nullptr) { Add(SoundEffect(kNoVoice, sample, at)); }
  void PlaceSound(int32_t voice, const float at[3], const float* velocity = nullptr);
  void StopSound(int32_t voice);
  void StopAllSounds() { Add(Plain(EffectKind::StopAllSounds)); }
  void Listen(const float at[3], const float facing[3]);
  void Line(const std::string& text);
  // Kinds without fields: the announcements, Redisplay and FullScreen.
  void Say(EffectKind kind) { Add(Plain(kind)); }
  void Window(EffectKind kind, int32_t x, int32_t y);

  // Plays one effect: the sound layer, the console, the window or the mode.
  void Play(const Effect& effect);
  void Play(const EffectList& effects) {
    for (const Effect& each : effects) Play(each);
  }

  // Where the effects go while a step is collected; null: they happen at once.
  EffectList* collecting = nullptr;
  int32_t nextVoice = 0;           // the voice PlaySound names next; counts on across matches
  std::map<int32_t, int> channels;  // the audio channel of each voice played and not stopped

 private:
  static Effect Plain(EffectKind kind);
  static Effect SoundEffect(int32_t voice, FSOUND_SAMPLE* sample, const float* at);
  void Add(const Effect& effect);
  int ChannelOf(int32_t voice) const;

  Game& game_;
};
