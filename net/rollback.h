#pragma once
// Rollback over the lockstep schedule, for links with a long round trip. The lockstep still decides
// which ticks are confirmed (every player's input here) and runs them for real: their sounds, lines,
// hashes and recording are the match's. Past the last confirmed tick the game plays on to the
// clock's tick on guessed input (each other player's last input held, no actions), its effects
// dropped, so that the local player's own moves show at once. When more ticks are confirmed, or an input comes that
// differs from its guess, the match goes back to its last confirmed state and plays the ticks again
// within the same frame. It guesses at most kMaxRollbackTicks ahead; past that it waits, as the
// lockstep does.
#include <cstdint>

#include "app/effects.h"
#include "app/game_fields.h"
#include "app/match_state.h"
#include "app/player_input.h"
#include "app/simulation.h"
#include "net/lockstep.h"

constexpr uint32_t kMaxRollbackTicks = 8;   // the most ticks guessed past the last confirmed one
constexpr uint32_t kMaxRollbackDelay = 2;   // the most input delay a rollback match chooses
constexpr int32_t kPaceCheckMs = 500;       // how often the pace against the other players is judged

// What a rollback match did, for its closing line and the bench.
struct RollbackFigures {
  uint32_t rollbacks = 0;    // times a guess came in wrong and the guessed ticks were undone
  uint64_t depthSum = 0;     // guessed ticks undone by them, all told
  uint32_t worstDepth = 0;
  uint32_t slowDowns = 0;    // ticks this side held back to let the others catch up
  double worstFrameMs = 0;   // the longest simulation of one idle call (confirmed and guessed ticks)
};

// The input delay a rollback match plays with over a link of `roundTripMs`: enough to keep the
// guessed ticks to about three, at most kMaxRollbackDelay.
uint32_t RollbackDelay(uint32_t roundTripMs);

class Rollback {
 public:
  // A match begins; `on` false leaves the lockstep to run it alone.
  void Start(bool rollbackOn);

  // Runs the confirmed ticks through `confirm` (which takes the lockstep's next tick and runs it for
  // real), then guesses ahead to the clock's tick; the game shows the newest tick it ran.
  template <typename Confirm>
  void Frame(Simulation& simulation, Lockstep& lockstep, int32_t nowMs, Confirm confirm);

  // The match goes back to its last confirmed tick, where guessed ones are shown.
  void Settle(Simulation& simulation, const Lockstep& lockstep) { Undo(simulation, lockstep, false); }

  // `player`'s input packet: its tick due as it went, and its own lead over this side. Its lead is
  // this side's due tick now less that one.
  void NotePace(int player, uint32_t theirDueTick, int8_t theirLead, uint32_t ourDueTick);
  // Every kPaceCheckMs: this side's mean lead over each player goes into its packets, and where it
  // led by more than a tick (half the difference of the two leads, in which the link's delay each
  // way cancels out), it holds its schedule back one tick, so that neither keeps rolling the other
  // back.
  void KeepPace(Lockstep& lockstep, int32_t nowMs);
  // The lead to tell `player`.
  int8_t LeadFor(int player) const { return player >= 0 && player < kMaxPlayers ? toldLead[player] : 0; }

  bool on = false;
  MatchState confirmed;        // the match after its last confirmed tick, while guessed ticks are shown
  uint32_t shownTicks = 0;     // ticks the game has run, guessed ones included
  PlayerInput guesses[kMaxRollbackTicks][kMaxPlayers] = {};  // the shown guessed ticks' inputs, by tick % 8
  RollbackFigures figures;
  // The pace, by player: this side's leads since the last check (sum and count), the mean told in
  // its packets, and the lead the player last told.
  double leadSum[kMaxPlayers] = {};
  uint32_t leadCount[kMaxPlayers] = {};
  int8_t toldLead[kMaxPlayers] = {};
  int8_t heardLead[kMaxPlayers] = {};
  int32_t paceCheckedMs = 0;
  // The local player's hands on the keyboard and mouse, and the window (the live rows of the game's
  // fields): kept across a frame's restore of the match; taken into one object, so no frame allocates.
  FieldValues live;
  // The guessed ticks' effects, dropped; kept so that no frame allocates.
  EffectList guessed;

 private:
  uint32_t PresentTick(Lockstep& lockstep, int32_t nowMs);
  bool GuessWentWrong(const Lockstep& lockstep) const;
  void Undo(Simulation& simulation, const Lockstep& lockstep, bool wrong);
  void Guess(Simulation& simulation, const Lockstep& lockstep, uint32_t present);
};

// Runs the lockstep's confirmed ticks that are due, up to the last one with every input.
template <typename Confirm>
void RunConfirmed(const Simulation& simulation, Lockstep& lockstep, uint32_t present, Confirm confirm) {
  while (lockstep.nextTick < present && !lockstep.ended && lockstep.NextTickComplete() && simulation.Playing()) {
    confirm();
  }
}

template <typename Confirm>
void Rollback::Frame(Simulation& simulation, Lockstep& lockstep, int32_t nowMs, Confirm confirm) {
  const uint32_t present = PresentTick(lockstep, nowMs);
  while (lockstep.inputs[lockstep.localIndex].size() < present + lockstep.inputDelay) {
    lockstep.AddLocalInput(simulation.TakeLocalInput());
  }
  // Taken after the local inputs: the actions they took are theirs alone.
  simulation.TakeFields(live, kFieldLive);
  const bool wrong = GuessWentWrong(lockstep);
  const bool confirmable = lockstep.nextTick < present && lockstep.NextTickComplete();
  if (wrong || confirmable) {
    Undo(simulation, lockstep, wrong);
    RunConfirmed(simulation, lockstep, present, confirm);
    shownTicks = lockstep.nextTick;
  }
  Guess(simulation, lockstep, present);
  simulation.PutFields(live, kFieldLive);
}
