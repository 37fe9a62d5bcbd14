// Versus play: who scores for a kill, where the dead come back, when the match ends and who is
// ahead. Kills go through real blasts in a real world, and the frame update finds them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/match_hash.h"
#include "app/versus_match.h"
#include "app/versus_screen.h"
#include "tests/app/game_fixture.h"

namespace {

const std::string kNames[kMaxPlayers] = {"ANNA", "BEN", "CORA", "DAN"};
constexpr dReal kNear = 2.0;  // from a blast's centre: 3000 / 4 = 750 damage, certain death

class VersusTest : public GameTest {
 protected:
  // A lockstep versus match of `count` players at (200 * i, 15, 0), far apart, no robots.
  void StartVersus(int count) {
    VersusRules rules;
    rules.on = true;
    rules.robots = false;
    game.versus.Begin(rules, count);
    game.lockstep = true;
    for (int i = 0; i < count; ++i) {
      Player* player = MakePlayer(200.0 * i, 15, 0, 100, i == 0);
      player->name = kNames[i];
    }
    game.player = game.players[0];
    game.localPlayer = 0;
  }

  // A stick of dynamite of `thrower` (null: a robot's) going off at `at`.
  void Blast(Player* thrower, const dReal* at) {
    Bomb* bomb = MakeBomb(BombType::Dynamite, float(at[0]), float(at[1]) + float(kNear), float(at[2]));
    bomb->thrower = thrower;
    Detonate(bomb);
  }

  // One frame update of the match, `ms` after the last one (the first at the first frame's step).
  void Advance(int ms = 20) {
    FakeHost::nowMs += ms;
    game.AdvanceFrame(FakeHost::nowMs, game.gameClock == 0);
  }

  void ExpectScores(const std::vector<int>& score, const std::vector<int>& kills, const std::vector<int>& deaths) {
    for (size_t i = 0; i < score.size(); ++i) {
      SCOPED_TRACE("player " + std::to_string(i));
      EXPECT_EQ(game.versus.scores[i].score, score[i]);
      EXPECT_EQ(game.versus.scores[i].kills, kills[i]);
      EXPECT_EQ(game.versus.scores[i].deaths, deaths[i]);
    }
  }
};

// Each case blows up the victims (by index) with a bomb of the thrower: a player by index,
// kRobot for a robot's bomb, kGone for a player no longer in the match.
constexpr int kRobot = -1;
constexpr int kGone = -2;
struct KillCase {
  const char* what;
  int thrower;
  std::vector<int> victims;
  std::vector<int> score, kills, deaths;
  const char* line;  // the console's
  const char* note;  // the feed's
};

TEST_F(VersusTest, KillsScoreForTheThrowerSelfKillsCostAndOthersScoreNothing) {
  const KillCase cases[] = {
      {"kill", 0, {1}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, "ANNA got BEN with dynamite", "ANNA  >  BEN"},
      {"self-kill", 1, {1}, {0, -1, 0}, {0, 0, 0}, {0, 1, 0}, "BEN got themselves with dynamite", "BEN  >  self"},
      {"robot kill", kRobot, {2}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, "A robot got CORA with dynamite",
       "A robot  >  CORA"},
      {"two kills by one blast", 0, {1, 2}, {2, 0, 0}, {2, 0, 0}, {0, 1, 1}, "ANNA got CORA with dynamite",
       "ANNA  >  CORA"},
      {"a thrower that left", kGone, {1}, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, "EVE got BEN with dynamite", "EVE  >  BEN"},
  };
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    StartVersus(3);
    Advance();
    Player gone;  // threw, then left: no longer one of the match's players
    const float far[3] = {-900, 15, 0};
    gone.Init(100, 50, far, false);
    gone.name = "EVE";
    Player* thrower = c.thrower == kRobot ? nullptr : c.thrower == kGone ? &gone : game.players[size_t(c.thrower)];
    // The victims side by side, so that one blast takes them all.
    for (size_t i = 0; i < c.victims.size(); ++i) {
      dBodySetPosition(game.players[size_t(c.victims[i])]->body, 1000, 15, dReal(i) * 2 * kNear);
    }
    const dReal centre[3] = {1000, 15, kNear * dReal(c.victims.size() - 1)};
    Blast(thrower, centre);
    Advance();
    ExpectScores(c.score, c.kills, c.deaths);
    EXPECT_EQ(game.versus.killLine, c.line);
    const std::vector<KillNote> shown = game.versus.KillsShown(game.gameClock);
    ASSERT_EQ(shown.size(), c.victims.size());
    EXPECT_EQ(shown[0].text, c.note);
    EXPECT_EQ(game.state, GameState::Playing);  // a death does not end a versus match
  }
}

TEST_F(VersusTest, AKillByAThrowerWhoDiedMeanwhileStillCounts) {
  StartVersus(3);
  Advance();
  Player* anna = game.players[0];
  Player* ben = game.players[1];
  Bomb* stick = MakeBomb(BombType::Dynamite, 400, 15 + float(kNear), 0);  // beside CORA
  stick->thrower = anna;
  Blast(ben, Position(anna));  // ANNA dies first
  Advance();
  ASSERT_TRUE(anna->dead);
  Detonate(stick);
  Advance();
  ExpectScores({1, 1, 0}, {1, 1, 0}, {1, 0, 1});
  EXPECT_EQ(game.versus.killLine, "ANNA got CORA with dynamite");
}

TEST_F(VersusTest, TheKilledWatchTheKillerThenComeBackWholeAfterThreeSeconds) {
  StartVersus(2);
  Advance();
  Player* anna = game.players[0];
  Player* ben = game.players[1];
  anna->ammo[0] = 3;
  anna->health = 40;
  Blast(ben, Position(anna));
  Advance();
  ASSERT_TRUE(anna->dead);
  EXPECT_EQ(game.WatchedPlayer(), ben);
  const float died = game.gameClock;
  while (game.gameClock < died + kRespawnDelay - 0.05f) {
    Advance();
    ASSERT_TRUE(anna->dead) << "back at " << game.gameClock - died << " s";
  }
  for (int i = 0; i < 5 && anna->dead; ++i) Advance();
  EXPECT_FALSE(anna->dead);
  EXPECT_EQ(anna->health, kPlayerStartHealth);
  for (int slot = 0; slot < kWeaponSlots; ++slot) EXPECT_EQ(anna->ammo[slot], kPlayerStartAmmo);
  EXPECT_EQ(game.hud.targetHealth, kPlayerStartHealth);
  EXPECT_EQ(game.WatchedPlayer(), nullptr);
  EXPECT_EQ(game.versus.scores[0].respawnAt, 0.0f);
  EXPECT_EQ(game.state, GameState::Playing);
  // Hit just after the respawn, it is shielded; hit once the shield is over, it dies again (these
  // frames count no ticks: the shield's ticks are passed by hand).
  Blast(ben, Position(anna));
  Advance();
  EXPECT_FALSE(anna->dead);
  EXPECT_EQ(anna->health, kPlayerStartHealth);
  game.matchTicks += kShieldTicks;
  Blast(ben, Position(anna));
  Advance();
  EXPECT_TRUE(anna->dead);
  EXPECT_EQ(game.versus.scores[0].deaths, 2);
}

TEST_F(VersusTest, RespawnTakesTheStartFarthestFromTheLivingClearOfBodies) {
  // The first start is (30, 15, 0); the arena marks three more.
  game.level.otherStarts = {{200, 15, 0}, {30, 15, 200}, {-200, 15, 0}};
  StartVersus(3);
  Player* victim = game.players[1];
  victim->dead = true;
  auto RespawnAt = [&] {
    float at[3];
    RespawnPoint(game, 1, at);
    return std::vector<float>(at, at + 3);
  };
  // Farthest from the one living opponent near the second start: the fourth.
  dBodySetPosition(game.players[0]->body, 190, 15, 0);
  game.players[2]->dead = true;
  EXPECT_EQ(RespawnAt(), (std::vector<float>{-200, 15, 0}));
  // The fourth occupied by a crate: the next farthest, the third.
  MakeCrate(-200, 15, 0);
  EXPECT_EQ(RespawnAt(), (std::vector<float>{30, 15, 200}));
  // The farthest from the nearest of two living opponents.
  game.players[2]->dead = false;
  dBodySetPosition(game.players[2]->body, 30, 15, 180);
  EXPECT_EQ(RespawnAt(), (std::vector<float>{30, 15, 0}));
  // A tie goes to the earlier start: an opponent as far from the first as from the third, and
  // nearer the second.
  game.players[2]->dead = true;
  dBodySetPosition(game.players[0]->body, 230, 15, 100);
  EXPECT_EQ(RespawnAt(), (std::vector<float>{30, 15, 0}));
}

TEST_F(VersusTest, WithEveryStartTakenRespawnGoesToTheFallbackPlacesAbove) {
  // No arena marks: the starts are the first and the places beside it, (30, 15, +-20).
  StartVersus(3);
  game.players[1]->dead = true;
  dBodySetPosition(game.players[0]->body, 30, 15, 2);
  dBodySetPosition(game.players[2]->body, 30, 15, 18);
  MakeCrate(30, 15, -20);
  float at[3];
  RespawnPoint(game, 1, at);
  EXPECT_EQ(std::vector<float>(at, at + 3), (std::vector<float>{30, 27, 0}));
}

// `seconds` of a match in its ticks.
constexpr uint32_t Ticks(uint32_t seconds) { return seconds * kTicksPerSecond; }

struct EndCase {
  const char* what;
  std::vector<int> score;
  uint32_t ticks;  // run
  bool over;
  int winner;
  bool suddenDeath;
  std::vector<int> left = {};  // players gone from the match
};

TEST_F(VersusTest, TheMatchEndsAtTheScoreLimitOrAtTheTimeUnlessTheLeadIsShared) {
  const EndCase cases[] = {
      {"below both limits", {9, 3, 0}, Ticks(300) - 1, false, kNoPlayer, false},
      {"score limit", {2, 10, 0}, Ticks(10), true, 1, false},
      {"time up with a leader", {2, 3, 1}, Ticks(300), true, 1, false},
      {"time up, lead shared", {3, 3, 1}, Ticks(300), false, kNoPlayer, true},
      {"sudden death's kill", {3, 4, 1}, Ticks(320), true, 1, false},
      {"shared at the bottom only", {5, 3, 3}, Ticks(300), true, 0, false},
      // Who left stands last and wins nothing; the last one in the match wins by it.
      {"the leader left, time up", {5, 3, 1}, Ticks(300), true, 1, false, {0}},
      {"the leader left, the rest tied at time", {5, 3, 3}, Ticks(300), false, kNoPlayer, true, {0}},
      {"one left, the others play on", {1, 2, 0}, Ticks(100), false, kNoPlayer, false, {2}},
      {"alone in the match", {0, 4, 0}, Ticks(10), true, 2, false, {0, 1}},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    Versus versus;
    VersusRules rules;
    rules.on = true;
    versus.Begin(rules, 3);
    for (int i = 0; i < 3; ++i) versus.scores[i].score = c.score[size_t(i)];
    for (int gone : c.left) versus.Leave(gone);
    EXPECT_EQ(versus.CheckEnd(c.ticks), c.over);
    EXPECT_EQ(versus.winner, c.winner);
    EXPECT_EQ(versus.SuddenDeath(c.ticks), c.suddenDeath);
  }
}

// A played match ends on the tick that completes its time limit, not one before, however long the
// limit: a clock summing each tick's step in a float ended an hour 8 s early and a day 58 minutes
// late. A second's limit is played out tick by tick from the start; the long ones from two ticks
// before their end (the ticks run set there), their tick arithmetic the same.
TEST_F(VersusTest, TheTimeLimitEndsAPlayedMatchOnItsOwnTick) {
  struct Case {
    int32_t seconds;
    uint32_t lastTick;  // the limit's own, written out: the tick counts of 1 s, 1 h, 12 h and 24 h
    uint32_t startAt;   // ticks run before the first one played
  };
  const Case cases[] = {
      {1, 59, 0}, {3600, 215999, 215997}, {12 * 3600, 2591999, 2591997}, {kMaxTimeLimit, 5183999, 5183997}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s");
    Reset();
    StartVersus(2);
    game.versus.rules.timeLimit = c.seconds;
    game.versus.scores[0].score = 1;  // a leader alone: the time's end is the match's
    game.matchTicks = c.startAt;
    PlayerInput inputs[kMaxPlayers];
    testing::internal::CaptureStdout();
    uint32_t tick = c.startAt;
    for (; tick < c.lastTick && game.state == GameState::Playing; ++tick) game.RunTick(tick, inputs);
    EXPECT_EQ(game.state, GameState::Playing) << "over at tick " << tick - 1;
    game.RunTick(c.lastTick, inputs);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(game.state, GameState::End);
    EXPECT_EQ(game.versus.winner, 0);
    EXPECT_EQ(game.matchTicks, c.lastTick + 1);
  }
}

TEST_F(VersusTest, LimitsEndAPlayedMatchOnItsFrame) {
  StartVersus(2);
  game.versus.rules.scoreLimit = 1;
  Advance();
  Blast(game.players[1], Position(game.players[0]));
  Advance();
  EXPECT_EQ(game.state, GameState::End);
  EXPECT_EQ(game.versus.winner, 1);
  // The end screen: the winner named, the board with the winner on top, the local player's row marked.
  EXPECT_EQ(VersusEndTitle(game), "BEN wins");
  const ScoreTable board = VersusBoard(game);
  const std::vector<std::vector<std::string>> rows = {
      {"Player", "Score", "Kills", "Deaths", "Ping"}, {"BEN", "1", "1", "0", "0 ms"}, {"ANNA", "0", "0", "1", "0 ms"}};
  EXPECT_EQ(board.rows, rows);
  EXPECT_EQ(board.marked, 2);
}

// The line always on the screen: the local player's score, its rank among those still in the
// match (a shared score shares it) and the time left, rounded up to the second, 0:00 once up.
TEST_F(VersusTest, StatusLineGivesScoreRankAndTimeLeft) {
  struct Case {
    const char* what;
    std::vector<int> score;
    int gone, local;
    uint32_t ticks;
    const char* want;
  } cases[] = {
      {"behind one", {3, 5, 3, 0}, -1, 0, 0, "Score 3   2nd of 4   5:00"},
      {"a part second rounds up", {3, 5, 3, 0}, -1, 0, 61, "Score 3   2nd of 4   4:59"},
      {"a shared score shares the rank", {3, 5, 3, 0}, -1, 2, 61, "Score 3   2nd of 4   4:59"},
      {"last, below zero", {3, 5, 3, -1}, -1, 3, 0, "Score -1   4th of 4   5:00"},
      {"one who left counts no more", {3, 5, 3, 0}, 1, 0, 0, "Score 3   1st of 3   5:00"},
      {"time up", {3, 5, 3, 0}, -1, 1, 300 * kTicksPerSecond + 5, "Score 5   1st of 4   0:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    StartVersus(4);
    game.versus.rules.timeLimit = 300;
    for (int i = 0; i < 4; ++i) game.versus.scores[i].score = c.score[size_t(i)];
    if (c.gone >= 0) game.versus.Leave(c.gone);
    game.localPlayer = c.local;
    game.matchTicks = c.ticks;
    EXPECT_EQ(VersusStatusText(game), c.want);
  }
}

// The feed holds the newest kills, each for its seconds of the match clock.
TEST(KillFeed, KeepsTheNewestAndAgesThemOut) {
  Versus versus;
  versus.Begin(VersusRules(), 2);
  for (int i = 0; i < kKillFeedRows + 1; ++i) versus.NoteKill("kill " + std::to_string(i), float(i));
  auto texts = [&versus](float clock) {
    std::vector<std::string> out;
    for (const KillNote& note : versus.KillsShown(clock)) out.push_back(note.text);
    return out;
  };
  EXPECT_EQ(texts(float(kKillFeedRows)), (std::vector<std::string>{"kill 3", "kill 2", "kill 1"}));
  EXPECT_EQ(texts(2 + kKillNoteSeconds), (std::vector<std::string>{"kill 3"}));
  EXPECT_TRUE(texts(3 + kKillNoteSeconds).empty());
  versus.Begin(VersusRules(), 2);
  EXPECT_TRUE(texts(0).empty()) << "a new match starts with an empty feed";
}

// The end screens of a network match: no winner is a draw; co-op lists every player, the local
// one first and marked.
TEST_F(VersusTest, EndScreensNameTheWinnerOrEveryPlayer) {
  StartVersus(3);
  game.versus.winner = kNoPlayer;
  EXPECT_EQ(VersusEndTitle(game), "Draw");
  game.versus.winner = 2;
  EXPECT_EQ(VersusEndTitle(game), "CORA wins");
  game.players[0]->robotsKilled = 4;
  game.players[0]->timeSurvived = 61.25f;
  game.player = game.players[1];
  const ScoreTable table = TogetherEndTable(game);
  const std::vector<std::vector<std::string>> rows = {{"Player", "Robots destroyed", "Time survived"},
                                                      {"BEN", "0", "0.00 s"},
                                                      {"ANNA", "4", "61.25 s"},
                                                      {"CORA", "0", "0.00 s"}};
  EXPECT_EQ(table.rows, rows);
  EXPECT_EQ(table.marked, 1);
}

// A player gone from the match (the lockstep's mark on its input) leaves it on the tick the mark
// comes: no death scored, its body in nobody's way, no opponent to respawn away from, its row kept
// last and marked; the match goes on for the others until one alone is left, who wins. In co-op the
// mark does nothing.
TEST_F(VersusTest, AGonePlayerLeavesTheMatchAndTheLastOneLeftWins) {
  game.level.otherStarts = {{200, 15, 0}, {30, 15, 200}, {-200, 15, 0}};
  StartVersus(3);
  PlayerInput inputs[kMaxPlayers];
  game.RunTick(0, inputs);
  game.versus.scores[1].score = 2;
  inputs[1].actions = kActionGone;
  testing::internal::CaptureStdout();
  game.RunTick(1, inputs);
  Player* ben = game.players[1];
  EXPECT_TRUE(ben->dead);
  EXPECT_TRUE(game.versus.scores[1].left);
  EXPECT_EQ(game.versus.scores[1].deaths, 0);
  EXPECT_FALSE(dGeomIsEnabled(ben->geom));
  EXPECT_EQ(game.state, GameState::Playing);
  EXPECT_EQ(game.versus.Standings(), (std::vector<int>{0, 2, 1}));
  const std::string names[kMaxPlayers] = {"ANNA", "BEN", "CORA", "DAN"};
  EXPECT_EQ(ScoreboardTable(game.versus, names, 0).rows.back(),
            (std::vector<std::string>{"BEN", "2", "0", "0", "left"}));
  // BEN, gone, beside the fourth start: CORA comes back there all the same, farthest from ANNA.
  dBodySetPosition(game.players[0]->body, 190, 15, 0);
  dBodySetPosition(ben->body, -200, 15, 0);
  game.players[2]->dead = true;
  float at[3];
  RespawnPoint(game, 2, at);
  EXPECT_EQ(std::vector<float>(at, at + 3), (std::vector<float>{-200, 15, 0}));
  game.players[2]->dead = false;
  // CORA goes too: ANNA, alone, wins.
  inputs[1].actions = 0;
  inputs[2].actions = kActionGone;
  game.RunTick(2, inputs);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(game.state, GameState::End);
  EXPECT_EQ(game.versus.winner, 0);
  EXPECT_NE(said.find("Versus: BEN left the match\n"), std::string::npos) << said;
  EXPECT_NE(said.find("Versus: ANNA wins\n"), std::string::npos) << said;
  EXPECT_EQ(VersusEndTitle(game), "You win");  // ANNA is the local player

  // Co-op: the gone player plays on without input, in the match.
  Reset();
  StartVersus(2);
  game.versus.on = false;
  inputs[1].actions = 0;
  game.RunTick(0, inputs);
  inputs[1].actions = kActionGone;
  game.RunTick(1, inputs);
  EXPECT_FALSE(game.players[1]->dead);
  EXPECT_TRUE(dGeomIsEnabled(game.players[1]->geom));
}

TEST_F(VersusTest, StandingsGoByScoreThenFewerDeathsThenPlayersOrder) {
  struct Case {
    std::vector<int> score, deaths, order;
  };
  const Case cases[] = {
      {{1, 3, 2, 0}, {0, 0, 0, 0}, {1, 2, 0, 3}},
      {{2, 2, 2, 2}, {3, 1, 2, 1}, {1, 3, 2, 0}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 2, 3}},
      {{-1, 0, 1, 1}, {1, 0, 2, 2}, {2, 3, 1, 0}},
  };
  for (const Case& c : cases) {
    Versus versus;
    versus.Begin(VersusRules(), 4);
    for (int i = 0; i < 4; ++i) {
      versus.scores[i].score = c.score[size_t(i)];
      versus.scores[i].deaths = c.deaths[size_t(i)];
    }
    EXPECT_EQ(versus.Standings(), c.order);
  }
  // The board lists them in that order.
  Versus versus;
  versus.Begin(VersusRules(), 2);
  versus.scores[1].score = 2;
  versus.scores[1].kills = 2;
  versus.pingMs[1] = 25;
  const ScoreTable board = ScoreboardTable(versus, kNames, 1);
  ASSERT_EQ(board.rows.size(), 3u);
  EXPECT_EQ(board.rows[1], (std::vector<std::string>{"BEN", "2", "2", "0", "25 ms"}));
  EXPECT_EQ(board.rows[2], (std::vector<std::string>{"ANNA", "0", "0", "0", "0 ms"}));
  EXPECT_EQ(board.marked, 1);
  // A bot has no round trip: its ping reads "bot", and a person's beside it is as it was.
  const ScoreTable withBot = ScoreboardTable(versus, kNames, 1, 1u << 0);
  EXPECT_EQ(withBot.rows[2], (std::vector<std::string>{"ANNA", "0", "0", "0", "bot"}));
  EXPECT_EQ(withBot.rows[1].back(), "25 ms");
}

TEST_F(VersusTest, RobotsOffSpawnNoneWhereCoopAndRobotsOnDo) {
  for (int i = 0; i < 3; ++i) AddWayPoint(1000.0f + 50 * i, 15, 1000);  // one robot
  struct Case {
    bool versus, robots;
    size_t spawned;
  };
  for (const Case c : {Case{false, false, 1}, Case{true, true, 1}, Case{true, false, 0}}) {
    VersusRules rules;
    rules.on = c.versus;
    rules.robots = c.robots;
    game.versus.Begin(rules, 2);
    game.StartLockstepMatch(2, 0, kNames);
    EXPECT_EQ(game.robots.size(), c.spawned) << "versus " << c.versus << ", robots " << c.robots;
  }
  // A match alone is never versus, whatever the last one was.
  game.StartMatch();
  EXPECT_FALSE(game.versus.on);
  EXPECT_EQ(game.robots.size(), 1u);
}

TEST_F(VersusTest, TheHashCoversScoresDeathsAndRespawnsOnlyInVersus) {
  StartVersus(2);
  Advance();
  const uint64_t before = MatchHash(game);
  game.versus.scores[1].deaths = 1;
  EXPECT_NE(MatchHash(game), before);
  game.versus.scores[1].deaths = 0;
  game.versus.scores[1].respawnAt = 4;
  EXPECT_NE(MatchHash(game), before);
  game.versus.scores[1].respawnAt = 0;
  game.versus.scores[0].score = 1;
  EXPECT_NE(MatchHash(game), before);
  // Co-op: the same match hashes as it always did, whatever the versus fields hold.
  game.versus.on = false;
  const uint64_t coop = MatchHash(game);
  game.versus.scores[0].score = 5;
  EXPECT_EQ(MatchHash(game), coop);
}

}  // namespace
