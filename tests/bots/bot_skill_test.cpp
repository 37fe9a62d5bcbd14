// The skills measured: on every shipped arena the better bot wins most short matches against the
// weaker, and no bot stands in one place, in matches of bots alone from fixed seeds.
#include <cstdio>
#include <ostream>
#include <string>

#include "tests/bots/bot_fixture.h"

namespace {

constexpr int kMatches = 20;
constexpr int kWinsNeeded = 14;  // 70 %
constexpr int32_t kScoreLimit = 3;
constexpr int32_t kSeconds = 60;

struct Pairing {
  const char* arena;
  BotSkill better;
  BotSkill weaker;
};

// Named in the test's name already; printed short, for ctest's list.
void PrintTo(const Pairing& pairing, std::ostream* out) { *out << pairing.arena; }

class BotSkillTest : public BotMatchTest, public testing::WithParamInterface<Pairing> {};

TEST_P(BotSkillTest, TheBetterSkillWinsMostMatchesAndNoBotIsStuck) {
  const Pairing& pairing = GetParam();
  ASSERT_NO_FATAL_FAILURE(LoadShippedArena(pairing.arena));
  VersusRules rules;
  rules.on = true;
  rules.robots = false;
  rules.scoreLimit = kScoreLimit;
  rules.timeLimit = kSeconds;
  int wins = 0;
  std::string results;
  for (int match = 0; match < kMatches; ++match) {
    // Each skill starts from each side in turn.
    const bool betterFirst = match % 2 == 0;
    StartBots(betterFirst ? std::vector<BotSkill>{pairing.better, pairing.weaker}
                          : std::vector<BotSkill>{pairing.weaker, pairing.better},
              unsigned(1000 + match), rules);
    // Sudden death plays on past the time while the lead is shared; a draw after half as long again.
    const BotOutcome outcome = Play(uint32_t(kSeconds) * kTicksPerSecond * 3 / 2);
    const int better = betterFirst ? 0 : 1;
    if (outcome.winner == better) ++wins;
    results += outcome.winner == better ? 'W' : outcome.winner == kNoPlayer ? '-' : 'L';
    for (const StuckBot& stuck : outcome.stuck) ADD_FAILURE() << "match " << match << ": " << Describe(stuck);
  }
  std::printf("%s %s against %s: %d of %d (%s)\n", pairing.arena, SkillTraits(pairing.better).name,
              SkillTraits(pairing.weaker).name, wins, kMatches, results.c_str());
  EXPECT_GE(wins, kWinsNeeded) << results;
}

const Pairing kPairings[] = {
    {"sample.level", BotSkill::Hard, BotSkill::Normal},     {"sample.level", BotSkill::Normal, BotSkill::Easy},
    {"crossroads.level", BotSkill::Hard, BotSkill::Normal}, {"crossroads.level", BotSkill::Normal, BotSkill::Easy},
    {"foundry.level", BotSkill::Hard, BotSkill::Normal},    {"foundry.level", BotSkill::Normal, BotSkill::Easy},
    {"lattice.level", BotSkill::Hard, BotSkill::Normal},    {"lattice.level", BotSkill::Normal, BotSkill::Easy},
    {"pit.level", BotSkill::Hard, BotSkill::Normal},        {"pit.level", BotSkill::Normal, BotSkill::Easy},
};

std::string PairingName(const testing::TestParamInfo<Pairing>& info) {
  std::string arena = info.param.arena;
  arena = arena.substr(0, arena.find('.'));
  return arena + "_" + SkillTraits(info.param.better).name + "_over_" + SkillTraits(info.param.weaker).name;
}

INSTANTIATE_TEST_SUITE_P(ShippedArenas, BotSkillTest, testing::ValuesIn(kPairings), PairingName);

}  // namespace
