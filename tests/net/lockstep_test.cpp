#include "net/lockstep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>

#include "net/session.h"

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
      const int other = 1 - i;
      if (peer.SendDue(other, nowMs)) {
        const InputPacket packet = peer.Outgoing(other, nowMs);
        peer.MarkSent(other, nowMs);
        if (deliver(packetsSent++, i)) peers[other].Receive(i, packet, nowMs);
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

TEST(Lockstep, WaitsNeverGuessingAndNamesTheAwaitedPlayerAfterThreeQuartersOfASecond) {
  Pair pair;
  pair.RunFor(0, 400, NoneArrive);
  // Neither has the other's input for tick 3, so both stop there.
  EXPECT_EQ(pair.peers[0].nextTick, kInputDelayTicks);
  EXPECT_EQ(pair.peers[0].NextAction(400), TickAction::Wait);
  const int32_t since = pair.peers[0].waitingSinceMs;
  EXPECT_EQ(pair.peers[0].WaitingFor(since + kWaitNoticeMs - 1), -1);
  EXPECT_EQ(pair.peers[0].WaitingFor(since + kWaitNoticeMs), 1);
  EXPECT_EQ(pair.peers[1].WaitingFor(since + kWaitNoticeMs), 0);
  // Once the inputs come, the ticks go on at their pace rather than in a burst to catch up.
  pair.RunFor(405, 440, AllArrive);
  EXPECT_EQ(pair.peers[0].WaitingFor(440), -1);
  EXPECT_LE(pair.peers[0].nextTick, kInputDelayTicks + 3);
  pair.RunFor(445, 1500, AllArrive);
  ExpectSameRun(pair, 60);
}

TEST(Lockstep, OutgoingRunStartsAtTheAckAndIsCapped) {
  Lockstep peer;
  peer.Start(1, 2, 1, 0);
  for (uint32_t n = 0; n < kMaxInputRun + 10; ++n) peer.AddLocalInput(InputNumber(n));
  InputPacket out = peer.Outgoing(0, 0);
  ASSERT_EQ(out.runs.size(), 1u) << "a guest sends its own inputs only";
  EXPECT_EQ(out.runs[0].player, 1);
  EXPECT_EQ(out.runs[0].firstTick, 0u);
  EXPECT_EQ(out.runs[0].inputs.size(), kMaxInputRun);
  InputPacket ack;
  ack.match = 1;
  ack.acks[1] = kInputDelayTicks + kMaxInputRun + 10;  // everything
  ack.runs = {InputRun{0, kInputDelayTicks, {PlayerInput()}}};
  peer.Receive(0, ack, 0);
  out = peer.Outgoing(0, 0);
  EXPECT_EQ(out.runs[0].inputs.size(), 1u) << "all acknowledged: the newest goes again, to carry the ack";
  EXPECT_EQ(out.acks[0], kInputDelayTicks + 1) << "held in order: the three empty ones and tick 0's";
  ack.acks[1] = 1000;  // more than was ever sent counts for no more than was sent
  peer.Receive(0, ack, 0);
  EXPECT_EQ(peer.acked[0][1], kInputDelayTicks + kMaxInputRun + 10);
}

// The host sends each guest a run of every other player, from the oldest that guest lacks; a
// guest sends the host only its own.
TEST(Lockstep, TheHostSendsEachGuestEveryOtherPlayersRun) {
  Lockstep host;
  host.Start(1, 4, 0, 0);
  host.AddLocalInput(InputNumber(1));
  InputPacket fromGuest;
  fromGuest.match = 1;
  fromGuest.acks[0] = kInputDelayTicks;  // guest 2 holds the host's inputs but the newest
  fromGuest.runs = {InputRun{2, kInputDelayTicks, {InputNumber(2), InputNumber(3)}}};
  host.Receive(2, fromGuest, 0);
  EXPECT_EQ(host.inputs[2].size(), kInputDelayTicks + 2);
  for (int to = 1; to < 4; ++to) {
    SCOPED_TRACE(to);
    const InputPacket out = host.Outgoing(to, 0);
    std::vector<int> players;
    for (const InputRun& run : out.runs) players.push_back(run.player);
    std::vector<int> expected;
    for (int player = 0; player < 4; ++player) {
      if (player != to) expected.push_back(player);
    }
    EXPECT_EQ(players, expected);
    EXPECT_EQ(out.acks[2], kInputDelayTicks + 2);
    EXPECT_TRUE(host.SendDue(to, 0)) << "a new input of its own goes out at once";
  }
  EXPECT_EQ(host.Outgoing(2, 0).runs[0].firstTick, kInputDelayTicks) << "acknowledged up to there";
  EXPECT_EQ(host.Outgoing(1, 0).runs[0].firstTick, 0u);
  EXPECT_FALSE(host.SendDue(0, 0)) << "no link to itself";
  fromGuest.acks[0] = kInputDelayTicks + 1;
  host.Receive(2, fromGuest, 0);
  EXPECT_NE(host.Outgoing(2, 0).runs[0].player, 0) << "no run of what the guest holds whole";
  // A guest's input goes on with the host's own next one, not in a packet of its own.
  for (int to = 1; to < 4; ++to) host.MarkSent(to, 0);
  fromGuest.runs = {InputRun{2, kInputDelayTicks + 2, {InputNumber(4)}}};
  host.Receive(2, fromGuest, 1);
  EXPECT_FALSE(host.SendDue(1, 1));
  host.AddLocalInput(InputNumber(5));
  ASSERT_TRUE(host.SendDue(1, 1));
  const InputPacket outgoing = host.Outgoing(1, 1);
  ASSERT_GE(outgoing.runs.size(), 2u);
  const InputRun& relayed = outgoing.runs[1];
  EXPECT_EQ(relayed.player, 2);
  EXPECT_TRUE(SameInput(relayed.inputs.back(), InputNumber(4)));
}

TEST(Lockstep, InputsThatDoNotContinueTheHeldOnesAreIgnored) {
  Lockstep peer;
  peer.Start(1, 2, 0, 0);
  InputPacket packet;
  packet.match = 1;
  packet.runs = {InputRun{1, kInputDelayTicks + 1, {InputNumber(1)}}};  // a gap at tick 3
  peer.Receive(1, packet, 0);
  EXPECT_EQ(peer.inputs[1].size(), kInputDelayTicks);
  // Overlaps the held ones: only the new part is taken, the old unchanged.
  packet.runs = {InputRun{1, 0, {InputNumber(9), InputNumber(9), InputNumber(9), InputNumber(3), InputNumber(4)}}};
  peer.Receive(1, packet, 0);
  ASSERT_EQ(peer.inputs[1].size(), kInputDelayTicks + 2);
  EXPECT_TRUE(SameInput(peer.inputs[1][0], PlayerInput()));
  EXPECT_TRUE(SameInput(peer.inputs[1][4], InputNumber(4)));
  peer.Receive(0, packet, 0);  // from itself, or a player out of range: nothing
  peer.Receive(5, packet, 0);
  EXPECT_EQ(peer.inputs[0].size(), kInputDelayTicks);
}

// Each link brings only what the star lets it: a guest speaks for itself alone, the host for the
// others; a gone player's inputs count only up to the end the host named.
TEST(Lockstep, ALinkBringsOnlyThePlayersItSpeaksFor) {
  struct Case {
    const char* what;
    int local, from, player;
    bool taken;
  } cases[] = {
      {"a guest's own run, at the host", 0, 2, 2, true},
      {"another guest's run from a guest, at the host", 0, 2, 3, false},
      {"the host's run from a guest, at the host", 0, 2, 0, false},
      {"another guest's run from the host, at a guest", 1, 0, 3, true},
      {"its own run from the host, at a guest", 1, 0, 1, false},
      {"a run from another guest, at a guest", 1, 2, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lockstep peer;
    peer.Start(1, 4, c.local, 0);
    InputPacket packet;
    packet.match = 1;
    packet.runs = {InputRun{uint8_t(c.player), kInputDelayTicks, {InputNumber(7)}}};
    peer.Receive(c.from, packet, 0);
    EXPECT_EQ(peer.inputs[c.player].size(), kInputDelayTicks + (c.taken ? 1 : 0));
    HashPacket hash;
    hash.match = 1;
    hash.player = uint8_t(c.player);
    hash.tick = 30;
    peer.ReceiveHash(c.from, hash);
    EXPECT_EQ(peer.hashes[c.player].count(30), c.taken ? 1u : 0u);
  }

  Lockstep guest;
  guest.Start(1, 3, 1, 0);
  guest.DropPlayer(2, kInputDelayTicks + 1);
  InputPacket packet;
  packet.match = 1;
  packet.runs = {InputRun{2, 0, {PlayerInput(), PlayerInput(), PlayerInput(), InputNumber(1), InputNumber(2)}}};
  guest.Receive(0, packet, 0);
  EXPECT_EQ(guest.inputs[2].size(), kInputDelayTicks + 1) << "past the named end nothing counts";
}

// Each tick past a dropped player's last input carries the mark that it is gone, and nothing else.
TEST(Lockstep, ADroppedPlayerPlaysOnWithEmptyInput) {
  Pair pair;
  pair.RunFor(0, 300, AllArrive);
  Lockstep& host = pair.peers[0];
  const uint32_t held = uint32_t(host.inputs[1].size());
  host.DropPlayer(1, held);
  for (int32_t now = 305; now < 1000; now += 5) {
    for (TickAction action = host.NextAction(now); action != TickAction::None; action = host.NextAction(now)) {
      ASSERT_NE(action, TickAction::Wait);
      if (action == TickAction::TakeLocalInput) host.AddLocalInput(InputNumber(0));
      if (action == TickAction::Run) {
        PlayerInput inputs[kMaxPlayers];
        const uint32_t tick = host.TakeTick(inputs);
        PlayerInput gone;
        gone.actions = kActionGone;
        EXPECT_TRUE(tick < held ? (inputs[1].actions & kActionGone) == 0 : SameInput(inputs[1], gone)) << tick;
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
    late.push_back(pair.peers[1].Outgoing(0, now));
  }
  pair.Start(2, 400);
  Lockstep& host = pair.peers[0];
  for (size_t i = 0; i < late.size(); ++i) {
    host.Receive(1, late[i], 400);  // ahead of match 2's packet that carries the same ticks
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
  hash.player = 1;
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

// ---- Peers in a star over simulated datagram links (the host, player 0, linked to each guest),
// each running frames at its own uneven pace as the game does: take what arrived, run what is due,
// send, look at the deadlines. Each also sends a keepalive every half second on each link and lets
// go of a link silent for kPeerTimeoutMs, as the session does, so the lockstep's deadlines are seen
// beside the silence they must match. The host passes each guest's hash on to the other guests, and
// tells them when it lets a guest go, as the network game does.

// What the link does to datagrams, drawn from the run's own seeded generator.
struct LinkFaults {
  int lossPercent = 0;
  int burstPercent = 0;          // chance per datagram that a burst of loss begins on its way
  int32_t burstMaxMs = 0;        // a burst loses everything on that way for 30..this many ms
  int duplicatePercent = 0;
  int32_t minDelayMs = 10;
  int32_t maxDelayMs = 10;       // delays spread over min..max: datagrams overtake each other
  int32_t extraDelayMs[kMaxPlayers] = {};  // added to every datagram from each side
  int spikePercent = 0;          // a datagram held up to spikeMaxMs more
  int32_t spikeMaxMs = 0;
  std::vector<std::pair<int32_t, int32_t>> blackouts;  // [from, to): nothing either way
};

// Each player's input for each tick is a number of its own, never empty after the first ticks.
PlayerInput TrueInput(int player, uint32_t tick) {
  if (tick < kInputDelayTicks) return PlayerInput();
  PlayerInput input;
  input.held = uint8_t(tick & kHeldBits);
  input.yaw = float((tick * 2 + uint32_t(player)) % 600 + 1) / 1000.0f;
  return input;
}

struct Message {
  enum Kind { Input, Hash, Gone, Keepalive } kind = Keepalive;
  int from = 0;
  int to = 0;
  InputPacket input;
  HashPacket hash;
  GonePacket gone;
};

struct Side {
  Lockstep lockstep;
  int32_t nextFrameMs = 0;
  int32_t nextKeepaliveMs = 0;
  int32_t lastHeardMs[kMaxPlayers] = {};  // by link: the last datagram of any kind that arrived
  int32_t droppedAtMs = -1;    // when this side first let a link go; -1: never
  bool letGo[kMaxPlayers] = {};  // by link: this side let it go
  std::vector<Message> inbox;
  std::vector<std::array<PlayerInput, kMaxPlayers>> ran;
  uint64_t runHash = 0;        // of every input run, the match hash's stand-in
  bool desync = false;
  uint32_t inputPacketsSent = 0;
  uint64_t inputsSent = 0;     // the inputs those packets carried, all runs told
  int32_t frozenFromMs = -1;   // from then on its input packets repeat the last one before
  InputPacket frozen;
  bool sendsHashes = true;
  int32_t firstNoticeMs = -1;  // the first frame the wait notice showed, whom it named, and the
  int noticeFor = -1;          // drop then due in
  int32_t noticeDropInMs = -1;
  int32_t goneFromMs = -1;     // from then on the side does nothing at all, as a process gone
};

class Sim {
 public:
  Side sides[kMaxPlayers];
  int count = 2;
  LinkFaults faults;
  uint32_t ticks = 0;
  int32_t now = 0;
  int32_t lastProgressMs = 0;    // when a side last ran a tick, had more acknowledged or dropped the other
  int32_t longestStallMs = 0;    // the longest time without progress

  Sim(uint32_t matchTicks, const LinkFaults& linkFaults, uint32_t seed, int players = 2)
      : count(players), faults(linkFaults), ticks(matchTicks) {
    random.seed(seed);
    // Each guest begins when the host's start reaches it.
    const int32_t guestStart = faults.minDelayMs + faults.extraDelayMs[0];
    for (int i = 0; i < count; ++i) {
      const int32_t startMs = i == 0 ? 0 : guestStart;
      sides[i].lockstep.Start(1, count, i, startMs);
      // As the game passes on the transport's measure of each link.
      for (uint32_t& roundTrip : sides[i].lockstep.roundTripMs) {
        roundTrip = uint32_t(faults.minDelayMs + faults.maxDelayMs + faults.extraDelayMs[0] + faults.extraDelayMs[1]);
      }
      sides[i].nextFrameMs = sides[i].nextKeepaliveMs = startMs;
      for (int32_t& heard : sides[i].lastHeardMs) heard = startMs;
    }
  }

  // Ended, and every link it has not let go holds all it sends.
  bool Settled(int i) const {
    const Lockstep& step = sides[i].lockstep;
    if (!step.ended) return false;
    for (int to = 0; to < count; ++to) {
      if (step.IsLink(to) && !sides[i].letGo[to] && !step.AckedThrough(to)) return false;
    }
    return true;
  }
  bool AllSettled() const {
    for (int i = 0; i < count; ++i) {
      if (!Settled(i)) return false;
    }
    return true;
  }

  // Runs until `done` or the clock reaches `limitMs`; true when done.
  template <typename Done>
  bool RunUntil(int32_t limitMs, Done done) {
    for (; now < limitMs; now = NextEventMs()) {
      while (!inFlight.empty() && inFlight.begin()->first <= now) {
        sides[inFlight.begin()->second.to].inbox.push_back(std::move(inFlight.begin()->second));
        inFlight.erase(inFlight.begin());
      }
      for (int i = 0; i < count; ++i) {
        if (now >= sides[i].nextFrameMs) Frame(i);
      }
      longestStallMs = std::max(longestStallMs, now - lastProgressMs);
      if (done()) return true;
    }
    return false;
  }
  bool RunToSettled(int32_t limitMs) {
    return RunUntil(limitMs, [this] { return AllSettled(); });
  }

  bool Dark(int32_t t) const {
    for (const auto& blackout : faults.blackouts) {
      if (t >= blackout.first && t < blackout.second) return true;
    }
    return false;
  }

 private:
  std::mt19937 random;
  std::multimap<int32_t, Message> inFlight;  // by arrival time, then in the order sent
  int32_t burstUntilMs[kMaxPlayers] = {};

  // Nothing happens between a side's frames and the datagrams' arrivals.
  int32_t NextEventMs() const {
    int32_t next = sides[0].nextFrameMs;
    for (int i = 1; i < count; ++i) next = std::min(next, sides[i].nextFrameMs);
    if (!inFlight.empty()) next = std::min(next, inFlight.begin()->first);
    return std::max(now + 1, next);
  }

  int32_t Draw(int32_t below) { return below <= 0 ? 0 : int32_t(random() % uint32_t(below)); }

  int32_t DelayFrom(int from) {
    int32_t delay = faults.minDelayMs + Draw(faults.maxDelayMs - faults.minDelayMs + 1) + faults.extraDelayMs[from];
    if (Draw(100) < faults.spikePercent) delay += Draw(faults.spikeMaxMs);
    return delay;
  }

  // A hash travels reliably, as ENet sends it: late, never lost.
  void SendReliable(int from, const Message& message) {
    int32_t at = now + DelayFrom(from);
    while (Dark(at)) at += 50;
    inFlight.emplace(at, message);
  }

  void SendDatagram(int from, const Message& message) {
    if (Dark(now) || now < burstUntilMs[from]) return;
    if (Draw(100) < faults.burstPercent) {
      burstUntilMs[from] = now + 30 + Draw(faults.burstMaxMs - 30);
      return;
    }
    if (Draw(100) < faults.lossPercent) return;
    const int copies = Draw(100) < faults.duplicatePercent ? 2 : 1;
    for (int copy = 0; copy < copies; ++copy) {
      const int32_t at = now + DelayFrom(from);
      if (!Dark(at)) inFlight.emplace(at, message);
    }
  }

  // Reliably to every link of side `i` it has not let go, but `except`.
  void SendToLinks(int i, Message message, int except) {
    message.from = i;
    for (int to = 0; to < count; ++to) {
      if (to == except || !sides[i].lockstep.IsLink(to) || sides[i].letGo[to]) continue;
      message.to = to;
      SendReliable(i, message);
    }
  }

  void RunTick(int i) {
    Side& side = sides[i];
    Lockstep& step = side.lockstep;
    PlayerInput inputs[kMaxPlayers];
    const uint32_t tick = step.TakeTick(inputs);
    side.ran.push_back({inputs[0], inputs[1], inputs[2], inputs[3]});
    for (int player = 0; player < count; ++player) {
      const PlayerInput& input = inputs[player];
      side.runHash = side.runHash * 1099511628211u + input.held * 31u + uint64_t(input.yaw * 1000.0f);
    }
    if (Lockstep::HashTick(tick)) {
      step.AddHash(i, tick, side.runHash);
      Message hash;
      hash.kind = Message::Hash;
      hash.hash.match = step.match;
      hash.hash.player = uint8_t(i);
      hash.hash.tick = tick;
      hash.hash.hash = side.runHash;
      if (side.sendsHashes) SendToLinks(i, hash, -1);
    }
    if (step.nextTick == ticks) step.End(now);
  }

  // Side `i` lets the link to `other` go: a guest whose host is gone plays on alone; a host tells
  // its other guests up to which tick the gone one's inputs count.
  void LetGo(int i, int other) {
    Side& side = sides[i];
    Lockstep& step = side.lockstep;
    side.letGo[other] = true;
    if (side.droppedAtMs < 0) side.droppedAtMs = now;
    lastProgressMs = now;
    if (i != 0) {
      for (int player = 0; player < count; ++player) step.DropPlayer(player, uint32_t(step.inputs[player].size()));
      return;
    }
    Message gone;
    gone.kind = Message::Gone;
    gone.gone.match = step.match;
    gone.gone.player = uint8_t(other);
    gone.gone.inputEnd = uint32_t(step.inputs[other].size());
    step.DropPlayer(other, gone.gone.inputEnd);
    SendToLinks(i, gone, other);
  }

  uint32_t Progress(int i) const {
    const Lockstep& step = sides[i].lockstep;
    uint32_t progress = step.nextTick;
    for (const auto& link : step.acked) {
      for (uint32_t acked : link) progress += acked;
    }
    return progress;
  }

  void Frame(int i) {
    Side& side = sides[i];
    Lockstep& step = side.lockstep;
    if (side.goneFromMs >= 0 && now >= side.goneFromMs) {
      side.nextFrameMs = INT32_MAX;
      side.inbox.clear();
      return;
    }
    const uint32_t progressBefore = Progress(i);
    for (const Message& message : side.inbox) {
      if (side.letGo[message.from]) continue;  // let go of: nothing from it counts
      side.lastHeardMs[message.from] = now;
      if (message.kind == Message::Input) step.Receive(message.from, message.input, now);
      if (message.kind == Message::Hash) {
        step.ReceiveHash(message.from, message.hash);
        if (i == 0) SendToLinks(i, message, message.from);
      }
      if (message.kind == Message::Gone) step.DropPlayer(message.gone.player, message.gone.inputEnd);
    }
    side.inbox.clear();
    for (TickAction action = step.ended ? TickAction::None : step.NextAction(now);
         action == TickAction::TakeLocalInput || action == TickAction::Run;
         action = step.ended ? TickAction::None : step.NextAction(now)) {
      if (action == TickAction::TakeLocalInput) {
        step.AddLocalInput(TrueInput(i, uint32_t(step.inputs[i].size())));
      } else {
        RunTick(i);
      }
    }
    const int waitedFor = step.WaitingFor(now);
    if (side.firstNoticeMs < 0 && waitedFor >= 0) {
      side.firstNoticeMs = now;
      side.noticeFor = waitedFor;
      side.noticeDropInMs = step.DropInMs(waitedFor, now);
    }
    const bool keepalive = now >= side.nextKeepaliveMs;
    if (keepalive) side.nextKeepaliveMs = now + 500;
    for (int to = 0; to < count; ++to) {
      if (!step.IsLink(to) || side.letGo[to]) continue;
      Message message;
      message.from = i;
      message.to = to;
      if (step.SendDue(to, now)) {
        message.kind = Message::Input;
        message.input = step.Outgoing(to, now);
        step.MarkSent(to, now);
        if (side.frozenFromMs >= 0 && now < side.frozenFromMs) side.frozen = message.input;
        if (side.frozenFromMs >= 0 && now >= side.frozenFromMs) message.input = side.frozen;
        ++side.inputPacketsSent;
        for (const InputRun& run : message.input.runs) side.inputsSent += run.inputs.size();
        SendDatagram(i, message);
      }
      if (keepalive) {
        message.kind = Message::Keepalive;
        SendDatagram(i, message);
      }
      if (step.Overdue(now) == to || now - side.lastHeardMs[to] >= int32_t(kPeerTimeoutMs)) LetGo(i, to);
    }
    if (Progress(i) != progressBefore) lastProgressMs = now;
    Desync desync;
    if (step.FindDesync(&desync)) side.desync = true;
    side.nextFrameMs = now + 1 + Draw(16);
  }
};

// Every input a side ran is the one its player took for that tick, or, once that player is gone on
// this side, empty in its place but for the mark that it is gone.
void ExpectTrueInputs(const Sim& sim, int i) {
  const Side& side = sim.sides[i];
  PlayerInput gone;
  gone.actions = kActionGone;
  for (uint32_t tick = 0; tick < side.ran.size(); ++tick) {
    for (int player = 0; player < sim.count; ++player) {
      const PlayerInput& input = side.ran[tick][size_t(player)];
      if (SameInput(input, TrueInput(player, tick))) continue;
      const bool emptyOfDropped = side.lockstep.dropped[player] && SameInput(input, gone);
      ASSERT_TRUE(emptyOfDropped) << "side " << i << " tick " << tick << " player " << player;
    }
  }
}

std::string Describe(const Sim& sim) {
  std::string text;
  for (int i = 0; i < sim.count; ++i) {
    const Side& side = sim.sides[i];
    const Lockstep& step = side.lockstep;
    text += "\nside " + std::to_string(i) + ": next tick " + std::to_string(step.nextTick) + ", inputs held";
    for (int player = 0; player < sim.count; ++player) text += " " + std::to_string(step.inputs[player].size());
    text += std::string(step.ended ? ", ended" : "") + ", waiting since " + std::to_string(step.waitingSinceMs) +
            ", dropped at " + std::to_string(side.droppedAtMs);
  }
  return text + ", now " + std::to_string(sim.now);
}

void ExpectWholeMatch(const Sim& sim) {
  for (int i = 0; i < sim.count; ++i) {
    EXPECT_EQ(sim.sides[i].droppedAtMs, -1) << "side " << i;
    EXPECT_EQ(sim.sides[i].ran.size(), sim.ticks) << "side " << i;
    EXPECT_FALSE(sim.sides[i].desync);
    ExpectTrueInputs(sim, i);
  }
}

// The last input a side takes is for the tick kInputDelayTicks after the last; losing the link
// just before the last tick is due loses the inputs and acks that close the match. Each side keeps
// its inputs going until the other holds them all, then both fall quiet.
TEST(LockstepLink, TheMatchsTailArrivesAfterTheLinkIsLostJustBeforeTheLastTick) {
  const uint32_t ticks = 120;
  for (int32_t lostMs : {30, 60, 100}) {
    for (int32_t hostDelayMs : {5, 15, 30, 40, 60, 80}) {
      SCOPED_TRACE(testing::Message() << lostMs << " ms lost, host to guest in " << hostDelayMs << " ms");
      LinkFaults faults;
      faults.minDelayMs = faults.maxDelayMs = 5;
      faults.extraDelayMs[0] = hostDelayMs - 5;
      const int32_t lastTickMs = int32_t(TickClockMs(ticks - 1));
      faults.blackouts = {{lastTickMs - lostMs, lastTickMs}};
      Sim sim(ticks, faults, 1);
      ASSERT_TRUE(sim.RunToSettled(lastTickMs + 1000)) << "ticks run " << sim.sides[0].ran.size() << " and "
                                                       << sim.sides[1].ran.size();
      ExpectWholeMatch(sim);
      // Both hold everything: once the last acks have crossed, the inputs stop.
      sim.RunUntil(sim.now + 500, [] { return false; });
      const uint32_t sent = sim.sides[0].inputPacketsSent + sim.sides[1].inputPacketsSent;
      sim.RunUntil(sim.now + 2000, [] { return false; });
      EXPECT_EQ(sim.sides[0].inputPacketsSent + sim.sides[1].inputPacketsSent, sent);
      EXPECT_EQ(sim.sides[0].droppedAtMs + sim.sides[1].droppedAtMs, -2);
    }
  }
}

// A peer that still answers but keeps the match from going on is dropped, as a silent one is: five
// seconds after its last new input while a tick waits for it, ten seconds after it owes a hash.
// The notice names it from three quarters of a second of waiting on, with the time left.
TEST(LockstepLink, APeerThatAnswersButHoldsTheMatchUpIsDropped) {
  struct Case {
    const char* what;
    int32_t freezeAtMs;   // the guest's input packets repeat themselves from then on; -1: never
    bool sendsHashes;
    int32_t dropFromMs, dropToMs;  // when the host must drop it
  };
  const Case cases[] = {
      {"repeats an old input packet", 2000, true, 2000 + kInputDropMs, 2000 + kInputDropMs + 100},
      {"sends inputs but no hash", -1, false, kHashDropMs, kHashDropMs + 200},
      {"sends inputs and hashes", -1, true, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sim sim(3000, LinkFaults(), 7);
    sim.sides[1].frozenFromMs = c.freezeAtMs;
    sim.sides[1].sendsHashes = c.sendsHashes;
    sim.RunUntil(20000, [&] { return sim.sides[0].droppedAtMs >= 0; });
    const Side& host = sim.sides[0];
    if (c.dropFromMs < 0) {
      EXPECT_EQ(host.droppedAtMs, -1);
      EXPECT_EQ(host.firstNoticeMs, -1);
      continue;
    }
    EXPECT_GE(host.droppedAtMs, c.dropFromMs);
    EXPECT_LE(host.droppedAtMs, c.dropToMs);
    EXPECT_LT(host.droppedAtMs - host.lastHeardMs[1], 100) << "the keepalives still came: not the silence";
    if (c.freezeAtMs >= 0) {
      EXPECT_GE(host.firstNoticeMs, c.freezeAtMs + kWaitNoticeMs);
      EXPECT_LE(host.firstNoticeMs, c.freezeAtMs + kWaitNoticeMs + 150);
      EXPECT_NEAR(host.firstNoticeMs + host.noticeDropInMs, host.droppedAtMs, 20) << "the notice counts down to the drop";
    }
    // The host, gone quiet, is dropped in turn, and each plays its match to the end alone.
    ASSERT_TRUE(sim.RunToSettled(sim.now + 60000));
    EXPECT_GE(sim.sides[1].droppedAtMs, 0);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(sim.sides[i].ran.size(), sim.ticks);
  }
}

// The schedule under every fault of a datagram link, seeded run by run: a run either completes
// with both sides having run every tick with the same, true inputs, or every side declares the
// drop within 5.5 s of the last datagram it got. Never a stall (6 s in which no side runs a tick,
// has more acknowledged or drops the other); and no drop where the link never went dark long
// enough to call for one.
TEST(LockstepLink, EveryRunCompletesTheSameOrEndsInADropOnBothSides) {
  int completed = 0, droppedRuns = 0;
  for (uint32_t run = 0; run < 300; ++run) {
    std::mt19937 draw(run * 7919u + 13u);
    auto upTo = [&draw](int32_t most) { return int32_t(draw() % uint32_t(most + 1)); };
    const uint32_t ticks = 1500 + uint32_t(upTo(2000));
    LinkFaults faults;
    faults.lossPercent = upTo(25);
    faults.burstPercent = upTo(3);
    faults.burstMaxMs = 600;
    faults.duplicatePercent = upTo(10);
    faults.minDelayMs = upTo(30);
    faults.maxDelayMs = faults.minDelayMs + upTo(60);
    faults.spikePercent = upTo(2);
    faults.spikeMaxMs = 1500;
    const int32_t matchMs = int32_t(TickClockMs(ticks));
    int32_t longestDarkMs = 0, darkMs = 0;
    for (int blackout = upTo(3); blackout > 0; --blackout) {
      // From 0.1 to 10 s, spread evenly over the orders of magnitude.
      const int32_t length = int32_t(100.0 * std::pow(100.0, double(draw() % 1000) / 999.0));
      const int32_t from = upTo(matchMs);
      faults.blackouts.push_back({from, from + length});
      longestDarkMs = std::max(longestDarkMs, length);
      darkMs += length;
    }
    SCOPED_TRACE(testing::Message() << "run " << run << ", " << ticks << " ticks, longest blackout " << longestDarkMs
                                    << " ms");
    Sim sim(ticks, faults, run);
    // A lossy, late link slows the match down (a tick waits rather than guesses), never for long.
    const bool settled = sim.RunUntil(4 * matchMs + darkMs + 30000, [&sim] {
      return sim.AllSettled() || sim.longestStallMs > 6000;
    });
    ASSERT_TRUE(settled && sim.longestStallMs <= 6000)
        << "stalled for " << sim.longestStallMs << " ms: ticks run " << sim.sides[0].ran.size() << " and "
        << sim.sides[1].ran.size() << Describe(sim);
    const bool anyDrop = sim.sides[0].droppedAtMs >= 0 || sim.sides[1].droppedAtMs >= 0;
    if (!anyDrop) {
      ExpectWholeMatch(sim);
      ++completed;
    } else {
      for (int i = 0; i < 2; ++i) {
        const Side& side = sim.sides[i];
        ASSERT_GE(side.droppedAtMs, 0) << "side " << i << " never declared the drop";
        EXPECT_LE(side.droppedAtMs - side.lastHeardMs[1 - i], 5500) << "side " << i;
        EXPECT_EQ(side.ran.size(), ticks) << "side " << i << " plays on alone to its end";
        EXPECT_FALSE(side.desync);
        ExpectTrueInputs(sim, i);
      }
      EXPECT_GT(longestDarkMs, 3000) << "dropped though the link was never dark for long";
      ++droppedRuns;
    }
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
  // The faults reach both endings.
  EXPECT_GT(completed, 30);
  EXPECT_GT(droppedRuns, 30);
}

// Over a 150 ms round trip the acks lag some nine ticks behind the inputs: a packet carries the
// inputs not sent before and a few again, not all that are unacknowledged; what a loss longer than
// those few leaves out goes again once the acks stand still, and the match plays on the same.
TEST(LockstepLink, OnALongLinkAPacketCarriesTheNewInputsAndAFewAgain) {
  struct Case {
    const char* what;
    int lossPercent, burstPercent;
  };
  // Every unacknowledged input in every packet comes to some 6.5 a packet on this link.
  constexpr double kMostPerPacket = 4.5;
  const Case cases[] = {
      {"2 % loss", 2, 0},
      {"bursts of loss up to 400 ms", 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkFaults faults;
    faults.minDelayMs = 70;
    faults.maxDelayMs = 80;
    faults.lossPercent = c.lossPercent;
    faults.burstPercent = c.burstPercent;
    faults.burstMaxMs = 400;
    Sim sim(1200, faults, 3);
    ASSERT_TRUE(sim.RunToSettled(120000)) << Describe(sim);
    ExpectWholeMatch(sim);
    for (int i = 0; i < 2; ++i) {
      const Side& side = sim.sides[i];
      EXPECT_LE(double(side.inputsSent) / side.inputPacketsSent, kMostPerPacket) << "side " << i;
    }
  }
}

// Three or four players in a star play the same ticks with the same, true inputs, on a clean link
// and on a lossy, late one where the host passes every input on.
TEST(LockstepStar, EveryPlayerRunsTheSameMatch) {
  struct Case {
    int players;
    int lossPercent, duplicatePercent;
    int32_t maxDelayMs;
  } cases[] = {{3, 0, 0, 10}, {4, 0, 0, 10}, {3, 15, 5, 60}, {4, 15, 5, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.players << " players, " << c.lossPercent << "% lost");
    LinkFaults faults;
    faults.lossPercent = c.lossPercent;
    faults.duplicatePercent = c.duplicatePercent;
    faults.maxDelayMs = c.maxDelayMs;
    Sim sim(600, faults, 5, c.players);
    ASSERT_TRUE(sim.RunToSettled(60000)) << Describe(sim);
    ExpectWholeMatch(sim);
    for (int i = 1; i < c.players; ++i) EXPECT_EQ(sim.sides[i].runHash, sim.sides[0].runHash) << "side " << i;
  }
}

// A guest gone mid-match (its process ended) holds the others up for the input deadline; then the
// host lets it go and names the tick its inputs end at, and the others finish the match with one
// hash, the gone one playing on with empty input on every side alike. The other guests wait with
// the gone one named, and let nobody go themselves.
TEST(LockstepStar, AGuestGoneMidMatchLeavesTheOthersPlayingOnAlike) {
  for (int players : {3, 4}) {
    SCOPED_TRACE(testing::Message() << players << " players");
    Sim sim(900, LinkFaults(), 3, players);
    const int gone = 2;
    sim.sides[gone].goneFromMs = 4000;
    const auto othersSettled = [&sim, gone] {
      for (int i = 0; i < sim.count; ++i) {
        if (i != gone && !sim.Settled(i)) return false;
      }
      return true;
    };
    ASSERT_TRUE(sim.RunUntil(60000, othersSettled)) << Describe(sim);
    const Lockstep& host = sim.sides[0].lockstep;
    ASSERT_TRUE(host.dropped[gone]);
    EXPECT_GE(sim.sides[0].droppedAtMs, 4000 + kInputDropMs - 100);
    for (int i = 0; i < players; ++i) {
      if (i == gone) continue;
      SCOPED_TRACE(testing::Message() << "side " << i);
      const Side& side = sim.sides[i];
      EXPECT_EQ(side.ran.size(), sim.ticks);
      EXPECT_EQ(side.runHash, sim.sides[0].runHash);
      EXPECT_FALSE(side.desync);
      EXPECT_TRUE(side.lockstep.dropped[gone]);
      EXPECT_EQ(side.lockstep.inputEnd[gone], host.inputEnd[gone]);
      ExpectTrueInputs(sim, i);
      if (i == 0) continue;
      EXPECT_EQ(side.droppedAtMs, -1) << "a guest leaves the gone one to the host";
      EXPECT_EQ(side.noticeFor, gone);
    }
  }
}

// The host gone mid-match ends the session for every guest: each lets it go at the deadline and
// plays its match to the end alone.
TEST(LockstepStar, TheHostGoneLeavesEachGuestPlayingOnAlone) {
  Sim sim(900, LinkFaults(), 4, 4);
  sim.sides[0].goneFromMs = 4000;
  ASSERT_TRUE(sim.RunUntil(60000, [&sim] { return sim.Settled(1) && sim.Settled(2) && sim.Settled(3); }))
      << Describe(sim);
  for (int i = 1; i < 4; ++i) {
    SCOPED_TRACE(testing::Message() << "side " << i);
    const Side& side = sim.sides[i];
    EXPECT_GE(side.droppedAtMs, 4000 + kInputDropMs - 100);
    EXPECT_LE(side.droppedAtMs, 4000 + int32_t(kPeerTimeoutMs) + 100);
    EXPECT_EQ(side.ran.size(), sim.ticks);
    EXPECT_FALSE(side.desync);
    ExpectTrueInputs(sim, i);
  }
}

}  // namespace
