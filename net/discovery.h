#pragma once
// Finding games on the local network. A game being hosted answers small query datagrams on the
// discovery port, beside the game's port; the menu of a player looking for games broadcasts a query
// every second on every IPv4 interface that can broadcast and lists the answers. Every datagram is
// outside input: read through the bounded reader and checked whole, answers rate-limited and never
// larger than the query that asked for them.
#include <cstdint>
#include <string>
#include <vector>

constexpr uint16_t kDiscoveryPort = 29518;       // queries go here; the game's own port is 29517
constexpr uint32_t kDiscoveryIntervalMs = 1000;  // a listener asks this often
constexpr uint32_t kDiscoveryForgetMs = 3000;    // a host unheard this long leaves the list

// What a host says about its game.
struct GameAnnouncement {
  uint16_t protocolVersion = 0;
  uint16_t gamePort = 0;
  uint8_t players = 0;     // joined, the host's own player included
  uint8_t maxPlayers = 0;
  std::string hostName;    // the host player's name
  std::string arenaName;   // the arena's name as the menu shows it
};

// A game in a listener's list.
struct FoundGame {
  GameAnnouncement game;
  std::string address;     // the host's dotted IPv4 address
  uint32_t pingMs = 0;     // from the last query to its answer
  uint32_t lastSeenMs = 0;
  bool joinable = false;   // of this program's protocol version
};

// The menu's side: asks every kDiscoveryIntervalMs and keeps the list of answers, in a stable order.
class DiscoveryListener {
 public:
  ~DiscoveryListener();
  bool Open();   // false after one line when no socket can be had
  void Service(uint32_t nowMs);  // without waiting: sends a query when due, reads answers, forgets
  void Close();

  std::vector<FoundGame> games;
  int socket = -1;
};

// The host's side: answers each query with its announcement.
class DiscoveryResponder {
 public:
  ~DiscoveryResponder();
  bool Open(uint16_t port = kDiscoveryPort);  // false after one line when the port cannot be had
  void Service(uint32_t nowMs, const GameAnnouncement& announcement);  // without waiting
  void Close();

  int socket = -1;
};

// This machine's own IPv4 addresses (loopback left out), for a host's lobby to show.
std::vector<std::string> LocalIPv4Addresses();
