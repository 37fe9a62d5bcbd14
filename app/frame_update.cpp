#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/game.h"
#include "app/simulation.h"
#include "app/versus_match.h"
#include "gameplay/pickup.h"
#include "gameplay/player.h"
#include "gameplay/random.h"
#include "gameplay/robot.h"
#include "gameplay/versus.h"
#include "gameplay/world.h"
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
constexpr int kMaxBotMatchTicksPerFrame = 4;

void GiveAmmo(Game& game, Player* player, int slot) {
  player->ammo[slot] += kPickupAmount;
  if (player->isLocal && player->weapon == slot) game.hud.displayedAmmo = player->ammo[slot];
}

// The first player in players order within reach of the pickup (horizontally, whatever the
// height) and still in the match; null for none.
Player* CollectorOf(const Game& game, const Pickup* pickup) {
  const dReal* q = dBodyGetPosition(pickup->body);
  for (Player* each : game.players) {
    if (each->dead) continue;
    const dReal* p = dBodyGetPosition(each->body);
    const dReal d = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[2] - q[2]) * (p[2] - q[2]));
    if (d < kPickupReach) return each;
  }
  return nullptr;
}

// Moves toward `target` by at most `step`.
int32_t Approach(int32_t value, int32_t target, int32_t step) {
  if (value < target) return value + step > target ? target : value + step;
  if (value > target) return value - step < target ? target : value - step;
  return value;
}

}  // namespace

void Game::Update() {
  // A lockstep match advances by RunTick alone.
  if (state != GameState::Playing || player == nullptr || (lockstep && !botMatch)) {
    if (MenuScreen* screen = state == GameState::Menu ? ShownScreen() : nullptr) screen->Idle(*this);
    effects.Say(EffectKind::Redisplay);
    return;
  }
  if (botMatch) {
    RunBotMatchFrame();
    effects.Say(EffectKind::Redisplay);
    return;
  }
  // One player, on this machine: its input is what the keys and the pointer hold now.
  player->held = HeldFromKeys(settings.keys, keyDown, ButtonsDown());
  player->yaw = camera.yaw;
  player->pitch = camera.pitch;
  AdvanceFrame(host.elapsedMs(), lastTickMs == 0);
  // Through the effects: a frame played again from a saved state (the sync test) asks for no picture.
  effects.Say(EffectKind::Redisplay);
}

void Game::AdvanceFrame(int32_t now, bool firstFrame) {
  // Timing: the clock follows real time; the physics step is smoothed and capped.
  if (firstFrame) {
    frameTime = kFirstFrameStep;
    lastFrameTime = 0;
    gameClock = kFirstFrameStep;
  } else {
    frameTime = float((now - lastTickMs) * kSecondsPerMs);
    // A network match's clock is its tick's time, not a float sum of steps that drifts over hours.
    gameClock = lockstep ? float(kFirstFrameStep + now * kSecondsPerMs) : gameClock + frameTime;
  }
  lastTickMs = now;
  if (lastFrameTime != 0) {
    if (lastFrameTime * kMaxStepGrowth < frameTime) frameTime = lastFrameTime * kMaxStepGrowth;
    if (lastFrameTime * kMaxStepShrink > frameTime) frameTime = lastFrameTime * kMaxStepShrink;
  }
  if (frameTime > kStepCap) frameTime = kStepCap;
  lastFrameTime = frameTime;

  StepWorld(frameTime);

  std::vector<Pickup*> kept;
  for (Pickup* pickup : pickups) {
    Player* collector = CollectorOf(*this, pickup);
    if (collector == nullptr) {
      kept.push_back(pickup);
      continue;
    }
    switch (PickupKind(pickup->pickupKind)) {
      case PickupKind::PipeBombAmmo: GiveAmmo(*this, collector, 0); break;
      case PickupKind::DynamiteAmmo: GiveAmmo(*this, collector, 1); break;
      case PickupKind::Health: collector->AddHealth(kPickupAmount); break;
    }
    DestroyPickup(pickup);
    ++pickupsCollected;
    effects.PlayOnce(SoundBank::Instance().powerup);
  }
  const bool collected = kept.size() < pickups.size();
  pickups.swap(kept);
  if (collected) effects.Say(EffectKind::PickupsCollected);

  for (Player* each : players) each->Drive();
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

  // The listener hears from where the picture is seen: the local player, or the one it watches.
  const float listener[3] = {camera.eye.x, camera.eye.y, camera.eye.z};
  const float facing[3] = {camera.center.x - camera.eye.x, camera.center.y - camera.eye.y,
                           camera.center.z - camera.eye.z};
  effects.Listen(listener, facing);

  if (pickups.size() < maxPickups && NextRandom() % kPickupChance == 1) SpawnPickup();
  for (Pickup* pickup : pickups) {
    pickup->spin += kSpinStep;
    if (pickup->spin > 360.0f) pickup->spin -= 360.0f;
  }

  bool everyoneDead = true;
  std::vector<int> died;  // players order
  for (size_t i = 0; i < players.size(); ++i) {
    Player* each = players[i];
    if (each->health == 0 && !each->dead) {
      each->dead = true;
      each->timeSurvived = gameClock;
      died.push_back(int(i));
    }
    everyoneDead = everyoneDead && each->dead;
  }
  // In versus the dead come back, and the limits end the match.
  const bool over = versus.on ? VersusFrame(*this, died) : everyoneDead;
  if (over) {
    state = GameState::End;
    timeSurvived = gameClock;
    SilenceMatch();
    effects.Say(EffectKind::MatchEnded);
  } else {
    // The frame drawn next is a playing frame: its eye jitter is drawn here, not while drawing,
    // and alike on every machine of a match whichever player is local.
    camera.DrawJitter(NextRandom);
  }
}

namespace {

// One player's actions of the tick, in their fixed order, then its look and held keys for the
// frame update. A player out of the match does nothing.
void ApplyInput(Game& game, int index, const PlayerInput& input) {
  Player* player = game.players[size_t(index)];
  // A player gone from a versus match leaves it; in co-op it plays on without input.
  if ((input.actions & kActionGone) && game.versus.on) LeaveVersus(game, index);
  if (player->dead) {
    player->held = 0;
    return;
  }
  if (input.actions & kActionSelfKill) {
    // Its end comes first: nothing else of the tick is its.
    KillSelf(player);
    if (player->isLocal) game.hud.targetHealth = player->health;
    player->held = 0;
    return;
  }
  if (input.actions & kActionHover) player->ToggleHover();
  if (input.actions & kActionWeapon1) player->SelectWeapon(0);
  if (input.actions & kActionWeapon2) player->SelectWeapon(1);
  if (input.actions & kActionSwapWeapon) player->SelectWeapon(1 - player->weapon);
  player->yaw = input.yaw;
  player->pitch = input.pitch;
  if (input.actions & kActionThrow) player->ThrowBomb(player->yaw, player->pitch);
  player->held = input.held & kHeldBits;
}

}  // namespace

void Game::RunBotMatchFrame() {
  const int32_t now = host.elapsedMs();
  if (matchTicks == 0) botMatchStartMs = now;
  // A long stall is caught up a few ticks a frame rather than all at once.
  for (int ran = 0; ran < kMaxBotMatchTicksPerFrame && state == GameState::Playing &&
                    int64_t(TickClockMs(matchTicks)) <= int64_t(now) - botMatchStartMs;
       ++ran) {
    PlayerInput inputs[kMaxPlayers] = {};
    inputs[localPlayer] = TakeLocalInput();
    RunTick(matchTicks, inputs);
    Simulation(*this).EndForTest(matchTicks - 1);
  }
}

void Game::RunTick(uint32_t tick, const PlayerInput inputs[]) {
  if (state != GameState::Playing || !lockstep) return;
  // A bot's input is made here, from the match at this tick, on every machine alike: whatever the
  // caller holds for its place is not used.
  PlayerInput botInputs[kMaxPlayers];
  std::copy(inputs, inputs + players.size(), botInputs);
  for (Bot& bot : bots) botInputs[bot.player] = BotInput(*this, bot);
  for (size_t i = 0; i < players.size(); ++i) ApplyInput(*this, int(i), botInputs[i]);
  ++matchTicks;
  // StartLockstepMatch leaves the clock at 0; every frame moves it on.
  AdvanceFrame(int32_t(TickClockMs(tick)), gameClock == 0);
  // Each tick is drawn, as each frame of a match alone is: a played-back match has no other caller
  // asking for its pictures.
  effects.Say(EffectKind::Redisplay);
}
