#include "app/fingerprint.h"

#include <string>
#include <vector>

#include "app/game.h"
#include "app/game_fields.h"
#include "app/simulation.h"
#include "gameplay/crate.h"
#include "gameplay/player.h"
#include "gameplay/random.h"

namespace {

constexpr uint32_t kFingerprintSeed = 11;
constexpr float kLongAgo = -1000.0f;  // seconds of gameClock: a last throw then leaves no cooldown
// Where the crate goes from the second player's start, along world x and z: in the path of that
// player's first throw (ScriptedInput's tick 5), just past where the bomb first meets the floor.
constexpr dReal kCrateAhead[2] = {2, 60};
constexpr dReal kCrateClearance = 0.5;  // above the floor, so that it settles rather than pops out

// The short match's action from its first ticks: the throwers' cooldown already over, and one of
// the arena's crates on the floor where the second player's first pipe bomb comes down, so that it
// bounces off the floor and the crate and goes off beside the crate.
void SetUpFingerprintScene(Game& game) {
  for (Player* each : game.players) each->lastThrowTime = kLongAgo;
  const std::vector<Crate*> crates = game.level.GetCrates();
  if (crates.empty() || game.players.size() < 2) return;
  const Player* thrower = game.players[1];
  const dReal* start = dBodyGetPosition(thrower->body);
  const dReal floor = start[1] - thrower->hoverHeight;
  dBodySetPosition(crates[0]->body, start[0] + kCrateAhead[0], floor + kCrateSideY / 2 + kCrateClearance,
                   start[2] + kCrateAhead[1]);
}

}  // namespace

PlayerInput ScriptedInput(int index, uint32_t tick) {
  PlayerInput input;
  const float phase = float(tick) * 0.01f + float(index) * 1.5f;
  input.yaw = WrapAngle(phase);
  input.pitch = index == 0 ? 0.1f : -0.2f;
  input.held = uint8_t((tick / 30 + uint32_t(index)) % 2 == 0 ? kHoldForward : kHoldLeft | kHoldBack);
  if ((tick + uint32_t(index) * 35) % 40 == 0) input.actions |= kActionThrow;
  if (index == 1 && tick == 100) input.actions |= kActionSwapWeapon;
  if (index == 0 && tick == 150) input.actions |= kActionHover | kActionWeapon2;
  return input;
}

// The fixed match is one of two players, whatever the most a match holds: its throws, bounces and
// blasts are what a build must agree on.
constexpr int kFingerprintPlayers = 2;

void StartFingerprintMatch(Game& game) {
  SeedRandom(kFingerprintSeed);
  const std::string names[kMaxPlayers] = {"One", "Two"};
  game.StartLockstepMatch(kFingerprintPlayers, 0, names);
  SetUpFingerprintScene(game);
}

// Its effects are dropped: the match is the build's check, never heard, shown or told.
void PlayFingerprintMatch(Game& game) {
  Simulation simulation(game);
  EffectList dropped;
  for (uint32_t tick = 1; tick <= kFingerprintTicks && simulation.Playing(); ++tick) {
    const PlayerInput inputs[kMaxPlayers] = {ScriptedInput(0, tick), ScriptedInput(1, tick)};
    dropped.clear();
    simulation.Advance(tick, inputs, dropped);
  }
}

uint64_t BuildFingerprint(Game& game) {
  const RandomState random = SaveRandom();
  // What a match changes of the game outside its objects, put back once the fingerprint is taken.
  constexpr uint8_t kPutBack = kFieldMatch | kFieldShell;
  FieldValues menu;
  menu.Take(game, kPutBack);
  StartFingerprintMatch(game);
  PlayFingerprintMatch(game);
  const uint64_t fingerprint = Simulation(game).Hash();
  // Back to the menu as Init left it: no match, an empty world. Nothing was heard: no sound to stop.
  game.ClearMatch();
  game.CreateWorld();
  menu.Put(game, kPutBack);
  RestoreRandom(random);
  return fingerprint;
}
