// udp_relay LISTEN_PORT TARGET_PORT SEED [DROP_PERCENT [MIN_MS MAX_MS]]
//
// A lossy, late link for the network tests, where the kernel's netem is not available: relays the
// datagrams of one client on 127.0.0.1:LISTEN_PORT to 127.0.0.1:TARGET_PORT and the answers back,
// holding each for MIN_MS..MAX_MS (20..60 by default, so datagrams may overtake each other) and
// dropping DROP_PERCENT of them (5 by default). The schedule of delays and drops follows SEED alone.
// Prints "relay ready" once listening; on SIGTERM or SIGINT prints what it relayed and dropped.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

volatile std::sig_atomic_t stopping = 0;
void Stop(int) { stopping = 1; }

struct Datagram {
  bool towardTarget = false;  // client to target, else target to client
  std::vector<uint8_t> bytes;
};

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool ParsePort(const char* text, uint16_t* port) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1 || value > 65535) return false;
  *port = uint16_t(value);
  return true;
}

struct Relay {
  int clientSide = -1;  // bound to LISTEN_PORT: the client's datagrams arrive here
  int targetSide = -1;  // connected to TARGET_PORT
  sockaddr_in client{};
  bool haveClient = false;
  std::mt19937 schedule;
  unsigned dropPercent = 5;
  unsigned minMs = 20, maxMs = 60;
  // Due time, then arrival order: datagrams due at the same millisecond leave in the order they came.
  std::multimap<int64_t, Datagram> held;
  unsigned long relayed = 0, dropped = 0;

  // Takes one datagram from `fd` and holds it, or drops it by the schedule.
  void Receive(int fd, bool towardTarget) {
    uint8_t buffer[65536];
    sockaddr_in from{};
    socklen_t fromSize = sizeof(from);
    const ssize_t size = recvfrom(fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (size < 0) return;
    if (towardTarget) {
      client = from;
      haveClient = true;
    }
    const unsigned draw = unsigned(schedule() % 100);
    const unsigned delay = minMs + unsigned(schedule() % (maxMs - minMs + 1));
    if (draw < dropPercent) {
      ++dropped;
      return;
    }
    held.emplace(NowMs() + delay, Datagram{towardTarget, std::vector<uint8_t>(buffer, buffer + size)});
  }

  void SendDue(int64_t now) {
    while (!held.empty() && held.begin()->first <= now) {
      const Datagram& d = held.begin()->second;
      if (d.towardTarget) {
        send(targetSide, d.bytes.data(), d.bytes.size(), 0);
      } else if (haveClient) {
        sendto(clientSide, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&client),
               sizeof(client));
      }
      ++relayed;
      held.erase(held.begin());
    }
  }

  int PollTimeoutMs(int64_t now) const {
    if (held.empty()) return 100;
    const int64_t wait = held.begin()->first - now;
    return wait < 0 ? 0 : int(wait);
  }
};

}  // namespace

int main(int argc, char** argv) {
  uint16_t listenPort = 0, targetPort = 0;
  if (argc < 4 || !ParsePort(argv[1], &listenPort) || !ParsePort(argv[2], &targetPort)) {
    std::fprintf(stderr, "usage: udp_relay LISTEN_PORT TARGET_PORT SEED [DROP_PERCENT [MIN_MS MAX_MS]]\n");
    return 2;
  }
  Relay relay;
  relay.schedule.seed(unsigned(std::strtoul(argv[3], nullptr, 10)));
  if (argc >= 5) relay.dropPercent = unsigned(std::strtoul(argv[4], nullptr, 10));
  if (argc >= 7) {
    relay.minMs = unsigned(std::strtoul(argv[5], nullptr, 10));
    relay.maxMs = unsigned(std::strtoul(argv[6], nullptr, 10));
  }
  if (relay.dropPercent > 100 || relay.maxMs < relay.minMs) {
    std::fprintf(stderr, "udp_relay: drop at most 100 %%, MIN_MS at most MAX_MS\n");
    return 2;
  }

  relay.clientSide = socket(AF_INET, SOCK_DGRAM, 0);
  relay.targetSide = socket(AF_INET, SOCK_DGRAM, 0);
  const sockaddr_in listenAddress = Loopback(listenPort);
  const sockaddr_in targetAddress = Loopback(targetPort);
  if (relay.clientSide < 0 || relay.targetSide < 0 ||
      bind(relay.clientSide, reinterpret_cast<const sockaddr*>(&listenAddress), sizeof(listenAddress)) != 0 ||
      connect(relay.targetSide, reinterpret_cast<const sockaddr*>(&targetAddress), sizeof(targetAddress)) != 0) {
    std::perror("udp_relay");
    return 1;
  }
  std::signal(SIGTERM, Stop);
  std::signal(SIGINT, Stop);
  std::printf("relay ready\n");
  std::fflush(stdout);

  while (!stopping) {
    pollfd fds[2] = {{relay.clientSide, POLLIN, 0}, {relay.targetSide, POLLIN, 0}};
    const int ready = poll(fds, 2, relay.PollTimeoutMs(NowMs()));
    if (ready > 0 && (fds[0].revents & POLLIN)) relay.Receive(relay.clientSide, true);
    // The target side is connected: a refused datagram (the game not yet listening) only errors.
    if (ready > 0 && (fds[1].revents & (POLLIN | POLLERR))) relay.Receive(relay.targetSide, false);
    relay.SendDue(NowMs());
  }
  std::printf("relay: %lu datagrams relayed, %lu dropped\n", relay.relayed, relay.dropped);
  return 0;
}
