// How long after a host starts answering on the discovery port a player's menu, already looking,
// lists it. The menu asks once every kDiscoveryIntervalMs, so the wait depends on where in that
// cycle the host starts: each run starts the responder at another phase of it (spread evenly over
// the interval) and the figure is the worst run, beside the mean. Both sides are in this process
// on loopback, on a port of the bench's own, serviced every millisecond as the game's frames
// would at their fastest.
//   discovery_bench [RUNS]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "net/discovery.h"

namespace {

using Clock = std::chrono::steady_clock;

uint32_t Since(Clock::time_point start) {
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

GameAnnouncement Announced() {
  GameAnnouncement game;
  game.gamePort = 29517;
  game.players = 1;
  game.maxPlayers = 4;
  game.hostName = "Bench";
  game.arenaName = "Sample";
  return game;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
  const uint16_t port = uint16_t(50000 + getpid() % 10000);
  const Clock::time_point start = Clock::now();
  uint32_t worst = 0, sum = 0;
  for (int run = 0; run < runs; ++run) {
    DiscoveryListener listener;
    listener.port = port;
    if (!listener.Open()) return 1;
    // The listener asks at once; the host starts this far after that query, so the first run is
    // the worst case: just too late for it.
    listener.Service(Since(start));
    const uint32_t phaseMs = kDiscoveryIntervalMs * uint32_t(run) / uint32_t(runs);
    const uint32_t openAt = Since(start) + phaseMs;
    while (Since(start) < openAt) {
      listener.Service(Since(start));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    DiscoveryResponder responder;
    if (!responder.Open(port)) return 1;
    const uint32_t openedMs = Since(start);
    while (listener.games.empty() && Since(start) - openedMs < 5000) {
      responder.Service(Since(start), Announced());
      listener.Service(Since(start));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const uint32_t listedMs = listener.games.empty() ? 5000 : Since(start) - openedMs;
    std::printf("host started %u ms after the menu's query: listed after %u ms\n", phaseMs, listedMs);
    worst = std::max(worst, listedMs);
    sum += listedMs;
  }
  std::printf("discovery: host start to its line in a list: worst %u ms, mean %u ms over %d runs\n", worst,
              sum / uint32_t(runs), runs);
  return 0;
}
