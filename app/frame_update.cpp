#include <cmath>
#include <cstdlib>

#include "app/game.h"
#include "gameplay/pickup.h"
#include "gameplay/player.h"
#include "gameplay/random.h"
#include "gameplay/robot.h"
#include "gameplay/world.h"
#include "sound/audio.h"
#include "sound/sound_bank.h"

namespace {

constexpr float kFirstFrameStep = 0.033333335f;
constexpr double kSecondsPerMs = 0.001;
constexpr float kMaxStepGrowth = 1.2f;
constexpr float kMaxStepShrink = 0.8f;
constexpr float kStepCap = 0.022222223f;
constexpr dReal kPickupReach = 10.0;   // horizontal distance
constexpr int32_t kPickupAmount = 20;  // ammunition or health per pickup
constexpr double kHealthDisplaySpeed = 100.0;  // health points per second
constexpr float kSpinStep = 2.0f;             // degrees per frame
constexpr int kPickupChance = 1000;          // one frame in this many may add a pickup

void GiveAmmo(Game& game, Player* player, int slot) {
  player->ammo[slot] += kPickupAmount;
  if (player->isLocal && player->weapon == slot) game.hud.displayedAmmo = player->ammo[slot];
}

// Moves toward `target` by at most `step`.
int32_t Approach(int32_t value, int32_t target, int32_t step) {
  if (value < target) return value + step > target ? target : value + step;
  if (value > target) return value - step < target ? target : value - step;
  return value;
}

}  // namespace

void Game::Update() {
  if (state != GameState::Playing || player == nullptr) {
    host.postRedisplay();
    return;
  }

  // Timing: the clock follows real time; the physics step is smoothed and capped.
  int32_t now = host.elapsedMs();
  if (lastTickMs == 0) {
    frameTime = kFirstFrameStep;
    lastFrameTime = 0;
    gameClock = kFirstFrameStep;
  } else {
    frameTime = float((now - lastTickMs) * kSecondsPerMs);
    gameClock += frameTime;
  }
  lastTickMs = now;
  if (lastFrameTime != 0) {
    if (lastFrameTime * kMaxStepGrowth < frameTime) frameTime = lastFrameTime * kMaxStepGrowth;
    if (lastFrameTime * kMaxStepShrink > frameTime) frameTime = lastFrameTime * kMaxStepShrink;
  }
  if (frameTime > kStepCap) frameTime = kStepCap;
  lastFrameTime = frameTime;

  StepWorld(frameTime);

  // Pickups within reach in the horizontal plane are collected, whatever the height.
  const dReal* p = dBodyGetPosition(player->body);
  std::vector<Pickup*> kept;
  for (Pickup* pickup : pickups) {
    const dReal* q = dBodyGetPosition(pickup->body);
    const dReal d = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[2] - q[2]) * (p[2] - q[2]));
    if (d >= kPickupReach) {
      kept.push_back(pickup);
      continue;
    }
    switch (PickupKind(pickup->pickupKind)) {
      case PickupKind::PipeBombAmmo: GiveAmmo(*this, player, 0); break;
      case PickupKind::DynamiteAmmo: GiveAmmo(*this, player, 1); break;
      case PickupKind::Health: player->AddHealth(kPickupAmount); break;
    }
    DestroyPickup(pickup);
    ++pickupsCollected;
    FSOUND_PlaySound(FSOUND_FREE, SoundBank::Instance().powerup);
  }
  pickups.swap(kept);

  for (int key = 0; key < 256; ++key) {
    if (keyDown[key] == 0) continue;
    switch (key) {
      case 'a': player->StrafeLeft(camera.yaw, camera.pitch); break;
      case 'd': player->StrafeRight(camera.yaw, camera.pitch); break;
      case 's': player->MoveBackward(camera.yaw, camera.pitch); break;
      case 'w': player->MoveForward(camera.yaw, camera.pitch); break;
      default: break;
    }
  }

  for (Player* each : players) each->Update();
  // By index: a robot's update may append replacements to the list.
  for (size_t i = 0; i < robots.size(); ++i) {
    robots[i]->Update();
    robots[i]->Think();
  }

  UpdateCamera();
  // The part of a point each frame moves is carried over: truncated alone, frames of 10 ms or
  // less would never move the display at all.
  const double healthMove = double(frameTime) * kHealthDisplaySpeed + hud.healthStepCarry;
  const int32_t healthStep = int32_t(healthMove);
  hud.displayedHealth = Approach(hud.displayedHealth, hud.targetHealth, healthStep);
  hud.healthStepCarry = hud.displayedHealth == hud.targetHealth ? 0 : healthMove - healthStep;
  hud.spinAngle += kSpinStep;

  const dReal* eye = dBodyGetPosition(player->body);
  const float listener[3] = {float(eye[0]), float(eye[1]), float(eye[2])};
  FSOUND_3D_Listener_SetAttributes(listener, nullptr, camera.center.x - camera.eye.x,
                                   camera.center.y - camera.eye.y, camera.center.z - camera.eye.z, 0, 1, 0);
  FSOUND_Update();

  if (pickups.size() < maxPickups && NextRandom() % kPickupChance == 1) SpawnPickup();
  for (Pickup* pickup : pickups) {
    pickup->spin += kSpinStep;
    if (pickup->spin > 360.0f) pickup->spin -= 360.0f;
  }

  if (player->health == 0) {
    state = GameState::End;
    timeSurvived = gameClock;
    SilenceMatch();
  } else {
    // The frame drawn next is a playing frame: its eye jitter is drawn here, not while drawing.
    camera.DrawJitter();
  }
  host.postRedisplay();
}
