#include "net/rollback.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/simulation.h"

namespace {

constexpr int32_t kHoldBackMs = 1000 / int32_t(kTicksPerSecond) + 1;  // a tick's worth, rounded up

bool SameInput(const PlayerInput& a, const PlayerInput& b) {
  return a.held == b.held && a.actions == b.actions && std::memcmp(&a.yaw, &b.yaw, sizeof(a.yaw)) == 0 &&
         std::memcmp(&a.pitch, &b.pitch, sizeof(a.pitch)) == 0;
}

}  // namespace

uint32_t RollbackDelay(uint32_t roundTripMs) {
  // Inputs take half the round trip to come; three ticks of that are guessed, the rest delayed.
  const double oneWayTicks = roundTripMs / 2.0 * kTicksPerSecond / 1000.0;
  const double delay = std::ceil(oneWayTicks) - 3;
  return uint32_t(std::clamp(delay, 0.0, double(kMaxRollbackDelay)));
}

void Rollback::Start(bool rollbackOn) {
  *this = Rollback();
  on = rollbackOn;
}

// The tick the game should show: the clock's, at most kMaxRollbackTicks past the last confirmed.
// Held there with the next tick's input missing, the schedule waits, as a lockstep one does.
uint32_t Rollback::PresentTick(Lockstep& lockstep, int32_t nowMs) {
  const uint32_t limit = lockstep.nextTick + kMaxRollbackTicks;
  if (lockstep.DueTicks(nowMs) > limit && !lockstep.NextTickComplete()) {
    lockstep.BeginWait(nowMs);
  } else {
    lockstep.EndWait(nowMs);
  }
  return std::min(lockstep.DueTicks(nowMs), limit);
}

// True when an input that came for a shown guessed tick is not the one guessed.
bool Rollback::GuessWentWrong(const Lockstep& lockstep) const {
  for (uint32_t tick = lockstep.nextTick; tick < shownTicks; ++tick) {
    for (int player = 0; player < lockstep.playerCount; ++player) {
      PlayerInput input;
      if (lockstep.InputOrGuess(player, tick, &input) && !SameInput(input, guesses[tick % kMaxRollbackTicks][player])) {
        return true;
      }
    }
  }
  return false;
}

// The guessed ticks shown are undone: the match is back at its last confirmed tick.
void Rollback::Undo(Simulation& simulation, const Lockstep& lockstep, bool wrong) {
  if (shownTicks <= lockstep.nextTick) return;
  const uint32_t depth = shownTicks - lockstep.nextTick;
  if (wrong) {
    ++figures.rollbacks;
    figures.depthSum += depth;
    figures.worstDepth = std::max(figures.worstDepth, depth);
  }
  simulation.Load(confirmed);
  shownTicks = lockstep.nextTick;
}

// The ticks past the shown ones up to `present`, played on guessed input where none came. Their
// effects are dropped: a tick is heard and its lines written when it is confirmed, and run then
// from the confirmed state. A guess never ends the match: the confirmed tick that does ends it
// for real.
void Rollback::Guess(Simulation& simulation, const Lockstep& lockstep, uint32_t present) {
  if (!simulation.Playing() || lockstep.ended || shownTicks >= present) return;
  if (shownTicks == lockstep.nextTick && !simulation.Save(confirmed)) return;
  for (; shownTicks < present && simulation.Playing(); ++shownTicks) {
    PlayerInput* inputs = guesses[shownTicks % kMaxRollbackTicks];
    for (int player = 0; player < kMaxPlayers; ++player) {
      inputs[player] = PlayerInput();
      if (player < lockstep.playerCount) lockstep.InputOrGuess(player, shownTicks, &inputs[player]);
    }
    guessed.clear();
    simulation.Advance(shownTicks, inputs, guessed);
    simulation.EndForTest(shownTicks);
  }
  if (!simulation.Playing()) {
    simulation.Load(confirmed);
    shownTicks = lockstep.nextTick;
  } else {
    // The eye shakes from the blasts of confirmed ticks, as their sounds come: a guessed blast that
    // never was does not shake it. Only the local view reads the shake.
    simulation.PutFields(confirmed.fields, kFieldShown);
  }
}

void Rollback::NotePace(int player, uint32_t theirDueTick, int8_t theirLead, uint32_t ourDueTick) {
  if (player < 0 || player >= kMaxPlayers) return;
  leadSum[player] += double(int64_t(ourDueTick) - int64_t(theirDueTick));
  ++leadCount[player];
  heardLead[player] = theirLead;
}

void Rollback::KeepPace(Lockstep& lockstep, int32_t nowMs) {
  if (nowMs - paceCheckedMs < kPaceCheckMs) return;
  paceCheckedMs = nowMs;
  double ahead = 0;
  for (int player = 0; player < kMaxPlayers; ++player) {
    if (leadCount[player] == 0) continue;
    const double lead = leadSum[player] / leadCount[player];
    toldLead[player] = int8_t(std::clamp(std::lround(lead), -127L, 127L));
    if (!lockstep.dropped[player]) ahead = std::max(ahead, (lead - heardLead[player]) / 2);
    leadSum[player] = 0;
    leadCount[player] = 0;
  }
  if (ahead <= 1.0) return;
  lockstep.startMs += kHoldBackMs;
  ++figures.slowDowns;
}
