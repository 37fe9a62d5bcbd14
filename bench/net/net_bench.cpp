// The network's figures on loopback, both peers in this process as two sessions with their
// lockstep schedules, as the game runs them (inputs that change every tick, hashes every 30 ticks):
// bytes a second each way, and how long after a peer takes an input the other peer runs the tick
// it is for.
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
};

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Step(Peer& peer, int index, double nowMs) {
  std::vector<SessionEvent> events;
  peer.session.Service(peer.lockstep.nextTick, &events);
  for (const SessionEvent& event : events) {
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
  while (Since(matchStart) < seconds * 1000) {
    for (int i = 0; i < 2; ++i) Step(peers[i], i, Since(matchStart));
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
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
  return 0;
}
