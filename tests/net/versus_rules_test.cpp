// The host's lobby rows and keys on the mode and limits, and how the lobby names them.
#include "net/versus_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/session.h"

namespace {

// These tests change a rules object by key or by Left and Right, read the lobby's texts for it,
// and carry ping values from a host session to a guest's scoreboard. In both tables a row is
// copied into a local object, changed by one call and compared with the expected rules, so rows do
// not affect one another, and a call expected to return false must leave the rules as they were.
// The ping test is a chain: the host's packet is written to bytes and parsed back, and the guest's
// board is filled from the parsed array.
TEST(LobbyRules, KeysChangeTheModeAndLimitsWithinTheirRanges) {
  // The values are on, robots, score limit and time limit in seconds. The two objects differ in
  // `on` alone, so the m rows show that switching the mode keeps the robots and both limits.
  const VersusRules coop{false, true, 10, 300};
  const VersusRules versus{true, true, 10, 300};
  struct Case {
    const char* what;
    VersusRules before;
    unsigned char key;
    // A step cut short still counts as a change: ']' at kMaxTimeLimit - 30 adds 30 and returns
    // true, while '+' at kMaxScoreLimit adds nothing and returns false. '[' at 45 returns false
    // and is not raised to 60.
    bool changed;
    VersusRules after;
  } cases[] = {
      {"m: co-op to versus", coop, 'm', true, versus},
      {"m: versus to co-op", versus, 'm', true, coop},
      {"co-op: the limits' keys do nothing", coop, '+', false, coop},
      {"co-op: the robots' key does nothing", coop, 'r', false, coop},
      {"r: robots off", versus, 'r', true, {true, false, 10, 300}},
      {"+: one more to win", versus, '+', true, {true, true, 11, 300}},
      {"=: + without shift", versus, '=', true, {true, true, 11, 300}},
      {"-: one fewer", versus, '-', true, {true, true, 9, 300}},
      {"-: never below 1", {true, true, 1, 300}, '-', false, {true, true, 1, 300}},
      {"+: never past the most", {true, true, kMaxScoreLimit, 300}, '+', false, {true, true, kMaxScoreLimit, 300}},
      {"]: a minute more", versus, ']', true, {true, true, 10, 360}},
      {"[: a minute less", versus, '[', true, {true, true, 10, 240}},
      {"[: down to a minute", {true, true, 10, 60}, '[', false, {true, true, 10, 60}},
      {"[: a limit under a minute stays", {true, true, 10, 45}, '[', false, {true, true, 10, 45}},
      {"]: never past a day", {true, true, 10, kMaxTimeLimit - 30}, ']', true, {true, true, 10, kMaxTimeLimit}},
      {"q is no rules key", versus, 'q', false, versus},
      {"Enter is no rules key", versus, 13, false, versus},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VersusRules rules = c.before;
    EXPECT_EQ(ChangeRulesByKey(c.key, &rules), c.changed);
    EXPECT_EQ(rules.on, c.after.on);
    EXPECT_EQ(rules.robots, c.after.robots);
    EXPECT_EQ(rules.scoreLimit, c.after.scoreLimit);
    EXPECT_EQ(rules.timeLimit, c.after.timeLimit);
    EXPECT_TRUE(ValidVersusRules(rules));
  }
}

// The lobby's rows: the mode alone in co-op, every rule in versus, each with its value; Left and
// Right switch a rule of two values either way and step a limit down or up within its range.
TEST(LobbyRules, RowsShowEachRuleAndLeftRightChangeIt) {
  const VersusRules coop{false, true, 10, 300};
  // 90 seconds is no whole number of minutes, so it tests the seconds in 1:30 as well.
  const VersusRules versus{true, false, 3, 90};
  EXPECT_EQ(VersusRulesText(versus), "Versus: first to 3 or 1:30, robots off");
  EXPECT_EQ(RuleRows(coop), std::vector<RuleRow>{RuleRow::Mode});
  std::string shown;
  // Joined in the order RuleRows gives, so one string checks the order, the names and the values.
  for (RuleRow row : RuleRows(versus)) shown += RuleName(row) + ": " + RuleValue(row, versus) + "\n";
  EXPECT_EQ(shown, "Mode: Versus\nScore limit: 3\nTime limit: 1:30\nRobots: off\n");
  EXPECT_EQ(RuleValue(RuleRow::Mode, coop), "Co-op");

  struct Case {
    const char* what;
    VersusRules before;
    RuleRow row;
    // A step of the time limit is 60 seconds: 90 goes to 150 or 30, and a further -1 from 30 is
    // refused.
    int step;
    bool changed;
    VersusRules after;
  } cases[] = {
      {"Left on co-op: versus", coop, RuleRow::Mode, -1, true, {true, true, 10, 300}},
      {"Right on versus: co-op", versus, RuleRow::Mode, 1, true, {false, false, 3, 90}},
      {"Left on the robots: on", versus, RuleRow::Robots, -1, true, {true, true, 3, 90}},
      {"Left on the score limit", versus, RuleRow::ScoreLimit, -1, true, {true, false, 2, 90}},
      {"Left never below 1", {true, false, 1, 90}, RuleRow::ScoreLimit, -1, false, {true, false, 1, 90}},
      {"Right on the time limit", versus, RuleRow::TimeLimit, 1, true, {true, false, 3, 150}},
      {"Left on the time limit", versus, RuleRow::TimeLimit, -1, true, {true, false, 3, 30}},
      {"Left keeps a limit under a minute", {true, false, 3, 30}, RuleRow::TimeLimit, -1, false, {true, false, 3, 30}},
      {"co-op shows no limits to change", coop, RuleRow::ScoreLimit, 1, false, coop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VersusRules rules = c.before;
    // The row is passed straight in, not taken from RuleRows, so the co-op case shows that
    // StepRule itself refuses a rule the lobby does not show.
    EXPECT_EQ(StepRule(c.row, c.step, &rules), c.changed);
    EXPECT_TRUE(SameRules(rules, c.after)) << VersusRulesText(rules);
    EXPECT_TRUE(ValidVersusRules(rules));
  }
}

// The host's pings packet carries the round trips it measures, capped for show; each guest's
// scoreboard takes its own link's to the host and the packet's for every other player.
TEST(LobbyRules, EveryPlayersPingReachesEveryScoreboard) {
  Session host;
  ENetPeer gina{}, gus{};
  gina.roundTripTime = 12;
  gus.roundTripTime = 20000;  // a link gone bad: more than the packet carries
  // The index is the player's slot. Slots 0 and 2 have no peer here and must come out as 0.
  host.peers[1] = &gina;
  host.peers[3] = &gus;
  const std::vector<uint8_t> bytes = WritePacket(PingsPacket(host));
  Packet heard;
  ASSERT_TRUE(ParsePacket(bytes.data(), bytes.size(), 0, &heard));
  ASSERT_EQ(heard.kind, PacketKind::Pings);
  const uint16_t sent[kMaxPlayers] = {0, 12, 0, kMaxShownPingMs};
  for (int i = 0; i < kMaxPlayers; ++i) EXPECT_EQ(heard.pingMs[i], sent[i]) << i;

  Versus hostBoard;
  // The host has measured its links itself, so it passes zeros for the packet's part, and its
  // board shows the uncapped 20000.
  const uint16_t none[kMaxPlayers] = {};
  NoteVersusPings(host, none, &hostBoard);
  const int32_t hostShows[kMaxPlayers] = {0, 12, 0, 20000};
  for (int i = 0; i < kMaxPlayers; ++i) EXPECT_EQ(hostBoard.pingMs[i], hostShows[i]) << i;

  Session guest;  // Gina's: linked to the host alone
  ENetPeer toHost{};
  toHost.roundTripTime = 30;
  guest.peers[0] = &toHost;
  Versus guestBoard;
  NoteVersusPings(guest, heard.pingMs, &guestBoard);
  // Slot 0 is the guest's own link, 30, in place of the packet's 0. The rest come from the packet,
  // so slot 3 shows the capped value.
  const int32_t guestShows[kMaxPlayers] = {30, 12, 0, kMaxShownPingMs};
  for (int i = 0; i < kMaxPlayers; ++i) EXPECT_EQ(guestBoard.pingMs[i], guestShows[i]) << i;
  // Locals are destroyed in reverse order, so the peers go before the sessions that point at them.
  // Clearing the pointers leaves no session holding a dead peer.
  host.peers[1] = host.peers[3] = guest.peers[0] = nullptr;
}

}  // namespace
