#pragma once
// Finding games on the local network. A game being hosted answers small query datagrams on the
// discovery port, beside the game's port; the menu of a player looking for games broadcasts a query
// twice a second on every IPv4 interface that can broadcast and lists the answers. Every datagram is
// outside input: read through the bounded reader and checked whole, answers rate-limited and never
// larger than the query that asked for them.
//
// Several hosts on one machine bind the discovery port together (SO_REUSEADDR). A broadcast query
// reaches each of them; a query sent to one of the machine's addresses reaches only one, so a
// listener always also asks the loopback network's broadcast address, 127.255.255.255.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/protocol.h"

constexpr uint16_t kDiscoveryPort = 29518;       // queries go here; the game's own port is 29517
// kDiscoveryPort, or the test seams' port.
uint16_t DiscoveryPort();
// A listener asks this often: a host that starts just after a query is listed by the next one,
// well within a second.
constexpr uint32_t kDiscoveryIntervalMs = 500;
constexpr uint32_t kDiscoveryForgetMs = 3000;    // a host unheard this long leaves the list
// A listener keeps at most this many games, the nearest: a neighbour forging a flood of answers
// fills no more, and a game nearer than the farthest kept takes its place.
constexpr size_t kMaxListedGames = 32;
// An announced arena name: at most 30 characters. Older versions had 32 bytes here, the last always
// the name's closing zero: the mode now sits in that byte, so every answer keeps its length.
constexpr size_t kArenaNameFieldSize = 31;
constexpr uint16_t kFirstVersionWithMode = 7;   // answers of older versions name no mode
// A responder answers one address at most this many queries a second (a listener's copies of one
// query, come by several routes, count once: it asks 2 a second), and all of them together at most
// kAnswersPerSecond: a flood of queries, forged sources or not, gets little out of it.
constexpr uint32_t kAnswersPerSourcePerSecond = 16;
constexpr uint32_t kAnswersPerSecond = 64;

// What a host says about its game.
struct GameAnnouncement {
  uint16_t protocolVersion = kProtocolVersion;
  uint16_t gamePort = 0;   // 1..65535
  uint8_t players = 0;     // joined, the host's own player included; 1..maxPlayers
  uint8_t maxPlayers = 0;  // 1..255
  std::string hostName;    // the host player's name; sent cut to kNameFieldSize - 1 characters
  std::string arenaName;   // the arena's name as the menu shows it; sent cut to kArenaNameFieldSize - 1
  bool versus = false;     // the host's next match plays versus; false from an older version (it says none)
};

// "co-op" or "versus"; empty for a host of a version that names no mode.
std::string AnnouncedMode(const GameAnnouncement& game);

// A game in a listener's list.
struct FoundGame {
  GameAnnouncement game;
  std::string address;     // the host's dotted IPv4 address
  uint32_t pingMs = 0;     // from the last query to its answer
  uint32_t lastSeenMs = 0;
  bool joinable = false;   // of this program's protocol version
};

// The two datagrams of discovery, each one row of one table. Both start with the magic "VXDS",
// the kind byte, the sender's protocol version (u16) and the query's number (u32), which the answer
// repeats. The layout itself never changes with the protocol version, so that a host of another
// version is still listed, greyed. A query is padded with zero bytes to an answer's length.
enum class DiscoveryKind : uint8_t {
  Query = 1,   // listener to the discovery port, broadcast
  Answer = 2,  // responder to the query's sender: the game port, players, most players, names, the mode
};

struct DiscoveryDatagram {
  DiscoveryKind kind = DiscoveryKind::Query;
  uint16_t protocolVersion = kProtocolVersion;  // the sender's; an answer's is its game's
  uint32_t query = 0;                           // the query's number; an answer repeats it
  GameAnnouncement game;                        // Answer only
};

// The datagram's bytes; texts that do not fit are cut and anything unprintable becomes '?'.
std::vector<uint8_t> WriteDiscoveryDatagram(const DiscoveryDatagram& datagram);
// True with `datagram` filled when the bytes are one whole datagram of either kind, of exactly its
// length, with every value in range.
bool ParseDiscoveryDatagram(const uint8_t* data, size_t size, DiscoveryDatagram* datagram);
// The length of either datagram in bytes (they are the same: no amplification).
size_t DiscoveryDatagramSize(DiscoveryKind kind);

// The menu's side: asks every kDiscoveryIntervalMs and keeps the list of answers, in a stable order.
// A game on this machine is listed once, at 127.0.0.1, however many of its addresses answered.
// Nearer is the shorter round trip, then the lower address, then the lower game port.
class DiscoveryListener {
 public:
  ~DiscoveryListener();
  bool Open();   // false after one line when no socket can be had
  void Service(uint32_t nowMs);  // without waiting: sends a query when due, reads answers, forgets
  void Close();

  std::vector<FoundGame> games;  // ordered by address, then game port; at most kMaxListedGames
  int socket = -1;
  uint16_t port = DiscoveryPort();  // where queries go (tests ask a port of their own)
  uint32_t dropped = 0;            // datagrams that were no answer to this listener's last query
  // Answers of the last whole interval between queries that found no place in the full list, or
  // lost theirs to a nearer game; 0 until an interval has passed.
  uint32_t unlisted = 0;

 private:
  void SendQuery(uint32_t nowMs);
  void Receive(uint32_t nowMs);
  void Note(const std::string& address, const GameAnnouncement& game, uint32_t nowMs);

  bool queried_ = false;      // a query has been sent
  uint32_t unlistedNow_ = 0;  // `unlisted` of the interval since the last query, still counting
  uint32_t query_ = 0;        // the last query's number
  uint32_t queriedMs_ = 0;    // when it was sent
  std::vector<std::string> ownAddresses_;  // this machine's, as of the last query
};

// The host's side: answers each query with its announcement.
class DiscoveryResponder {
 public:
  ~DiscoveryResponder();
  bool Open(uint16_t port = kDiscoveryPort);  // false after one line when the port cannot be had
  void Service(uint32_t nowMs, const GameAnnouncement& announcement);  // without waiting
  void Close();

  int socket = -1;
  uint32_t answered = 0;  // answers sent
  uint32_t dropped = 0;   // datagrams that were no query
  uint32_t limited = 0;   // queries left unanswered by the rate limit
  uint32_t repeats = 0;   // copies of a query already answered, left unanswered

 private:
  bool Allow(uint32_t address, uint32_t nowMs);
  bool Repeated(const DiscoveryDatagram& query, uint32_t address, uint16_t port, uint32_t nowMs);

  // The last queries answered, to know a copy of one that came by another route.
  struct Answered {
    uint32_t address = 0;
    uint16_t port = 0;
    uint32_t query = 0;
    uint32_t atMs = 0;
  };
  static constexpr size_t kRememberedQueries = 16;
  Answered answeredQueries_[kRememberedQueries];
  size_t nextAnswered_ = 0;

  // Answers given per source address in the second that started at `sinceMs`.
  struct SourceCount {
    uint32_t address = 0;
    uint32_t sinceMs = 0;
    uint32_t count = 0;
  };
  static constexpr size_t kTrackedSources = 32;
  SourceCount sources_[kTrackedSources];
  size_t trackedSources_ = 0;
  uint32_t secondSinceMs_ = 0;  // the overall count's second
  uint32_t secondCount_ = 0;
};

// This machine's own IPv4 addresses (loopback left out), for a host's lobby to show.
std::vector<std::string> LocalIPv4Addresses();
