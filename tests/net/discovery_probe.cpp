// Either side of discovery alone, for scripts that put the two in different network namespaces:
//   discovery_probe respond PORT SECONDS      answers queries on PORT for SECONDS
//   discovery_probe listen PORT SECONDS       asks on PORT until a game is listed or SECONDS pass;
//                                             prints "found ADDRESS GAME-PORT HOST ARENA PING-ms"
//   discovery_probe forge PORT SECONDS COUNT  a hostile neighbour: answers each query on PORT with
//                                             COUNT games of its own (game ports 40000 on), a few a
//                                             millisecond so that a listener's socket holds them
// Exits 0 when it listed a game (listen) or ran its time (respond, forge), 1 otherwise.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

constexpr int kForgedPerMs = 4;

// Answers every query with `count` forged games until `untilMs`; a query of a new number (not a
// copy of the last, come by another route) starts its own answers over.
int Forge(uint16_t port, uint32_t untilMs, int count, Clock::time_point start) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  const int on = 1;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0 ||
      bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
    std::fprintf(stderr, "forge: cannot bind port %u\n", unsigned(port));
    return 1;
  }
  DiscoveryDatagram answer;
  answer.kind = DiscoveryKind::Answer;
  answer.game.players = 1;
  answer.game.maxPlayers = 4;
  answer.game.hostName = "Forged";
  answer.game.arenaName = "Nowhere";
  sockaddr_in asker{};
  int next = count;  // the next game to answer with; count: none due
  uint32_t sent = 0;
  while (Since(start) < untilMs) {
    uint8_t buffer[256];
    sockaddr_in from{};
    socklen_t fromSize = sizeof(from);
    ssize_t got;
    while ((got = recvfrom(fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &fromSize)) >= 0) {
      DiscoveryDatagram query;
      if (ParseDiscoveryDatagram(buffer, size_t(got), &query) && query.kind == DiscoveryKind::Query &&
          query.query != answer.query) {
        asker = from;
        answer.query = query.query;
        next = 0;
      }
      fromSize = sizeof(from);
    }
    for (int i = 0; i < kForgedPerMs && next < count; ++i, ++next, ++sent) {
      answer.game.gamePort = uint16_t(40000 + next);
      const std::vector<uint8_t> bytes = WriteDiscoveryDatagram(answer);
      sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&asker), sizeof(asker));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::printf("forged %u answers\n", sent);
  close(fd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool forge = argc == 5 && std::strcmp(argv[1], "forge") == 0;
  if (!forge && (argc != 4 || (std::strcmp(argv[1], "respond") != 0 && std::strcmp(argv[1], "listen") != 0))) {
    std::fprintf(stderr, "usage: discovery_probe respond|listen PORT SECONDS, or forge PORT SECONDS COUNT\n");
    return 2;
  }
  const uint16_t port = uint16_t(std::atoi(argv[2]));
  const uint32_t untilMs = uint32_t(std::atof(argv[3]) * 1000);
  const Clock::time_point start = Clock::now();
  if (forge) return Forge(port, untilMs, std::atoi(argv[4]), start);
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
