/*
 * Plays a short scripted match inside the live Game object, hashes the state it ends in and puts
 * the game back. BuildFingerprint saves the random generator and a MenuFields snapshot, reseeds,
 * starts a lockstep match, feeds it ScriptedInput for both players one tick at a time and hashes
 * the result. Teardown then runs in a set order: the match, the world, the saved fields, the
 * generator, the volume.
 */
#include "net/fingerprint.h"

#include <string>

#include "app/game.h"
#include "app/match_hash.h"
#include "gameplay/random.h"
#include "sound/audio.h"
#include "sound/sound_bank.h"

namespace {

constexpr uint32_t kFingerprintSeed = 11;

// What a match changes of the game outside its bodies, put back once the fingerprint is taken.
struct MenuFields {
  // Takes copies, not references, since the match writes to the same Game. A field that joins the
  // snapshot needs its declaration, its initialiser here and its line in Restore.
  explicit MenuFields(const Game& game)
      : state(game.state), lockstep(game.lockstep), localPlayer(game.localPlayer), localActions(game.localActions),
        frameTime(game.frameTime), lastFrameTime(game.lastFrameTime), gameClock(game.gameClock),
        robotsKilled(game.robotsKilled), pickupsCollected(game.pickupsCollected), timeSurvived(game.timeSurvived),
        lastTickMs(game.lastTickMs), pendingRobotSpawns(game.pendingRobotSpawns), camera(game.camera),
        targetHealth(game.hud.targetHealth), displayedHealth(game.hud.displayedHealth),
        healthStepCarry(game.hud.healthStepCarry), displayedAmmo(game.hud.displayedAmmo),
        displayedWeapon(game.hud.displayedWeapon), spinAngle(game.hud.spinAngle) {}

  void Restore(Game& game) const {
    game.state = state;
    game.lockstep = lockstep;
    game.localPlayer = localPlayer;
    game.localActions = localActions;
    game.frameTime = frameTime;
    game.lastFrameTime = lastFrameTime;
    game.gameClock = gameClock;
    game.robotsKilled = robotsKilled;
    game.pickupsCollected = pickupsCollected;
    game.timeSurvived = timeSurvived;
    game.lastTickMs = lastTickMs;
    game.pendingRobotSpawns = pendingRobotSpawns;
    game.camera = camera;
    // The HUD's readings of the local player: a match sets some of them afresh, not all.
    game.hud.targetHealth = targetHealth;
    game.hud.displayedHealth = displayedHealth;
    game.hud.healthStepCarry = healthStepCarry;
    game.hud.displayedAmmo = displayedAmmo;
    game.hud.displayedWeapon = displayedWeapon;
    game.hud.spinAngle = spinAngle;
  }

  GameState state;
  bool lockstep;
  int32_t localPlayer;
  uint8_t localActions;
  float frameTime, lastFrameTime, gameClock;
  int32_t robotsKilled, pickupsCollected;
  float timeSurvived;
  int32_t lastTickMs, pendingRobotSpawns;
  Camera camera;
  int32_t targetHealth, displayedHealth;
  double healthStepCarry;
  int32_t displayedAmmo, displayedWeapon;
  float spinAngle;
};

}  // namespace

PlayerInput ScriptedInput(int index, uint32_t tick) {
  PlayerInput input;
  const float phase = float(tick) * 0.01f + float(index) * 1.5f;
  input.yaw = WrapAngle(phase);
  input.pitch = index == 0 ? 0.1f : -0.2f;
  // The held keys swap every 30 ticks, and the index sets the players apart: at tick 29 player 0
  // holds forward while player 1 holds left and back, at tick 30 it is the other way round.
  input.held = uint8_t((tick / 30 + uint32_t(index)) % 2 == 0 ? kHoldForward : kHoldLeft | kHoldBack);
  // Player 0 throws at ticks 40, 80 and so on to 200, player 1 at 5, 45 and so on to 205, so the
  // two never throw on the same tick.
  if ((tick + uint32_t(index) * 35) % 40 == 0) input.actions |= kActionThrow;
  if (index == 1 && tick == 100) input.actions |= kActionSwapWeapon;
  if (index == 0 && tick == 150) input.actions |= kActionHover | kActionWeapon2;
  return input;
}

uint64_t BuildFingerprint(Game& game) {
  const RandomState random = SaveRandom();
  const MenuFields menu(game);
  FSOUND_SetSFXMasterVolume(0);
  SeedRandom(kFingerprintSeed);
  const std::string names[kMaxPlayers] = {"One", "Two"};
  game.StartLockstepMatch(kMaxPlayers, 0, names);
  // Ends early if the match leaves Playing; the hash is then of the state it stopped in.
  for (uint32_t tick = 1; tick <= kFingerprintTicks && game.state == GameState::Playing; ++tick) {
    const PlayerInput inputs[kMaxPlayers] = {ScriptedInput(0, tick), ScriptedInput(1, tick)};
    game.RunTick(tick, inputs);
  }
  const uint64_t fingerprint = MatchHash(game);
  // Back to the menu as Init left it: no match, an empty world.
  game.SilenceMatch();
  game.ClearMatch();
  game.CreateWorld();
  // Comes after ClearMatch and CreateWorld, so that the saved values stand over anything those
  // write.
  menu.Restore(game);
  RestoreRandom(random);
  FSOUND_SetSFXMasterVolume(SoundBank::Instance().masterVolume);
  return fingerprint;
}
