// The network's figures on loopback, every peer in this process as a session with its lockstep
// schedule, as the game runs them (inputs that change every tick, hashes every 30 ticks). First four
// players in a star: each guest link's bytes a second and the host's, and the time from any
// player's input to another's tick. Then two players: bytes a second each way, and how long after a peer takes an input the other peer runs the tick
// it is for. Then the link goes dark both ways (every datagram that arrives is thrown away): for
// 2 s, after which each peer runs its next tick so many ms after the link is back; and for 8 s, in
// which each peer drops the other so many ms after the link went dark.
//   net_bench [SECONDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "net/lockstep.h"
#include "net/session.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kShortBlackoutMs = 2000;
constexpr double kLongBlackoutMs = 8000;

bool linkDark = false;  // every datagram that arrives at either peer is thrown away

int DropWhenDark(ENetHost*, ENetEvent*) { return linkDark ? 1 : 0; }

HelloPacket Hello(const char* name) {
  HelloPacket hello;
  hello.programVersion = "bench";
  hello.levelFile = "sample.level";
  hello.name = name;
  return hello;
}

struct Peer {
  Session session;
  Lockstep lockstep;
  std::vector<double> takenMs;  // by tick: when this peer took its input for the tick
  std::vector<double> ranMs;    // by tick: when this peer ran the tick
  double droppedMs = -1;        // when this peer dropped another, as the game does; -1: not yet
};

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One idle step of peer `index` of a star of `count`: what arrived, the ticks due, the inputs due
// on each link, the deadlines. The host passes each guest's hash on, as the network game does.
void Step(Peer peers[], int count, int index, double nowMs) {
  Peer& peer = peers[index];
  std::vector<SessionEvent> events;
  peer.session.Service(peer.lockstep.nextTick, &events);
  Lockstep& step = peer.lockstep;
  for (const SessionEvent& event : events) {
    if (event.kind == SessionEventKind::Dropped && peer.droppedMs < 0) peer.droppedMs = nowMs;
    if (event.kind != SessionEventKind::Packet) continue;
    if (event.packet.kind == PacketKind::Input) step.Receive(event.player, event.packet.input, int32_t(nowMs));
    if (event.packet.kind != PacketKind::Hash) continue;
    step.ReceiveHash(event.player, event.packet.hash);
    for (int to = 1; index == 0 && to < count; ++to) {
      if (to != event.player) peer.session.SendTo(to, event.packet);
    }
  }
  for (TickAction action = step.NextAction(int32_t(nowMs)); action == TickAction::TakeLocalInput || action == TickAction::Run;
       action = step.NextAction(int32_t(nowMs))) {
    if (action == TickAction::TakeLocalInput) {
      PlayerInput input;
      input.held = uint8_t(step.inputs[index].size() % 16);
      input.yaw = float(step.inputs[index].size() % 300) / 100.0f;
      peer.takenMs.resize(step.inputs[index].size() + 1, -1);
      peer.takenMs[step.inputs[index].size()] = nowMs;
      step.AddLocalInput(input);
      continue;
    }
    PlayerInput inputs[kMaxPlayers];
    const uint32_t tick = step.TakeTick(inputs);
    peer.ranMs.resize(tick + 1, -1);
    peer.ranMs[tick] = nowMs;
    if (Lockstep::HashTick(tick)) {
      Packet hash;
      hash.kind = PacketKind::Hash;
      hash.hash.match = step.match;
      hash.hash.player = uint8_t(index);
      hash.hash.tick = tick;
      hash.hash.hash = tick;
      peer.session.Send(hash);
    }
  }
  for (int to = 0; to < count; ++to) {
    if (!step.SendDue(to, int32_t(nowMs))) continue;
    Packet input;
    input.kind = PacketKind::Input;
    input.input = step.Outgoing(to, int32_t(nowMs));
    peer.session.SendTo(to, input);
    step.MarkSent(to, int32_t(nowMs));
  }
  const int overdue = step.Overdue(int32_t(nowMs));
  if (peer.droppedMs < 0 && overdue >= 0) {
    peer.session.DropPeer(overdue);
    peer.droppedMs = nowMs;
  }
}

// Every peer steps every half millisecond until `untilMs` of the match clock, or `done`.
template <typename Done>
void StepUntil(Peer peers[], int count, Clock::time_point matchStart, double untilMs, Done done) {
  while (Since(matchStart) < untilMs && !done()) {
    for (int i = 0; i < count; ++i) Step(peers, count, i, Since(matchStart));
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

// Peer 0 hosts on a free port, the others join it; false after a line when they do not connect.
bool Connect(Peer peers[], int count) {
  const char* names[kMaxPlayers] = {"Host", "Guest1", "Guest2", "Guest3"};
  for (int i = 0; i < count; ++i) peers[i].session.local = Hello(names[i]);
  // The welcome names the host's arena; a welcome without one is no welcome.
  peers[0].session.arena = ArenaName{"sample.level", 1};
  if (!peers[0].session.Host(0)) return false;
  for (int i = 1; i < count; ++i) {
    if (!peers[i].session.Join("127.0.0.1", peers[0].session.port)) return false;
  }
  const Clock::time_point start = Clock::now();
  auto joined = [&] {
    for (int i = 1; i < count; ++i) {
      if (!peers[i].session.Connected()) return false;
    }
    return peers[0].session.GuestCount() == count - 1;
  };
  while (!joined()) {
    std::vector<SessionEvent> events;
    for (int i = 0; i < count; ++i) peers[i].session.Service(0, &events);
    if (Since(start) > 5000) {
      std::fprintf(stderr, "net_bench: the sessions did not connect\n");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The first tick `peer` ran at or after `fromMs`, as ms after it; -1 when none.
double FirstTickAfter(const Peer& peer, double fromMs) {
  for (double ranMs : peer.ranMs) {
    if (ranMs >= fromMs) return ranMs - fromMs;
  }
  return -1;
}

// The mean and the largest time from one peer's taking an input to the other's running its tick.
void Latency(const Peer& from, const Peer& to, double* mean, double* worst) {
  double sum = 0;
  int count = 0;
  *worst = 0;
  for (size_t tick = kInputDelayTicks; tick < from.takenMs.size() && tick < to.ranMs.size(); ++tick) {
    if (from.takenMs[tick] < 0 || to.ranMs[tick] < 0) continue;
    const double ms = to.ranMs[tick] - from.takenMs[tick];
    sum += ms;
    ++count;
    if (ms > *worst) *worst = ms;
  }
  *mean = count > 0 ? sum / count : 0;
}

// Four players in a star for `seconds`: each guest's link both ways and the host's traffic in all,
// and the worst mean time from any player's input to another's running its tick.
bool FourPlayers(double seconds) {
  constexpr int kCount = 4;
  Peer peers[kCount];
  if (!Connect(peers, kCount)) return false;
  uint32_t sent[kCount], received[kCount];
  for (int i = 0; i < kCount; ++i) {
    sent[i] = peers[i].session.host->totalSentData;
    received[i] = peers[i].session.host->totalReceivedData;
  }
  const Clock::time_point matchStart = Clock::now();
  for (int i = 0; i < kCount; ++i) peers[i].lockstep.Start(1, kCount, i, 0);
  StepUntil(peers, kCount, matchStart, seconds * 1000, [] { return false; });
  const double elapsed = Since(matchStart) / 1000;
  const double tickMs = 1000.0 / kTicksPerSecond;
  double worstLink = 0, worstLatency = 0;
  for (int i = 1; i < kCount; ++i) {
    const double up = (peers[i].session.host->totalSentData - sent[i]) / elapsed;
    const double down = (peers[i].session.host->totalReceivedData - received[i]) / elapsed;
    worstLink = std::max(worstLink, std::max(up, down));
    std::printf("4 players: guest %d link: %.0f bytes a second to the host, %.0f from it\n", i, up, down);
  }
  for (int from = 0; from < kCount; ++from) {
    for (int to = 0; to < kCount; ++to) {
      if (from == to) continue;
      double mean = 0, worst = 0;
      Latency(peers[from], peers[to], &mean, &worst);
      worstLatency = std::max(worstLatency, mean);
    }
  }
  std::printf("4 players: busiest guest link: %.0f bytes a second\n", worstLink);
  std::printf("4 players: at the host: %.0f bytes a second sent, %.0f received\n",
              (peers[0].session.host->totalSentData - sent[0]) / elapsed,
              (peers[0].session.host->totalReceivedData - received[0]) / elapsed);
  std::printf("4 players: input to another's tick: worst mean %.1f ms (%.2f ticks); ticks run: %u %u %u %u in %.1f s\n",
              worstLatency, worstLatency / tickMs, peers[0].lockstep.nextTick, peers[1].lockstep.nextTick,
              peers[2].lockstep.nextTick, peers[3].lockstep.nextTick, elapsed);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  if (!FourPlayers(seconds)) return 1;
  Peer peers[2];
  if (!Connect(peers, 2)) return 1;
  const uint32_t sent[2] = {peers[0].session.host->totalSentData, peers[1].session.host->totalSentData};
  const Clock::time_point matchStart = Clock::now();
  for (int i = 0; i < 2; ++i) peers[i].lockstep.Start(1, 2, i, 0);
  StepUntil(peers, 2, matchStart, seconds * 1000, [] { return false; });
  const double elapsed = Since(matchStart) / 1000;
  const double tickMs = 1000.0 / kTicksPerSecond;
  for (int i = 0; i < 2; ++i) {
    const double bytes = (peers[i].session.host->totalSentData - sent[i]) / elapsed;
    double mean = 0, worst = 0;
    Latency(peers[i], peers[1 - i], &mean, &worst);
    std::printf("%s to %s: %.0f bytes a second; input to the other's tick: mean %.1f ms (%.2f ticks), worst %.1f ms (%.2f ticks)\n",
                i == 0 ? "host" : "guest", i == 0 ? "guest" : "host", bytes, mean, mean / tickMs, worst, worst / tickMs);
  }
  std::printf("round trip: %u ms; ticks run: %u and %u in %.1f s\n", peers[1].session.peers[0]->roundTripTime,
              peers[0].lockstep.nextTick, peers[1].lockstep.nextTick, elapsed);

  for (Peer& peer : peers) peer.session.host->intercept = DropWhenDark;
  linkDark = true;
  const double shortEndMs = Since(matchStart) + kShortBlackoutMs;
  StepUntil(peers, 2, matchStart, shortEndMs, [] { return false; });
  linkDark = false;
  StepUntil(peers, 2, matchStart, shortEndMs + 1000, [] { return false; });
  std::printf("blackout of %.0f ms: first tick after the link is back: host %.0f ms, guest %.0f ms; dropped: %s\n",
              kShortBlackoutMs, FirstTickAfter(peers[0], shortEndMs), FirstTickAfter(peers[1], shortEndMs),
              peers[0].droppedMs >= 0 || peers[1].droppedMs >= 0 ? "yes" : "no");

  linkDark = true;
  const double longStartMs = Since(matchStart);
  StepUntil(peers, 2, matchStart, longStartMs + kLongBlackoutMs,
            [&peers] { return peers[0].droppedMs >= 0 && peers[1].droppedMs >= 0; });
  auto after = [longStartMs](const Peer& peer) { return peer.droppedMs < 0 ? -1 : peer.droppedMs - longStartMs; };
  std::printf("blackout of %.0f ms: the other dropped after the link went dark: host %.0f ms, guest %.0f ms\n",
              kLongBlackoutMs, after(peers[0]), after(peers[1]));
  return 0;
}
