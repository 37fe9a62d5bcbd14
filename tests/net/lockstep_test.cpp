#include "net/lockstep.h"

#include <gtest/gtest.h>

namespace {

PlayerInput InputNumber(uint32_t n) {
  PlayerInput input;
  input.held = uint8_t(n & kHeldBits);
  input.yaw = float(n % 300) / 100.0f;
  return input;
}

bool SameInput(const PlayerInput& a, const PlayerInput& b) {
  return a.held == b.held && a.actions == b.actions && a.yaw == b.yaw && a.pitch == b.pitch;
}

// Two peers on one clock. Each idle step every peer does what its schedule says, taking as its
// local input a number that names the match, the peer and the tick it is for; `deliver` decides
// which input packets arrive.
struct Pair {
  Lockstep peers[2];
  std::vector<std::vector<PlayerInput>> ran[2];  // each tick's inputs as each peer ran them
  uint32_t packetsSent = 0;

  Pair() { Start(1, 0); }

  // Both peers begin match `match` at `nowMs`; the ticks that ran before are forgotten.
  void Start(uint32_t match, int32_t nowMs) {
    for (int i = 0; i < 2; ++i) {
      peers[i].Start(match, 2, i, nowMs);
      ran[i].clear();
    }
  }

  PlayerInput LocalInput(int player, uint32_t tick) const {
    return InputNumber(peers[0].match * 1000 + tick * 2 + uint32_t(player));
  }

  void Step(int32_t nowMs, bool (*deliver)(uint32_t packetNumber, int from)) {
    for (int i = 0; i < 2; ++i) {
      Lockstep& peer = peers[i];
      for (TickAction action = peer.NextAction(nowMs); action == TickAction::TakeLocalInput || action == TickAction::Run;
           action = peer.NextAction(nowMs)) {
        if (action == TickAction::TakeLocalInput) {
          peer.AddLocalInput(LocalInput(i, uint32_t(peer.inputs[i].size())));
          continue;
        }
        PlayerInput inputs[kMaxPlayers];
        peer.TakeTick(inputs);
        ran[i].push_back({inputs[0], inputs[1]});
      }
      if (peer.SendDue(nowMs)) {
        peer.MarkSent(nowMs);
        if (deliver(packetsSent++, i)) peers[1 - i].Receive(i, peer.Outgoing());
      }
    }
  }

  void RunFor(int32_t fromMs, int32_t toMs, bool (*deliver)(uint32_t, int)) {
    for (int32_t now = fromMs; now <= toMs; now += 5) Step(now, deliver);
  }
};

bool AllArrive(uint32_t, int) { return true; }
bool NoneArrive(uint32_t, int) { return false; }

void ExpectSameRun(const Pair& pair, size_t atLeast) {
  const size_t ticks = std::min(pair.ran[0].size(), pair.ran[1].size());
  EXPECT_GE(ticks, atLeast);
  for (size_t tick = 0; tick < ticks; ++tick) {
    for (int player = 0; player < 2; ++player) {
      ASSERT_TRUE(SameInput(pair.ran[0][tick][player], pair.ran[1][tick][player])) << "tick " << tick;
    }
  }
}

TEST(Lockstep, FirstTicksRunEmptyThenEachInputRunsThreeTicksAfterItWasTaken) {
  Pair pair;
  pair.RunFor(0, 1000, AllArrive);
  ExpectSameRun(pair, 55);
  for (uint32_t tick = 0; tick < kInputDelayTicks; ++tick) {
    EXPECT_TRUE(SameInput(pair.ran[0][tick][0], PlayerInput()));
    EXPECT_TRUE(SameInput(pair.ran[0][tick][1], PlayerInput()));
  }
  // The input taken when tick t was due is the one for tick t + 3: its number says so.
  for (uint32_t tick = kInputDelayTicks; tick < 50; ++tick) {
    EXPECT_TRUE(SameInput(pair.ran[0][tick][1], pair.LocalInput(1, tick))) << tick;
  }
}

TEST(Lockstep, LostPacketsCostNothingButTime) {
  Pair pair;
  pair.RunFor(0, 3000, [](uint32_t n, int) { return n % 3 != 0 && n % 7 != 0; });
  ExpectSameRun(pair, 150);
}

TEST(Lockstep, WaitsNeverGuessingAndSaysSoAfterAQuarterSecond) {
  Pair pair;
  pair.RunFor(0, 400, NoneArrive);
  // Neither has the other's input for tick 3, so both stop there.
  EXPECT_EQ(pair.peers[0].nextTick, kInputDelayTicks);
  EXPECT_EQ(pair.peers[0].NextAction(400), TickAction::Wait);
  const int32_t since = pair.peers[0].waitingSinceMs;
  EXPECT_FALSE(pair.peers[0].WaitNotice(since + kWaitNoticeMs - 1));
  EXPECT_TRUE(pair.peers[0].WaitNotice(since + kWaitNoticeMs));
  // Once the inputs come, the ticks go on at their pace rather than in a burst to catch up.
  pair.RunFor(405, 440, AllArrive);
  EXPECT_FALSE(pair.peers[0].WaitNotice(440));
  EXPECT_LE(pair.peers[0].nextTick, kInputDelayTicks + 3);
  pair.RunFor(445, 1500, AllArrive);
  ExpectSameRun(pair, 60);
}

TEST(Lockstep, OutgoingRunStartsAtTheAckAndIsCapped) {
  Lockstep peer;
  peer.Start(1, 2, 1, 0);
  for (uint32_t n = 0; n < kMaxInputRun + 10; ++n) peer.AddLocalInput(InputNumber(n));
  InputPacket out = peer.Outgoing();
  EXPECT_EQ(out.firstTick, 0u);
  EXPECT_EQ(out.inputs.size(), kMaxInputRun);
  InputPacket ack;
  ack.match = 1;
  ack.ack = kInputDelayTicks + kMaxInputRun + 10;  // everything
  ack.firstTick = kInputDelayTicks;
  ack.inputs.resize(1);
  peer.Receive(0, ack);
  out = peer.Outgoing();
  EXPECT_EQ(out.inputs.size(), 1u) << "all acknowledged: the newest goes again, to carry the ack";
  EXPECT_EQ(out.ack, kInputDelayTicks + 1) << "held in order: the three empty ones and tick 0's";
  ack.ack = 1000;  // more than was ever sent counts for no more than was sent
  peer.Receive(0, ack);
  EXPECT_EQ(peer.acked, kInputDelayTicks + kMaxInputRun + 10);
}

TEST(Lockstep, InputsThatDoNotContinueTheHeldOnesAreIgnored) {
  Lockstep peer;
  peer.Start(1, 2, 0, 0);
  InputPacket packet;
  packet.match = 1;
  packet.firstTick = kInputDelayTicks + 1;  // a gap at tick 3
  packet.inputs = {InputNumber(1)};
  peer.Receive(1, packet);
  EXPECT_EQ(peer.inputs[1].size(), kInputDelayTicks);
  packet.firstTick = 0;  // overlaps the held ones: only the new part is taken, the old unchanged
  packet.inputs = {InputNumber(9), InputNumber(9), InputNumber(9), InputNumber(3), InputNumber(4)};
  peer.Receive(1, packet);
  ASSERT_EQ(peer.inputs[1].size(), kInputDelayTicks + 2);
  EXPECT_TRUE(SameInput(peer.inputs[1][0], PlayerInput()));
  EXPECT_TRUE(SameInput(peer.inputs[1][4], InputNumber(4)));
  peer.Receive(0, packet);  // from itself, or a player out of range: nothing
  peer.Receive(5, packet);
  EXPECT_EQ(peer.inputs[0].size(), kInputDelayTicks);
}

TEST(Lockstep, ADroppedPlayerPlaysOnWithEmptyInput) {
  Pair pair;
  pair.RunFor(0, 300, AllArrive);
  Lockstep& host = pair.peers[0];
  host.DropPlayer(1);
  const uint32_t held = uint32_t(host.inputs[1].size());
  for (int32_t now = 305; now < 1000; now += 5) {
    for (TickAction action = host.NextAction(now); action != TickAction::None; action = host.NextAction(now)) {
      ASSERT_NE(action, TickAction::Wait);
      if (action == TickAction::TakeLocalInput) host.AddLocalInput(InputNumber(0));
      if (action == TickAction::Run) {
        PlayerInput inputs[kMaxPlayers];
        const uint32_t tick = host.TakeTick(inputs);
        if (tick >= held) {
          EXPECT_TRUE(SameInput(inputs[1], PlayerInput()));
        }
      }
    }
  }
  EXPECT_GT(host.nextTick, 55u);
}

// A match started again at once runs the same ticks as the one before, whose late datagrams still
// fit the tick window: only their match number tells them apart.
TEST(Lockstep, PacketsOfTheMatchBeforeAreDroppedAndCounted) {
  Pair pair;
  std::vector<InputPacket> late;  // the guest's input packets of match 1, one a step
  for (int32_t now = 0; now <= 300; now += 5) {
    pair.Step(now, AllArrive);
    late.push_back(pair.peers[1].Outgoing());
  }
  pair.Start(2, 400);
  Lockstep& host = pair.peers[0];
  for (size_t i = 0; i < late.size(); ++i) {
    host.Receive(1, late[i]);  // ahead of match 2's packet that carries the same ticks
    pair.Step(400 + int32_t(i) * 5, AllArrive);
  }
  EXPECT_EQ(host.foreignPackets, late.size());
  ExpectSameRun(pair, 15);
  for (uint32_t tick = kInputDelayTicks; tick < pair.ran[0].size(); ++tick) {
    ASSERT_TRUE(SameInput(pair.ran[0][tick][1], pair.LocalInput(1, tick))) << "tick " << tick;
  }

  // Match 1's hash of a tick arrives after match 2's: it is no desync.
  HashPacket hash;
  hash.match = 2;
  hash.tick = 30;
  hash.hash = 5;
  host.AddHash(0, 30, 5);
  host.ReceiveHash(1, hash);
  hash.match = 1;
  hash.hash = 9;
  host.ReceiveHash(1, hash);
  Desync desync;
  EXPECT_FALSE(host.FindDesync(&desync));
  EXPECT_EQ(host.foreignPackets, late.size() + 1);
}

TEST(Lockstep, HashesAreComparedTickByTick) {
  Lockstep peer;
  peer.Start(1, 2, 1, 0);
  Desync desync;
  peer.AddHash(1, 30, 5);
  EXPECT_FALSE(peer.FindDesync(&desync)) << "the other's hash is not here yet";
  peer.AddHash(0, 30, 5);
  peer.AddHash(0, 60, 7);
  peer.AddHash(0, 61, 8);  // not a hash tick: ignored
  EXPECT_FALSE(peer.FindDesync(&desync));
  EXPECT_TRUE(peer.hashes[0].count(60)) << "tick 60 waits for the local hash";
  peer.AddHash(1, 60, 9);
  ASSERT_TRUE(peer.FindDesync(&desync));
  EXPECT_EQ(desync.tick, 60u);
  EXPECT_EQ(desync.hashes[0], 7u);
  EXPECT_EQ(desync.hashes[1], 9u);
}

}  // namespace
