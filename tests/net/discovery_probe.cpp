// Either side of discovery alone, for scripts that put the two in different network namespaces:
//   discovery_probe respond PORT SECONDS      answers queries on PORT for SECONDS
//   discovery_probe listen PORT SECONDS       asks on PORT until a game is listed or SECONDS pass;
//                                             prints "found ADDRESS GAME-PORT HOST ARENA PING-ms"
// Exits 0 when it listed a game (listen) or ran its time (respond), 1 otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "net/discovery.h"

namespace {

using Clock = std::chrono::steady_clock;

uint32_t Since(Clock::time_point start) {
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "respond") != 0 && std::strcmp(argv[1], "listen") != 0)) {
    std::fprintf(stderr, "usage: discovery_probe respond|listen PORT SECONDS\n");
    return 2;
  }
  const uint16_t port = uint16_t(std::atoi(argv[2]));
  const uint32_t untilMs = uint32_t(std::atof(argv[3]) * 1000);
  const Clock::time_point start = Clock::now();
  if (std::strcmp(argv[1], "respond") == 0) {
    DiscoveryResponder responder;
    if (!responder.Open(port)) return 1;
    GameAnnouncement game;
    game.gamePort = 29517;
    game.players = 1;
    game.maxPlayers = 4;
    game.hostName = "Probe";
    game.arenaName = "Sample";
    while (Since(start) < untilMs) {
      responder.Service(Since(start), game);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf("answered %u, dropped %u, limited %u\n", responder.answered, responder.dropped, responder.limited);
    return 0;
  }
  DiscoveryListener listener;
  listener.port = port;
  if (!listener.Open()) return 1;
  while (Since(start) < untilMs) {
    listener.Service(Since(start));
    if (!listener.games.empty()) {
      const FoundGame& found = listener.games[0];
      std::printf("found %s %u %s %s %u-ms\n", found.address.c_str(), unsigned(found.game.gamePort),
                  found.game.hostName.c_str(), found.game.arenaName.c_str(), found.pingMs);
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::printf("found nothing in %s s\n", argv[3]);
  return 1;
}
