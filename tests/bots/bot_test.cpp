// Bots: the throw's arc against the real physics, what a bot sees and what it does about it, and a
// bot match that a restore plays again to the same hash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/match_hash.h"
#include "app/match_state.h"
#include "gameplay/bot.h"
#include "gameplay/random.h"
#include "gameplay/world.h"
#include "render/camera.h"
#include "tests/bots/bot_fixture.h"

namespace {

// The direction the held movement keys drive in while looking along the input's yaw; NaN for none.
float DriveDirection(const PlayerInput& input) {
  // Each held key adds a unit vector at its angle from the yaw, and the sum gives the heading in
  // the x-z plane. With yaw 0, forward and right add up to about (1, 1), so the result is pi/4.
  // NaN stands for no movement because 0 is a real heading, along +x.
  float x = 0, z = 0;
  auto add = [&](uint8_t bit, float angle) {
    if ((input.held & bit) == 0) return;
    x += std::cos(input.yaw + angle);
    z += std::sin(input.yaw + angle);
  };
  add(kHoldForward, 0);
  add(kHoldBack, kPi);
  add(kHoldLeft, -kPi / 2);
  add(kHoldRight, kPi / 2);
  return x == 0 && z == 0 ? NAN : std::atan2(z, x);
}

// Places one bot and one foe by hand and asks the bot for its input without running a match, so a
// test sees the decision alone.
class BotTest : public GameTest {
 protected:
  // A versus match of a bot of `skill` at the origin looking along +x, and its foe at `foeAt`.
  void Meet(BotSkill skill, const dReal foeAt[3]) {
    // The order of the two MakePlayer calls matters: the bot becomes player 0 and the foe player
    // 1, the index the tests expect as target. The fixed seed makes two meetings with the same
    // arguments draw the same random numbers.
    game.versus.on = true;
    game.lockstep = true;
    MakePlayer(0, 15, 0, 100, false)->name = BotName(0);
    MakePlayer(foeAt[0], foeAt[1], foeAt[2], 100, true);
    game.bots.assign(1, Bot());
    game.bots[0].player = 0;
    game.bots[0].skill = skill;
    game.gameClock = 10;
    SeedRandom(5);
  }
  Bot& bot() { return game.bots[0]; }
  // Only returns the input; nothing here applies it, so the bot stays where it was placed while
  // its own state is updated.
  PlayerInput Think() { return BotInput(game, bot()); }
};

// Solves the pitch, throws for real and steps the physics until the bomb has covered the target's
// ground distance, then compares its height and the tick count with the solution.
TEST_F(BotTest, APipeBombThrownAtTheSolvedPitchCrossesItsTarget) {
  struct Case {
    float ground, height;  // of the target from the thrower
  };
  const Case cases[] = {{40, 0}, {90, 0}, {150, 0}, {120, -12}, {70, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE("ground " + std::to_string(c.ground) + ", height " + std::to_string(c.height));
    Reset();
    Player* thrower = MakePlayer(0, 15, 0);
    game.gameClock = 10;
    const float origin[3] = {0, 15, 0};
    // The factors 0.6 and 0.8 keep the ground distance exact while using both axes: 40 gives (24,
    // 32), whose length is 40.
    const float target[3] = {c.ground * 0.6f, 15 + c.height, c.ground * 0.8f};
    float pitch = 0;
    int flight = 0;
    ASSERT_TRUE(ThrowPitch(origin, target, &pitch, &flight));
    thrower->ThrowBomb(std::atan2(target[2], target[0]), pitch);
    ASSERT_EQ(thrower->bombs[0].size(), 1u);
    const Bomb* bomb = thrower->bombs[0][0];
    // Frames at the tick's step, as a match's; the thrower is held where it threw from.
    int ticks = 0;
    dReal across = 0;
    // Twice the predicted flight bounds the loop, so a bomb that falls short fails the checks
    // below instead of looping forever.
    while (across < c.ground && ticks < 2 * flight) {
      StepWorld(1.0f / kTicksPerSecond);
      dBodySetPosition(thrower->body, 0, 15, 0);
      ++ticks;
      const dReal* p = Position(bomb);
      // Distance from the world's origin equals distance from the thrower, which stands at x = z =
      // 0.
      across = std::hypot(p[0], p[2]);
    }
    EXPECT_NEAR(Position(bomb)[1], target[1], 2.5);  // units: the bomb tumbles off its centre
    EXPECT_NEAR(ticks, flight, 2);
  }
  const float origin[3] = {0, 15, 0};
  // A target out of reach must be reported by the return value, not by some nearest pitch.
  const float tooFar[3] = {900, 15, 0};
  float pitch = 0;
  int flight = 0;
  EXPECT_FALSE(ThrowPitch(origin, tooFar, &pitch, &flight));
}

TEST_F(BotTest, ABotTakesAsTargetOnlyAFoeInViewWithinItsSight) {
  struct Case {
    const char* what;
    BotSkill skill;
    dReal foe[3];
    bool crate;  // between the two
    bool seen;
  };
  // The bot looks along +x, so a negative x is behind it. The distance 260 is used twice, because
  // it lies beyond one skill's sight and within another's.
  const Case cases[] = {
      {"ahead", BotSkill::Normal, {100, 15, 0}, false, true},
      {"behind a crate", BotSkill::Hard, {100, 15, 0}, true, false},
      {"behind the bot", BotSkill::Hard, {-100, 15, 0}, false, false},
      {"beyond easy's sight", BotSkill::Easy, {260, 15, 0}, false, false},
      {"within hard's sight", BotSkill::Hard, {260, 15, 0}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Meet(c.skill, c.foe);
    if (c.crate) MakeCrate(50, 15, 0);
    // Called for its effect on the bot: the target is stored there, and the input is not needed.
    Think();
    EXPECT_EQ(bot().target, c.seen ? 1 : kNoBotTarget);
  }
}

TEST_F(BotTest, WhereAFoeHidesChangesNothingTheBotDoes) {
  // Behind the crate at two places: the bot's input and state must not tell them apart; in the
  // open, they must.
  struct Result {
    uint8_t input[kPlayerInputSize];
    Bot bot;
  };
  // Plays 30 ticks of thinking with the foe at the given z. Meet seeds the generator alike each
  // time, so z and the crate are the only differences between runs. Just the clock advances;
  // nobody moves.
  auto run = [&](dReal z, bool crate) {
    Reset();
    const dReal foe[3] = {100, 15, z};
    Meet(BotSkill::Hard, foe);
    if (crate) MakeCrate(50, 15, 0);
    Result result;
    for (int tick = 0; tick < 30; ++tick) {
      // Overwritten every tick, so the comparison sees the last input; what earlier ticks left
      // behind shows in the bot's state.
      EncodePlayerInput(Think(), result.input);
      game.gameClock += 1.0f / kTicksPerSecond;
    }
    // Copied by value, since the next run's Meet replaces the bots.
    result.bot = bot();
    return result;
  };
  auto same = [](const Result& a, const Result& b) {
    return std::memcmp(a.input, b.input, kPlayerInputSize) == 0 && a.bot.target == b.bot.target &&
           a.bot.seenAt == b.bot.seenAt && a.bot.seen[2] == b.bot.seen[2];
  };
  EXPECT_TRUE(same(run(3, true), run(-3, true)));
  // The control: without the crate the same comparison must find a difference, or the check above
  // would prove nothing.
  EXPECT_FALSE(same(run(3, false), run(-3, false)));
}

TEST_F(BotTest, DodgingSkillsRunFromALiveStickAndTheEasyOneDoesNot) {
  const dReal far[3] = {-900, 15, 900};  // out of sight: nothing else to do
  for (BotSkill skill : {BotSkill::Easy, BotSkill::Normal, BotSkill::Hard}) {
    SCOPED_TRACE(SkillTraits(skill).name);
    Reset();
    Meet(skill, far);
    // The foe's stick, lying live beside the bot.
    game.players[1]->bombs[1].push_back(MakeBomb(BombType::Dynamite, 20, 12, 5));
    // Emptied once the stick is in the foe's list, so that it is not held by both.
    looseBombs.clear();
    const float direction = DriveDirection(Think());
    if (!SkillTraits(skill).dodges) {
      EXPECT_TRUE(std::isnan(direction));
      continue;
    }
    ASSERT_FALSE(std::isnan(direction));
    // The stick is at (20, 5) from the bot, so away is (-20, -5). The cosine of the difference is
    // unaffected by angles wrapping at pi; above 0.9 means within about 26 degrees, which leaves
    // room for the 22.5 degrees that eight key directions can be off.
    EXPECT_GT(std::cos(direction - std::atan2(-5.0f, -20.0f)), 0.9f);  // straight away from it
  }
}

// The foe is far out of sight, so a pickup is the only reason to move, and a bot that does not
// need it must hold no movement key.
TEST_F(BotTest, AHurtOrShortBotGoesForThePickupItNeedsAndOnlyThen) {
  struct Case {
    const char* what;
    int health;
    int pipeBombs;
    PickupKind kind;
    bool goes;
  };
  const Case cases[] = {
      {"hurt, health", 30, 50, PickupKind::Health, true},
      {"healthy, health", 100, 50, PickupKind::Health, false},
      {"out of pipe bombs, their ammunition", 100, 0, PickupKind::PipeBombAmmo, true},
      {"hurt, pipe bomb ammunition", 30, 50, PickupKind::PipeBombAmmo, false},
  };
  const dReal far[3] = {-900, 15, 900};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Meet(BotSkill::Normal, far);
    game.players[0]->health = c.health;
    game.players[0]->ammo[0] = c.pipeBombs;
    MakePickup(60, 4, 30, c.kind);
    const float direction = DriveDirection(Think());
    if (!c.goes) {
      EXPECT_TRUE(std::isnan(direction));
      continue;
    }
    ASSERT_FALSE(std::isnan(direction));
    // The pickup lies at about 0.46 radians. Neighbouring key directions are pi/4 apart, so the
    // nearest is at most pi/8 away.
    EXPECT_NEAR(direction, std::atan2(30.0f, 60.0f), kPi / 8 + 0.01f);  // the nearest of 8 key directions
  }
}

TEST_F(BotTest, InCoopABotFightsTheRobotsItSees) {
  const dReal far[3] = {-900, 15, 900};
  Meet(BotSkill::Normal, far);
  // Meet turns versus on, so this has to come after it.
  game.versus.on = false;
  MakeRobot(-100, 15, 0);  // behind it
  MakeRobot(120, 15, 10);
  Think();
  // An index into the robots here, not the players. Robot 0 is nearer, 100 units against about
  // 120, but behind the bot.
  EXPECT_EQ(bot().target, 1);
  game.robots[1]->state = RobotState::Dead;
  Think();
  EXPECT_EQ(bot().target, kNoBotTarget);
}

TEST(BotSkills, TheirWordsNameThemAndNoOther) {
  for (BotSkill skill : {BotSkill::Easy, BotSkill::Normal, BotSkill::Hard}) {
    BotSkill read = BotSkill::Normal;
    EXPECT_TRUE(ParseBotSkill(SkillTraits(skill).name, &read));
    EXPECT_EQ(read, skill);
  }
  // Starts at a value that none of the refused words may change: a failed parse leaves the output
  // alone.
  BotSkill read = BotSkill::Hard;
  for (const char* bad : {"", "Hard", "expert", "normal "}) EXPECT_FALSE(ParseBotSkill(bad, &read)) << bad;
  EXPECT_EQ(read, BotSkill::Hard);
}

class BotMatchStateTest : public BotMatchTest {};

TEST_F(BotMatchStateTest, StartWithBotsChosenPlaysTheirMatchOnTheFrameClockAndAloneIsUnchanged) {
  ASSERT_NO_FATAL_FAILURE(LoadShippedArena("sample.level"));
  game.settings.bots = 2;
  game.settings.botSkills = {BotSkill::Hard, BotSkill::Normal};
  game.settings.versus.on = true;
  testing::internal::CaptureStdout();
  game.StartMatch();
  ASSERT_TRUE(game.botMatch);
  ASSERT_EQ(game.players.size(), 3u);
  EXPECT_EQ(game.players[0]->name, "You");
  EXPECT_EQ(game.players[1]->name, "Bot Ada");
  EXPECT_EQ(game.players[2]->name, "Bot Max");
  EXPECT_EQ(game.player, game.players[0]);
  EXPECT_TRUE(game.versus.on);
  EXPECT_EQ(game.versus.playerCount, 3);
  ASSERT_EQ(game.bots.size(), 2u);
  EXPECT_EQ(game.bots[0].skill, BotSkill::Hard) << "each bot its own skill, in bot order";
  EXPECT_EQ(game.bots[1].skill, BotSkill::Normal);
  // Copied as numbers, because Position points at the body's current place, which changes as the
  // match runs.
  const dReal start[3] = {Position(game.players[1])[0], Position(game.players[1])[1], Position(game.players[1])[2]};
  game.Keyboard('w');
  for (int frame = 0; frame < 300; ++frame) Frame(16);
  testing::internal::GetCapturedStdout();
  // Ticks of 1/60 s by the clock since the first frame: 299 frames of 16 ms after it.
  EXPECT_EQ(game.matchTicks, 299u * 16 * kTicksPerSecond / 1000 + 1);
  EXPECT_GT(Position(game.players[0])[0] - 30.0, 20.0) << "the person's held key";
  const dReal* now = Position(game.players[1]);
  EXPECT_GT(std::hypot(now[0] - start[0], now[2] - start[2]), 20.0) << "a bot's own input";

  game.KeyUp('w');
  // Starts a match again with the settings as they stand and expects one player and no trace of
  // the bots from the match before.
  auto expectAlone = [&](const char* what) {
    game.StartMatch();
    EXPECT_FALSE(game.botMatch) << what;
    EXPECT_FALSE(game.lockstep) << what;
    EXPECT_EQ(game.players.size(), 1u) << what;
    EXPECT_TRUE(game.bots.empty()) << what;
  };
  // Two bots are still chosen here, so hosting by itself must keep them out.
  game.settings.hostGame = true;
  expectAlone("a network run");
  game.settings.hostGame = false;
  game.settings.bots = 0;
  expectAlone("no bots");
}

TEST_F(BotMatchStateTest, ARestoredBotMatchPlaysOnToTheSameHashAndTheBotsAreInIt) {
  ASSERT_NO_FATAL_FAILURE(LoadShippedArena("sample.level"));
  VersusRules rules;
  rules.on = true;
  StartBots({BotSkill::Hard, BotSkill::Normal, BotSkill::Easy}, 3, rules);
  ASSERT_EQ(game.players.size(), 3u);
  EXPECT_EQ(game.players[2]->name, "Bot Ivo");
  // Play's limit is the match's tick count, not a number of further ticks: this runs to tick 600,
  // and each Play(1200) below continues from there, if the match does not end sooner.
  Play(600);
  MatchState saved;
  ASSERT_TRUE(SaveMatchState(game, saved));
  // A copy to compare with after the restore, as the live bot goes on changing.
  const Bot before = game.bots[0];
  Play(1200);
  const uint64_t first = MatchHash(game);
  ASSERT_TRUE(RestoreMatchState(game, saved));
  // Checked before playing on, so a field that was not restored shows up here rather than only as
  // a different hash.
  EXPECT_EQ(game.bots[0].wayPoint, before.wayPoint);
  EXPECT_EQ(game.bots[0].stillSince, before.stillSince);
  Play(1200);
  EXPECT_EQ(MatchHash(game), first);

  // The bots' own state is hashed: a bot remembering otherwise is another match.
  game.bots[1].heardAt += 1;
  EXPECT_NE(MatchHash(game), first);
}

}  // namespace
