/*
 * Turns sounds, console lines, window requests and announcements to the mode into Effect values,
 * then plays or keeps them. The public methods build a value and pass it to Add, which appends it
 * to the collecting list when there is one and otherwise calls Play, where the outside calls are
 * made. A voice is numbered on request but gets its audio channel only in Play, so a kept Sound
 * must be played before the effects that move or stop its voice.
 */
#include "app/effects.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "app/game.h"
#include "sound/audio.h"

Effect Effects::Plain(EffectKind kind) {
  Effect effect;
  effect.kind = kind;
  return effect;
}

Effect Effects::SoundEffect(int32_t voice, FSOUND_SAMPLE* sample, const float* at) {
  Effect effect = Plain(EffectKind::Sound);
  effect.voice = voice;
  effect.sample = sample;
  effect.placed = at != nullptr;
  // Copied rather than pointed to, because a collected effect may be played after the caller's
  // array has changed.
  if (at != nullptr) std::memcpy(effect.position, at, sizeof(effect.position));
  return effect;
}

int32_t Effects::PlaySound(FSOUND_SAMPLE* sample) {
  const int32_t voice = nextVoice;
  // Starts again from 0 after INT32_MAX, where adding one would overflow a signed integer.
  nextVoice = nextVoice == INT32_MAX ? 0 : nextVoice + 1;
  Add(SoundEffect(voice, sample, nullptr));
  return voice;
}

void Effects::PlaceSound(int32_t voice, const float at[3], const float* velocity) {
  // A record that holds no sound can be passed as it is: no effect is made for it.
  if (voice == kNoVoice) return;
  Effect effect = Plain(EffectKind::PlaceSound);
  effect.voice = voice;
  std::memcpy(effect.position, at, sizeof(effect.position));
  effect.moving = velocity != nullptr;
  if (velocity != nullptr) std::memcpy(effect.velocity, velocity, sizeof(effect.velocity));
  Add(effect);
}

void Effects::StopSound(int32_t voice) {
  if (voice == kNoVoice) return;
  Effect effect = Plain(EffectKind::StopSound);
  effect.voice = voice;
  Add(effect);
}

void Effects::Listen(const float at[3], const float facing[3]) {
  Effect effect = Plain(EffectKind::Listen);
  std::memcpy(effect.position, at, sizeof(effect.position));
  std::memcpy(effect.velocity, facing, sizeof(effect.velocity));
  Add(effect);
}

void Effects::Line(const std::string& text) {
  Effect effect = Plain(EffectKind::Line);
  effect.text = text;
  Add(effect);
}

void Effects::Window(EffectKind kind, int32_t x, int32_t y) {
  Effect effect = Plain(kind);
  effect.x = x;
  effect.y = y;
  Add(effect);
}

void Effects::Add(const Effect& effect) {
  if (collecting != nullptr) {
    collecting->push_back(effect);
  } else {
    Play(effect);
  }
}

int Effects::ChannelOf(int32_t voice) const {
  const auto found = channels.find(voice);
  // Gives -1 for a voice not yet played or already stopped. A sound that runs out by itself keeps
  // its entry until a stop effect removes it.
  return found == channels.end() ? -1 : found->second;
}

void Effects::Play(const Effect& effect) {
  switch (effect.kind) {
    case EffectKind::Sound: {
      const int channel = FSOUND_PlaySound(FSOUND_FREE, effect.sample);
      if (effect.placed) FSOUND_3D_SetAttributes(channel, effect.position, nullptr);
      // Sounds played once are left out of the map, so it holds just the voices that a later
      // effect can name.
      if (effect.voice != kNoVoice) channels[effect.voice] = channel;
      return;
    }
    case EffectKind::PlaceSound:
      FSOUND_3D_SetAttributes(ChannelOf(effect.voice), effect.position, effect.moving ? effect.velocity : nullptr);
      return;
    case EffectKind::StopSound:
      FSOUND_StopSound(ChannelOf(effect.voice));
      channels.erase(effect.voice);
      return;
    case EffectKind::StopAllSounds:
      FSOUND_StopSound(FSOUND_ALL);
      channels.clear();
      return;
    case EffectKind::Listen:
      FSOUND_3D_Listener_SetAttributes(effect.position, nullptr, effect.velocity[0], effect.velocity[1],
                                       effect.velocity[2], 0, 1, 0);
      // Of the effects, only Listen updates the mix, so it belongs after the sound placements of
      // the same step.
      FSOUND_Update();
      return;
    case EffectKind::Line:
      std::fputs(effect.text.c_str(), stdout);
      // Flushed so that the line appears at once even when the output is a pipe or a file, which
      // would otherwise be buffered.
      std::fflush(stdout);
      return;
    case EffectKind::PickupsCollected: game_.mode->PickupsCollected(game_); return;
    case EffectKind::MatchEnded: game_.mode->MatchEnded(game_); return;
    case EffectKind::Redisplay: game_.host.postRedisplay(); return;
    case EffectKind::WarpPointer: game_.host.warpPointer(effect.x, effect.y); return;
    case EffectKind::FullScreen: game_.host.fullScreen(); return;
    case EffectKind::ReshapeWindow: game_.host.reshapeWindow(effect.x, effect.y); return;
  }
}
