// The network's figures on loopback, both peers in this process as two sessions with their
// lockstep schedules, as the game runs them (inputs that change every tick, hashes every 30 ticks):
// bytes a second each way, and how long after a peer takes an input the other peer runs the tick
// it is for. Then the link goes dark both ways (every datagram that arrives is thrown away): for
// 2 s, after which each peer runs its next tick so many ms after the link is back; and for 8 s, in
// which each peer drops the other so many ms after the link went dark.
//   net_bench [SECONDS]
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
  double droppedMs = -1;        // when this peer dropped the other, as the game does; -1: not yet
};

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Step(Peer& peer, int index, double nowMs) {
  std::vector<SessionEvent> events;
  peer.session.Service(peer.lockstep.nextTick, &events);
  for (const SessionEvent& event : events) {
    if (event.kind == SessionEventKind::Dropped && peer.droppedMs < 0) peer.droppedMs = nowMs;
    if (event.kind != SessionEventKind::Packet) continue;
    if (event.packet.kind == PacketKind::Input) peer.lockstep.Receive(1 - index, event.packet.input, int32_t(nowMs));
    if (event.packet.kind == PacketKind::Hash) peer.lockstep.ReceiveHash(1 - index, event.packet.hash);
  }
  Lockstep& step = peer.lockstep;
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
      hash.hash.tick = tick;
      hash.hash.hash = tick;
      peer.session.Send(hash);
    }
  }
  if (step.SendDue(int32_t(nowMs))) {
    Packet input;
    input.kind = PacketKind::Input;
    input.input = step.Outgoing();
    peer.session.Send(input);
    step.MarkSent(int32_t(nowMs));
  }
  if (peer.droppedMs < 0 && step.Overdue(int32_t(nowMs)) >= 0) {
    peer.session.DropPeer();
    peer.droppedMs = nowMs;
  }
}

// Both peers step every half millisecond until `untilMs` of the match clock, or `done`.
template <typename Done>
void StepUntil(Peer peers[2], Clock::time_point matchStart, double untilMs, Done done) {
  while (Since(matchStart) < untilMs && !done()) {
    for (int i = 0; i < 2; ++i) Step(peers[i], i, Since(matchStart));
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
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

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  Peer peers[2];
  if (!peers[0].session.Host(0, Hello("Host")) ||
      !peers[1].session.Join("127.0.0.1", peers[0].session.port, Hello("Guest"))) {
    return 1;
  }
  const Clock::time_point start = Clock::now();
  while (!(peers[0].session.Connected() && peers[1].session.Connected())) {
    std::vector<SessionEvent> events;
    for (Peer& peer : peers) peer.session.Service(0, &events);
    if (Since(start) > 5000) {
      std::fprintf(stderr, "net_bench: the sessions did not connect\n");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const uint32_t sent[2] = {peers[0].session.host->totalSentData, peers[1].session.host->totalSentData};
  const Clock::time_point matchStart = Clock::now();
  for (int i = 0; i < 2; ++i) peers[i].lockstep.Start(1, 2, i, 0);
  StepUntil(peers, matchStart, seconds * 1000, [] { return false; });
  const double elapsed = Since(matchStart) / 1000;
  const double tickMs = 1000.0 / kTicksPerSecond;
  for (int i = 0; i < 2; ++i) {
    const double bytes = (peers[i].session.host->totalSentData - sent[i]) / elapsed;
    double mean = 0, worst = 0;
    Latency(peers[i], peers[1 - i], &mean, &worst);
    std::printf("%s to %s: %.0f bytes a second; input to the other's tick: mean %.1f ms (%.2f ticks), worst %.1f ms (%.2f ticks)\n",
                i == 0 ? "host" : "guest", i == 0 ? "guest" : "host", bytes, mean, mean / tickMs, worst, worst / tickMs);
  }
  std::printf("round trip: %u ms; ticks run: %u and %u in %.1f s\n", peers[1].session.peer->roundTripTime,
              peers[0].lockstep.nextTick, peers[1].lockstep.nextTick, elapsed);

  for (Peer& peer : peers) peer.session.host->intercept = DropWhenDark;
  linkDark = true;
  const double shortEndMs = Since(matchStart) + kShortBlackoutMs;
  StepUntil(peers, matchStart, shortEndMs, [] { return false; });
  linkDark = false;
  StepUntil(peers, matchStart, shortEndMs + 1000, [] { return false; });
  std::printf("blackout of %.0f ms: first tick after the link is back: host %.0f ms, guest %.0f ms; dropped: %s\n",
              kShortBlackoutMs, FirstTickAfter(peers[0], shortEndMs), FirstTickAfter(peers[1], shortEndMs),
              peers[0].droppedMs >= 0 || peers[1].droppedMs >= 0 ? "yes" : "no");

  linkDark = true;
  const double longStartMs = Since(matchStart);
  StepUntil(peers, matchStart, longStartMs + kLongBlackoutMs,
            [&peers] { return peers[0].droppedMs >= 0 && peers[1].droppedMs >= 0; });
  auto after = [longStartMs](const Peer& peer) { return peer.droppedMs < 0 ? -1 : peer.droppedMs - longStartMs; };
  std::printf("blackout of %.0f ms: the other dropped after the link went dark: host %.0f ms, guest %.0f ms\n",
              kLongBlackoutMs, after(peers[0]), after(peers[1]));
  return 0;
}
