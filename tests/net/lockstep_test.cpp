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
      if (peer.SendDue(nowMs)) {
        peer.MarkSent(nowMs);
        if (deliver(packetsSent++, i)) peers[1 - i].Receive(i, peer.Outgoing(), nowMs);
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
  InputPacket out = peer.Outgoing();
  EXPECT_EQ(out.firstTick, 0u);
  EXPECT_EQ(out.inputs.size(), kMaxInputRun);
  InputPacket ack;
  ack.match = 1;
  ack.ack = kInputDelayTicks + kMaxInputRun + 10;  // everything
  ack.firstTick = kInputDelayTicks;
  ack.inputs.resize(1);
  peer.Receive(0, ack, 0);
  out = peer.Outgoing();
  EXPECT_EQ(out.inputs.size(), 1u) << "all acknowledged: the newest goes again, to carry the ack";
  EXPECT_EQ(out.ack, kInputDelayTicks + 1) << "held in order: the three empty ones and tick 0's";
  ack.ack = 1000;  // more than was ever sent counts for no more than was sent
  peer.Receive(0, ack, 0);
  EXPECT_EQ(peer.acked, kInputDelayTicks + kMaxInputRun + 10);
}

TEST(Lockstep, InputsThatDoNotContinueTheHeldOnesAreIgnored) {
  Lockstep peer;
  peer.Start(1, 2, 0, 0);
  InputPacket packet;
  packet.match = 1;
  packet.firstTick = kInputDelayTicks + 1;  // a gap at tick 3
  packet.inputs = {InputNumber(1)};
  peer.Receive(1, packet, 0);
  EXPECT_EQ(peer.inputs[1].size(), kInputDelayTicks);
  packet.firstTick = 0;  // overlaps the held ones: only the new part is taken, the old unchanged
  packet.inputs = {InputNumber(9), InputNumber(9), InputNumber(9), InputNumber(3), InputNumber(4)};
  peer.Receive(1, packet, 0);
  ASSERT_EQ(peer.inputs[1].size(), kInputDelayTicks + 2);
  EXPECT_TRUE(SameInput(peer.inputs[1][0], PlayerInput()));
  EXPECT_TRUE(SameInput(peer.inputs[1][4], InputNumber(4)));
  peer.Receive(0, packet, 0);  // from itself, or a player out of range: nothing
  peer.Receive(5, packet, 0);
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

// ---- Two peers over a simulated datagram link, each running frames at its own uneven pace as the
// game does: take what arrived, run what is due, send, look at the deadlines. Each also sends a
// keepalive every half second and lets go of a peer silent for kPeerTimeoutMs, as the session does,
// so the lockstep's deadlines are seen beside the silence they must match.

// What the link does to datagrams, drawn from the run's own seeded generator.
struct LinkFaults {
  int lossPercent = 0;
  int burstPercent = 0;          // chance per datagram that a burst of loss begins on its way
  int32_t burstMaxMs = 0;        // a burst loses everything on that way for 30..this many ms
  int duplicatePercent = 0;
  int32_t minDelayMs = 10;
  int32_t maxDelayMs = 10;       // delays spread over min..max: datagrams overtake each other
  int32_t extraDelayMs[2] = {};  // added to every datagram from side 0, side 1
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
  enum Kind { Input, Hash, Keepalive } kind = Keepalive;
  int to = 0;
  InputPacket input;
  HashPacket hash;
};

struct Side {
  Lockstep lockstep;
  int32_t nextFrameMs = 0;
  int32_t nextKeepaliveMs = 0;
  int32_t lastHeardMs = 0;     // the last datagram of any kind that arrived
  int32_t droppedAtMs = -1;    // when this side declared the other dropped; -1: never
  std::vector<Message> inbox;
  std::vector<std::array<PlayerInput, 2>> ran;
  uint64_t runHash = 0;        // of every input run, the match hash's stand-in
  bool desync = false;
  uint32_t inputPacketsSent = 0;
  int32_t frozenFromMs = -1;   // from then on its input packets repeat the last one before
  InputPacket frozen;
  bool sendsHashes = true;
  int32_t firstNoticeMs = -1;  // the first frame the wait notice showed, and the drop then due in
  int32_t noticeDropInMs = -1;
};

class Sim {
 public:
  Side sides[2];
  LinkFaults faults;
  uint32_t ticks = 0;
  int32_t now = 0;
  int32_t lastProgressMs = 0;    // when a side last ran a tick, had more acknowledged or dropped the other
  int32_t longestStallMs = 0;    // the longest time without progress

  Sim(uint32_t matchTicks, const LinkFaults& linkFaults, uint32_t seed) : faults(linkFaults), ticks(matchTicks) {
    random.seed(seed);
    // The guest begins when the host's start reaches it.
    const int32_t guestStart = faults.minDelayMs + faults.extraDelayMs[0];
    for (int i = 0; i < 2; ++i) {
      const int32_t startMs = i == 0 ? 0 : guestStart;
      sides[i].lockstep.Start(1, 2, i, startMs);
      sides[i].nextFrameMs = sides[i].nextKeepaliveMs = sides[i].lastHeardMs = startMs;
    }
  }

  bool Settled(int i) const {
    const Lockstep& step = sides[i].lockstep;
    return step.ended && (sides[i].droppedAtMs >= 0 || step.acked >= step.nextTick);
  }

  // Runs until `done` or the clock reaches `limitMs`; true when done.
  template <typename Done>
  bool RunUntil(int32_t limitMs, Done done) {
    for (; now < limitMs; now = NextEventMs()) {
      while (!inFlight.empty() && inFlight.begin()->first <= now) {
        sides[inFlight.begin()->second.to].inbox.push_back(std::move(inFlight.begin()->second));
        inFlight.erase(inFlight.begin());
      }
      for (int i = 0; i < 2; ++i) {
        if (now >= sides[i].nextFrameMs) Frame(i);
      }
      longestStallMs = std::max(longestStallMs, now - lastProgressMs);
      if (done()) return true;
    }
    return false;
  }
  bool RunToSettled(int32_t limitMs) {
    return RunUntil(limitMs, [this] { return Settled(0) && Settled(1); });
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
  int32_t burstUntilMs[2] = {};

  // Nothing happens between a side's frames and the datagrams' arrivals.
  int32_t NextEventMs() const {
    int32_t next = std::min(sides[0].nextFrameMs, sides[1].nextFrameMs);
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

  void RunTick(int i) {
    Side& side = sides[i];
    Lockstep& step = side.lockstep;
    PlayerInput inputs[kMaxPlayers];
    const uint32_t tick = step.TakeTick(inputs);
    side.ran.push_back({inputs[0], inputs[1]});
    for (const PlayerInput& input : {inputs[0], inputs[1]}) {
      side.runHash = side.runHash * 1099511628211u + input.held * 31u + uint64_t(input.yaw * 1000.0f);
    }
    if (Lockstep::HashTick(tick)) {
      step.AddHash(i, tick, side.runHash);
      Message hash;
      hash.kind = Message::Hash;
      hash.to = 1 - i;
      hash.hash.match = step.match;
      hash.hash.tick = tick;
      hash.hash.hash = side.runHash;
      if (side.sendsHashes && side.droppedAtMs < 0) SendReliable(i, hash);
    }
    if (step.nextTick == ticks) step.End(now);
  }

  void Frame(int i) {
    Side& side = sides[i];
    Lockstep& step = side.lockstep;
    const int other = 1 - i;
    const uint32_t progressBefore = step.nextTick + step.acked;
    for (const Message& message : side.inbox) {
      if (side.droppedAtMs >= 0) break;  // let go of: nothing from it counts
      side.lastHeardMs = now;
      if (message.kind == Message::Input) step.Receive(other, message.input, now);
      if (message.kind == Message::Hash) step.ReceiveHash(other, message.hash);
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
    if (side.firstNoticeMs < 0 && step.WaitingFor(now) == other) {
      side.firstNoticeMs = now;
      side.noticeDropInMs = step.DropInMs(other, now);
    }
    if (side.droppedAtMs < 0) {
      Message message;
      message.to = other;
      if (step.SendDue(now)) {
        message.kind = Message::Input;
        message.input = step.Outgoing();
        step.MarkSent(now);
        if (side.frozenFromMs >= 0 && now < side.frozenFromMs) side.frozen = message.input;
        if (side.frozenFromMs >= 0 && now >= side.frozenFromMs) message.input = side.frozen;
        ++side.inputPacketsSent;
        SendDatagram(i, message);
      }
      if (now >= side.nextKeepaliveMs) {
        message.kind = Message::Keepalive;
        SendDatagram(i, message);
        side.nextKeepaliveMs = now + 500;
      }
      if (step.Overdue(now) >= 0 || now - side.lastHeardMs >= int32_t(kPeerTimeoutMs)) {
        step.DropPlayer(other);
        side.droppedAtMs = now;
        lastProgressMs = now;
      }
    }
    if (step.nextTick + step.acked != progressBefore) lastProgressMs = now;
    Desync desync;
    if (step.FindDesync(&desync)) side.desync = true;
    side.nextFrameMs = now + 1 + Draw(16);
  }
};

// Every input a side ran is the one its player took for that tick, or, once it dropped the other,
// empty in the other's place.
void ExpectTrueInputs(const Sim& sim, int i) {
  const Side& side = sim.sides[i];
  for (uint32_t tick = 0; tick < side.ran.size(); ++tick) {
    for (int player = 0; player < 2; ++player) {
      const PlayerInput& input = side.ran[tick][player];
      if (SameInput(input, TrueInput(player, tick))) continue;
      const bool emptyOfDropped = player != i && side.droppedAtMs >= 0 && SameInput(input, PlayerInput());
      ASSERT_TRUE(emptyOfDropped) << "side " << i << " tick " << tick << " player " << player;
    }
  }
}

std::string Describe(const Sim& sim) {
  std::string text;
  for (int i = 0; i < 2; ++i) {
    const Side& side = sim.sides[i];
    const Lockstep& step = side.lockstep;
    text += "\nside " + std::to_string(i) + ": next tick " + std::to_string(step.nextTick) + ", inputs held " +
            std::to_string(step.inputs[0].size()) + " and " + std::to_string(step.inputs[1].size()) + ", acked " +
            std::to_string(step.acked) + (step.ended ? ", ended" : "") + ", waiting since " +
            std::to_string(step.waitingSinceMs) + ", last heard " + std::to_string(side.lastHeardMs) + ", dropped at " +
            std::to_string(side.droppedAtMs);
  }
  return text + ", now " + std::to_string(sim.now);
}

void ExpectWholeMatch(const Sim& sim) {
  for (int i = 0; i < 2; ++i) {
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
    EXPECT_LT(host.droppedAtMs - host.lastHeardMs, 100) << "the keepalives still came: not the silence";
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
      return (sim.Settled(0) && sim.Settled(1)) || sim.longestStallMs > 6000;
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
        EXPECT_LE(side.droppedAtMs - side.lastHeardMs, 5500) << "side " << i;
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

}  // namespace
