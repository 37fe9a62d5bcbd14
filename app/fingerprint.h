#pragma once
// The fingerprint of the simulation as built: two builds that play a match differently (another
// ODE, libm, compiler or architecture) cannot play one together, and the version string and the
// data checksum do not see that. Each side plays the same short match with fixed inputs on the
// arena it is about to share and compares the hashes at the handshake.
#include <cstdint>

#include "app/player_input.h"

class Game;

// Player `index`'s input at `tick` of a scripted match: both turn and fly about, throw now and
// then, change weapon and hover height.
PlayerInput ScriptedInput(int index, uint32_t tick);

// The fingerprint's match, started and set up: two players, the generator at a fixed state, the
// throwers' cooldown over and one of the arena's crates where the first pipe bomb comes down.
void StartFingerprintMatch(Game& game);
// Its kFingerprintTicks ticks, every input scripted.
void PlayFingerprintMatch(Game& game);

// MatchHash after kFingerprintTicks of a two-player lockstep match from a fixed generator state on
// the loaded arena, set up so that it is eventful from its first ticks. Between matches only (the
// menu): the generator, the world and every field of the game a match uses are as they were
// afterwards, and nothing is heard.
uint64_t BuildFingerprint(Game& game);

// 45 ticks: the throws, a pipe bomb's bounces off the floor and the crate, its blast throwing the
// crate about (on the sample arena by tick 27), and the robots at work.
constexpr uint32_t kFingerprintTicks = 45;
