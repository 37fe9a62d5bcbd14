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

// MatchHash after kFingerprintTicks of a two-player lockstep match from a fixed generator state on
// the loaded arena. Between matches only (the menu): the generator, the world and every field of
// the game a match uses are as they were afterwards, and nothing is heard.
uint64_t BuildFingerprint(Game& game);

// 220 ticks: the players' throws once their first cooldown is over, the bombs' bounces, the robots at
// work, and on the sample arena a crate thrown about by a blast.
constexpr uint32_t kFingerprintTicks = 220;
