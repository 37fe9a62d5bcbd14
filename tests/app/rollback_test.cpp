// Rollback matches: the game plays ahead of the other player's inputs on guesses and goes back when
// they come, yet every confirmed tick is the lockstep's, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/match_hash.h"
#include "app/simulation.h"
#include "app/fingerprint.h"
#include "net/lockstep.h"
#include "net/rollback.h"
#include "tests/app/lockstep_arena.h"

namespace {

class RollbackMatch : public LockstepArenaTest {
 protected:
  // The local player's hands as `input` says: the look, the movement keys and the actions.
  void Hands(const PlayerInput& input) {
    game.camera.yaw = input.yaw;
    game.camera.pitch = input.pitch;
    game.keyDown[uint8_t('w')] = (input.held & kHoldForward) != 0;
    game.keyDown[uint8_t('s')] = (input.held & kHoldBack) != 0;
    game.keyDown[uint8_t('a')] = (input.held & kHoldLeft) != 0;
    game.keyDown[uint8_t('d')] = (input.held & kHoldRight) != 0;
    game.localActions = input.actions;
  }
};

// How many ticks late the other player's inputs come at each frame: on time, a few late, late past
// the most guessed (the match waits), then late again; their looks and throws change every tick,
// so the guesses go wrong.
uint32_t LagAt(uint32_t frame) {
  if (frame < 40) return 0;
  if (frame < 160) return 2 + frame % 6;
  if (frame < 190) return 14;
  return 3 + frame % 4;
}

// The ms between two frames: mostly a tick, now and then a slow frame of two or three.
int FrameMs(uint32_t frame) { return frame % 23 == 0 ? 45 : frame % 7 == 0 ? 30 : 17; }

TEST_F(RollbackMatch, ConfirmedTicksHashAsALockstepRunOfTheSameInputsHoweverLateTheyCome) {
  constexpr uint32_t kFrames = 300;
  LoadArena();
  Start(2, 0);
  ::Lockstep schedule;
  schedule.Start(1, 2, 0, FakeHost::nowMs, 1);
  Rollback rollback;
  rollback.Start(true);
  std::vector<uint64_t> confirmed;
  auto confirm = [&] {
    PlayerInput inputs[kMaxPlayers];
    const uint32_t tick = schedule.TakeTick(inputs);
    Simulation simulation(game);
    EffectList effects;
    simulation.Advance(tick, inputs, effects);
    simulation.Play(effects);
    confirmed.push_back(MatchHash(game));
  };
  int redisplaysBefore = FakeHost::redisplays;
  testing::internal::CaptureStdout();
  for (uint32_t frame = 0; frame < kFrames && game.state == GameState::Playing; ++frame) {
    FakeHost::nowMs += FrameMs(frame);
    const PlayerInput hands = ScriptedInput(0, uint32_t(schedule.inputs[0].size()));
    Hands(hands);
    std::vector<PlayerInput>& theirs = schedule.inputs[1];
    while (theirs.size() + LagAt(frame) < schedule.DueTicks(FakeHost::nowMs)) {
      theirs.push_back(ScriptedInput(1, uint32_t(theirs.size())));
    }
    const size_t takenBefore = schedule.inputs[0].size();
    Simulation simulation(game);
    rollback.Frame(simulation, schedule, FakeHost::nowMs, confirm);
    SCOPED_TRACE("frame " + std::to_string(frame));
    // An action goes into the one input taken next, and never again.
    if (schedule.inputs[0].size() > takenBefore) {
      ASSERT_EQ(game.localActions, 0);
    }
    ASSERT_EQ(confirmed.size(), schedule.nextTick);
    ASSERT_LE(rollback.shownTicks, schedule.nextTick + kMaxRollbackTicks);
    ASSERT_GE(rollback.shownTicks, schedule.nextTick);
    // The hands are live: going back never takes the player's look or keys back with it.
    ASSERT_EQ(std::memcmp(&game.camera.yaw, &hands.yaw, sizeof(float)), 0);
    ASSERT_EQ(game.keyDown[uint8_t('w')] != 0, (hands.held & kHoldForward) != 0);
  }
  const std::string rollbackSaid = testing::internal::GetCapturedStdout();
  EXPECT_GT(FakeHost::redisplays, redisplaysBefore);
  EXPECT_GT(rollback.figures.rollbacks, 10u) << "the guesses were never wrong: nothing was tested";
  EXPECT_LE(rollback.figures.worstDepth, kMaxRollbackTicks);
  EXPECT_GT(schedule.waitedMs, 0) << "inputs 14 ticks late must make the match wait";
  ASSERT_GT(confirmed.size(), 200u);

  // The same inputs, tick by tick, from the same start; the lines written are the same, once each:
  // a guessed tick writes nothing, a confirmed one writes its own.
  Start(2, 0);
  testing::internal::CaptureStdout();
  for (uint32_t tick = 0; tick < confirmed.size(); ++tick) {
    const PlayerInput inputs[kMaxPlayers] = {schedule.inputs[0][tick], schedule.inputs[1][tick]};
    game.RunTick(tick, inputs);
    if (MatchHash(game) != confirmed[tick]) {
      ADD_FAILURE() << "tick " << tick;
      break;
    }
  }
  const std::string lockstepSaid = testing::internal::GetCapturedStdout();
  EXPECT_NE(lockstepSaid.find("robot damaged"), std::string::npos) << "no tick wrote a line: nothing was tested";
  EXPECT_EQ(rollbackSaid, lockstepSaid);
}

// The delay chosen from the round trip keeps the guessed ticks to about three, and never passes two.
TEST(RollbackDelay, GrowsWithTheRoundTripUpToTwoTicks) {
  const struct {
    uint32_t roundTripMs;
    uint32_t delay;
  } cases[] = {{0, 0}, {50, 0}, {100, 0}, {120, 1}, {150, 2}, {400, 2}};
  for (const auto& c : cases) EXPECT_EQ(RollbackDelay(c.roundTripMs), c.delay) << c.roundTripMs << " ms";
}

// A side holds back a tick when it leads another by more than one: half the difference of the two
// sides' leads over each other, so that the link's delay, alike each way, counts for neither.
TEST(RollbackPace, HoldsBackOnlyTheSideThatRunsAhead) {
  const struct {
    uint32_t ourDue, theirDue;  // as each packet found them
    int8_t theirLead;
    bool holdsBack;
  } cases[] = {
      {100, 97, 3, false},   // three ticks of delay each way, level
      {100, 93, 1, true},    // four ahead: (7 - 1) / 2 = 3
      {100, 99, -1, false},  // one ahead
      {100, 101, 7, false},  // behind
  };
  for (const auto& c : cases) {
    ::Lockstep schedule;
    schedule.Start(1, 2, 0, 0, 0);
    Rollback rollback;
    rollback.Start(true);
    rollback.NotePace(1, c.theirDue, c.theirLead, c.ourDue);
    rollback.KeepPace(schedule, kPaceCheckMs);
    EXPECT_EQ(rollback.figures.slowDowns, c.holdsBack ? 1u : 0u) << c.ourDue << " vs " << c.theirDue;
    EXPECT_EQ(schedule.startMs, c.holdsBack ? 1000 / int32_t(kTicksPerSecond) + 1 : 0);
    EXPECT_EQ(rollback.LeadFor(1), int8_t(c.ourDue - c.theirDue));
  }
}

}  // namespace
