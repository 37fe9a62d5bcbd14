// udp_relay LISTEN_PORT TARGET_PORT SEED [DROP_PERCENT [MIN_MS MAX_MS [DUPLICATE_PERCENT]]]
//
// A lossy, late link for the network tests, where the kernel's netem is not available: relays the
// datagrams of one client on 127.0.0.1:LISTEN_PORT to 127.0.0.1:TARGET_PORT and the answers back,
// holding each for MIN_MS..MAX_MS (20..60 by default, so datagrams may overtake each other),
// dropping DROP_PERCENT of them (5 by default) and sending DUPLICATE_PERCENT of them twice, each
// copy with its own delay (0 by default). The schedule of delays, drops and copies follows SEED alone.
// Prints "relay ready" once listening; on SIGTERM or SIGINT prints what it relayed and dropped.
//
// Commands come one a line on the standard input:
//   blackout MS   nothing passes either way for MS milliseconds from now, nor what is held; prints
//                 "dark" at once and "light" when the link is back
//   starve MS     for MS milliseconds ENet's unsequenced messages (the game's inputs) are taken out
//                 of every datagram either way, and the rest passes: the peers still answer each
//                 other, but no input arrives; prints "starving" and "fed"
//   corrupt N     the next N datagrams from the target of at least 1000 bytes (an arena's chunks)
//                 reach the client with their last byte changed; ENet has no checksum of its own,
//                 so the change reaches the game; prints "corrupting"
// An input that ends (or none, as for a job in the background) leaves the link as it is.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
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

uint16_t BigEndian16(const uint8_t* at) { return uint16_t(at[0] << 8 | at[1]); }

// Takes ENet's unsequenced commands out of the datagram, keeping every other command as it is;
// false when nothing is left to send. A datagram it cannot read through passes unchanged.
bool WithoutUnsequenced(std::vector<uint8_t>* bytes) {
  enum { kSendReliable = 6, kSendUnreliable = 7, kSendFragment = 8, kSendUnsequenced = 9, kUnreliableFragment = 12 };
  // Each command's fixed size by its number (ENet's protocol.h); the sends carry dataLength more.
  static const size_t kSizes[13] = {0, 8, 48, 44, 8, 4, 6, 8, 24, 8, 12, 16, 24};
  const std::vector<uint8_t>& in = *bytes;
  if (in.size() < 2) return true;
  const uint16_t flags = BigEndian16(in.data());
  if (flags & 0x4000) return true;  // compressed: not ours
  const size_t headerSize = (flags & 0x8000) ? 4 : 2;
  if (in.size() < headerSize) return true;
  std::vector<uint8_t> out(in.begin(), in.begin() + long(headerSize));
  bool kept = false;
  for (size_t at = headerSize; at < in.size();) {
    const unsigned command = in[at] & 0x0F;
    if (command == 0 || command > 12 || at + kSizes[command] > in.size()) return true;
    size_t size = kSizes[command];
    if (command == kSendReliable) size += BigEndian16(&in[at + 4]);
    if (command == kSendUnreliable || command == kSendUnsequenced || command == kSendFragment ||
        command == kUnreliableFragment) {
      size += BigEndian16(&in[at + 6]);
    }
    if (at + size > in.size()) return true;
    if (command != kSendUnsequenced) {
      out.insert(out.end(), in.begin() + long(at), in.begin() + long(at + size));
      kept = true;
    }
    at += size;
  }
  *bytes = out;
  return kept;
}

struct Relay {
  int clientSide = -1;  // bound to LISTEN_PORT: the client's datagrams arrive here
  int targetSide = -1;  // connected to TARGET_PORT
  sockaddr_in client{};
  bool haveClient = false;
  std::mt19937 schedule;
  unsigned dropPercent = 5;
  unsigned minMs = 20, maxMs = 60;
  unsigned duplicatePercent = 0;
  int64_t darkUntilMs = 0;    // a blackout lasts until then
  bool reportLight = false;   // "light" is still to be printed when the blackout ends
  int64_t starveUntilMs = 0;  // the inputs are taken out until then
  bool reportFed = false;
  unsigned long corruptLeft = 0;  // datagrams still to change
  std::string command;        // the standard input's line so far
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
    const bool twice = unsigned(schedule() % 100) < duplicatePercent;
    const unsigned secondDelay = minMs + unsigned(schedule() % (maxMs - minMs + 1));
    if (draw < dropPercent || NowMs() < darkUntilMs) {
      ++dropped;
      return;
    }
    Datagram datagram{towardTarget, std::vector<uint8_t>(buffer, buffer + size)};
    if (NowMs() < starveUntilMs && !WithoutUnsequenced(&datagram.bytes)) {
      ++dropped;
      return;
    }
    if (!towardTarget && corruptLeft > 0 && datagram.bytes.size() >= 1000) {
      datagram.bytes.back() ^= 0x5a;
      --corruptLeft;
    }
    held.emplace(NowMs() + delay, datagram);
    if (twice) held.emplace(NowMs() + secondDelay, datagram);
  }

  // Reads what the standard input has; false once it has ended.
  bool ReadCommands(int fd) {
    char buffer[256];
    const ssize_t size = read(fd, buffer, sizeof(buffer));
    if (size <= 0) return false;
    command.append(buffer, size_t(size));
    for (size_t end = command.find('\n'); end != std::string::npos; end = command.find('\n')) {
      Run(command.substr(0, end));
      command.erase(0, end + 1);
    }
    return true;
  }

  void Run(const std::string& line) {
    unsigned long ms = 0;
    if (std::sscanf(line.c_str(), "starve %lu", &ms) == 1) {
      starveUntilMs = NowMs() + int64_t(ms);
      reportFed = true;
      std::printf("starving\n");
    } else if (std::sscanf(line.c_str(), "corrupt %lu", &ms) == 1) {
      corruptLeft = ms;
      std::printf("corrupting\n");
    } else if (std::sscanf(line.c_str(), "blackout %lu", &ms) == 1) {
      darkUntilMs = NowMs() + int64_t(ms);
      dropped += held.size();
      held.clear();
      reportLight = true;
      std::printf("dark\n");
    } else {
      std::printf("unknown command: %s\n", line.c_str());
    }
    std::fflush(stdout);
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

  void ReportEnds(int64_t now) {
    if (reportLight && now >= darkUntilMs) {
      reportLight = false;
      std::printf("light\n");
    }
    if (reportFed && now >= starveUntilMs) {
      reportFed = false;
      std::printf("fed\n");
    }
    std::fflush(stdout);
  }

  int PollTimeoutMs(int64_t now) const {
    int64_t wait = held.empty() ? 100 : held.begin()->first - now;
    if (reportLight) wait = std::min(wait, darkUntilMs - now);
    if (reportFed) wait = std::min(wait, starveUntilMs - now);
    return wait < 0 ? 0 : int(wait);
  }
};

}  // namespace

int main(int argc, char** argv) {
  uint16_t listenPort = 0, targetPort = 0;
  if (argc < 4 || !ParsePort(argv[1], &listenPort) || !ParsePort(argv[2], &targetPort)) {
    std::fprintf(stderr, "usage: udp_relay LISTEN_PORT TARGET_PORT SEED [DROP_PERCENT [MIN_MS MAX_MS [DUPLICATE_PERCENT]]]\n");
    return 2;
  }
  Relay relay;
  relay.schedule.seed(unsigned(std::strtoul(argv[3], nullptr, 10)));
  if (argc >= 5) relay.dropPercent = unsigned(std::strtoul(argv[4], nullptr, 10));
  if (argc >= 7) {
    relay.minMs = unsigned(std::strtoul(argv[5], nullptr, 10));
    relay.maxMs = unsigned(std::strtoul(argv[6], nullptr, 10));
  }
  if (argc >= 8) relay.duplicatePercent = unsigned(std::strtoul(argv[7], nullptr, 10));
  if (relay.dropPercent > 100 || relay.duplicatePercent > 100 || relay.maxMs < relay.minMs) {
    std::fprintf(stderr, "udp_relay: drop and duplicate at most 100 %%, MIN_MS at most MAX_MS\n");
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

  bool commands = true;  // the standard input is still open
  while (!stopping) {
    pollfd fds[3] = {{relay.clientSide, POLLIN, 0}, {relay.targetSide, POLLIN, 0}, {commands ? 0 : -1, POLLIN, 0}};
    const int ready = poll(fds, 3, relay.PollTimeoutMs(NowMs()));
    if (ready > 0 && (fds[0].revents & POLLIN)) relay.Receive(relay.clientSide, true);
    // The target side is connected: a refused datagram (the game not yet listening) only errors.
    if (ready > 0 && (fds[1].revents & (POLLIN | POLLERR))) relay.Receive(relay.targetSide, false);
    if (ready > 0 && (fds[2].revents & (POLLIN | POLLHUP))) commands = relay.ReadCommands(0);
    relay.SendDue(NowMs());
    relay.ReportEnds(NowMs());
  }
  std::printf("relay: %lu datagrams relayed, %lu dropped\n", relay.relayed, relay.dropped);
  return 0;
}
