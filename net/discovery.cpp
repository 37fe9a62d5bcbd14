/*
 * Builds, checks and exchanges the UDP datagrams by which a menu finds hosted games. Both sides go
 * through kDatagramRows, which ties a datagram's kind to its length, reader and writer. The
 * listener's Service drains its socket through Receive into Note, which keeps `games` sorted, then
 * forgets silent hosts and asks again when due; the last query's number and time decide which
 * answers count and how long their round trip was. The responder's Service puts a query through
 * Repeated, then Allow, before it answers. Service does nothing on either side until Open has
 * succeeded, and its times come from the caller's millisecond clock.
 */
#include "net/discovery.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/test_seams.h"
#include "app/bytes.h"

namespace {

constexpr uint8_t kMagic[4] = {'V', 'X', 'D', 'S'};
// Magic, kind, protocol version and query number: 4 + 1 + 2 + 4 = 11 bytes.
constexpr size_t kHeaderSize = sizeof(kMagic) + 1 + 2 + 4;
// The terms follow WriteAnswer's fields in order: 11 + 2 + 1 + 1 + kNameFieldSize + 31 + 1, so 47
// bytes and the host name's field. A field added there must be added here, or the length assertion
// in WriteDiscoveryDatagram fails.
constexpr size_t kAnswerSize = kHeaderSize + 2 + 1 + 1 + kNameFieldSize + kArenaNameFieldSize + 1;
// Datagrams read in one Service at most: a flood waits in the socket's queue (and overflows it)
// rather than holding up the frame.
constexpr int kMaxReadsPerService = 64;
// Room to see that a datagram is longer than any of ours.
constexpr size_t kReceiveBufferSize = 2 * kAnswerSize;

// Starts where ParseDiscoveryDatagram left the reader, just past the header, and accepts nothing
// but zeros up to the answer's length.
bool ReadQuery(ByteReader& in, DiscoveryDatagram*) {
  for (size_t i = kHeaderSize; i < kAnswerSize; ++i) {
    uint8_t pad = 0;
    if (!in.U8(&pad) || pad != 0) return false;
  }
  return true;
}

void WriteQuery(ByteWriter& out, const DiscoveryDatagram&) {
  for (size_t i = kHeaderSize; i < kAnswerSize; ++i) out.U8(0);
}

bool ReadAnswer(ByteReader& in, DiscoveryDatagram* datagram) {
  GameAnnouncement& game = datagram->game;
  // The body carries no version of its own, so the header's is copied first; the check of the mode
  // byte below depends on it.
  game.protocolVersion = datagram->protocolVersion;
  uint8_t mode = 0;
  if (!in.U16(&game.gamePort) || !in.U8(&game.players) || !in.U8(&game.maxPlayers) ||
      !in.Text(kNameFieldSize, &game.hostName) || !in.Text(kArenaNameFieldSize, &game.arenaName) || !in.U8(&mode)) {
    return false;
  }
  // An older version's byte here closed its arena name: zero, as co-op's.
  const bool modeKnown = game.protocolVersion >= kFirstVersionWithMode;
  // From version 7 on the byte may be 0 or 1, so 2 is refused; from version 6 a 1 is refused as
  // well.
  if (mode > (modeKnown ? 1 : 0)) return false;
  game.versus = mode == 1;
  return game.gamePort != 0 && game.maxPlayers != 0 && game.players >= 1 && game.players <= game.maxPlayers;
}

// Writes the fields in the order ReadAnswer takes them; the two must change together. FitText cuts
// each name to its field first, so a long name shortens rather than shifting what follows.
void WriteAnswer(ByteWriter& out, const DiscoveryDatagram& datagram) {
  const GameAnnouncement& game = datagram.game;
  out.U16(game.gamePort);
  out.U8(game.players);
  out.U8(game.maxPlayers);
  out.Text(FitText(game.hostName, kNameFieldSize), kNameFieldSize);
  out.Text(FitText(game.arenaName, kArenaNameFieldSize), kArenaNameFieldSize);
  out.U8(game.versus ? 1 : 0);
}

struct DatagramRow {
  DiscoveryKind kind;
  size_t length;  // with the header
  bool (*read)(ByteReader& in, DiscoveryDatagram* datagram);
  void (*write)(ByteWriter& out, const DiscoveryDatagram& datagram);
};

const DatagramRow kDatagramRows[] = {
    {DiscoveryKind::Query, kAnswerSize, ReadQuery, WriteQuery},
    {DiscoveryKind::Answer, kAnswerSize, ReadAnswer, WriteAnswer},
};

// Takes the raw byte rather than the enum, since it may come straight off the wire; a kind with no
// row gives null.
const DatagramRow* FindRow(uint8_t kind) {
  for (const DatagramRow& row : kDatagramRows) {
    if (uint8_t(row.kind) == kind) return &row;
  }
  return nullptr;
}

std::string Dotted(in_addr address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof(text));
  return text;
}

// The address in host byte order, for ordering; 0 when it is no dotted IPv4 address.
uint32_t AddressValue(const std::string& dotted) {
  in_addr address{};
  return inet_pton(AF_INET, dotted.c_str(), &address) == 1 ? ntohl(address.s_addr) : 0;
}

bool ByAddress(const std::string& a, const std::string& b) { return AddressValue(a) < AddressValue(b); }

// The list's order: by address, then game port.
bool ListedBefore(const std::string& address, uint16_t gamePort, const FoundGame& found) {
  return ByAddress(address, found.address) || (found.address == address && gamePort < found.game.gamePort);
}

// A round trip of `pingMs` from the game at `address`:`gamePort` is nearer than `found`'s: shorter,
// or as long and earlier in the list's order.
bool Nearer(uint32_t pingMs, const std::string& address, uint16_t gamePort, const FoundGame& found) {
  // With 12 ms against 40 ms the shorter wins at once; at 12 ms each, the address and then the
  // port decide, so two different games never tie.
  if (pingMs != found.pingMs) return pingMs < found.pingMs;
  return ListedBefore(address, gamePort, found);
}

// Every IPv4 interface that is up, as (address, broadcast address or none) pairs.
struct Interface {
  in_addr address;
  bool loopback;
  bool broadcasts;
  in_addr broadcast;
};

std::vector<Interface> Interfaces() {
  std::vector<Interface> found;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  for (const ifaddrs* at = list; at != nullptr; at = at->ifa_next) {
    // getifaddrs may list an interface with no address at all, so the null test has to come before
    // the family is read.
    if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_INET || !(at->ifa_flags & IFF_UP)) continue;
    Interface one{};
    one.address = reinterpret_cast<const sockaddr_in*>(at->ifa_addr)->sin_addr;
    one.loopback = (at->ifa_flags & IFF_LOOPBACK) != 0;
    one.broadcasts =
        (at->ifa_flags & IFF_BROADCAST) && at->ifa_broadaddr != nullptr && at->ifa_broadaddr->sa_family == AF_INET;
    if (one.broadcasts) one.broadcast = reinterpret_cast<const sockaddr_in*>(at->ifa_broadaddr)->sin_addr;
    found.push_back(one);
  }
  freeifaddrs(list);
  return found;
}

sockaddr_in SocketAddress(uint32_t hostOrderAddress, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(hostOrderAddress);
  address.sin_port = htons(port);
  return address;
}

// A non-blocking UDP socket bound to `port` (0: any) on every interface; -1 after one line.
int OpenSocket(uint16_t port, int option, const char* purpose) {
  // Non-blocking, so that a Service call cannot hold up the frame waiting for the network.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1;
  const sockaddr_in address = SocketAddress(INADDR_ANY, port);
  // The option goes on before bind, because SO_REUSEADDR has to be set by then to let several
  // hosts share the port. The message is printed before close, which could overwrite errno.
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, option, &on, sizeof(on)) != 0 ||
      bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    std::fprintf(stderr, "Discovery: cannot %s on port %u (%s)\n", purpose, unsigned(port), std::strerror(errno));
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// One waiting datagram into `buffer`: its whole length (which may exceed the buffer) and its
// sender; false when none waits.
bool ReceiveOne(int fd, uint8_t* buffer, size_t capacity, size_t* length, sockaddr_in* from) {
  socklen_t fromSize = sizeof(*from);
  // MSG_TRUNC makes recvfrom return the datagram's real length even when the buffer held less of
  // it, which is how callers notice an oversized one. An empty datagram returns 0 and still counts
  // as received, so it does not end the caller's loop.
  const ssize_t got =
      recvfrom(fd, buffer, capacity, MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(from), &fromSize);
  if (got < 0) return false;
  *length = size_t(got);
  return true;
}

void CloseSocket(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

}  // namespace

std::string AnnouncedMode(const GameAnnouncement& game) {
  if (game.protocolVersion < kFirstVersionWithMode) return "";
  return game.versus ? "versus" : "co-op";
}

std::vector<uint8_t> WriteDiscoveryDatagram(const DiscoveryDatagram& datagram) {
  const DatagramRow* row = FindRow(uint8_t(datagram.kind));
  assert(row != nullptr);
  ByteWriter out;
  out.Bytes(kMagic, sizeof(kMagic));
  out.U8(uint8_t(datagram.kind));
  out.U16(datagram.protocolVersion);
  out.U32(datagram.query);
  row->write(out, datagram);
  assert(out.bytes.size() == row->length);
  return out.bytes;
}

bool ParseDiscoveryDatagram(const uint8_t* data, size_t size, DiscoveryDatagram* datagram) {
  ByteReader in(data, size);
  uint8_t magic[sizeof(kMagic)];
  uint8_t kind = 0;
  // The kind is read ahead of the rest because it picks the row, and with it the one length
  // accepted, before any other field is looked at.
  if (!in.Bytes(magic, sizeof(magic)) || std::memcmp(magic, kMagic, sizeof(kMagic)) != 0 || !in.U8(&kind)) return false;
  const DatagramRow* row = FindRow(kind);
  if (row == nullptr || size != row->length) return false;
  // Filled apart from the caller's datagram, which therefore stays untouched when a later field is
  // refused.
  DiscoveryDatagram read;
  read.kind = row->kind;
  if (!in.U16(&read.protocolVersion) || !in.U32(&read.query) || !row->read(in, &read) || !in.AtEnd()) return false;
  *datagram = read;
  return true;
}

size_t DiscoveryDatagramSize(DiscoveryKind kind) {
  const DatagramRow* row = FindRow(uint8_t(kind));
  return row != nullptr ? row->length : 0;
}

uint16_t DiscoveryPort() {
  // A seam port of 0 means none was set.
  const uint16_t port = TestSeamsOfRun().discoveryPort;
  return port != 0 ? port : kDiscoveryPort;
}

DiscoveryListener::~DiscoveryListener() { Close(); }

bool DiscoveryListener::Open() {
  Close();
  // Port 0 lets the system pick a free one; hosts answer to the address and port a query came
  // from. Without SO_BROADCAST the system would refuse to send to broadcast addresses.
  socket = OpenSocket(0, SO_BROADCAST, "look for games");
  return socket >= 0;
}

void DiscoveryListener::Service(uint32_t nowMs) {
  if (socket < 0) return;
  // Receiving comes first: SendQuery raises query_, after which answers still waiting in the
  // socket would no longer match and be dropped. It also refreshes lastSeenMs before silent games
  // are removed. A game last heard at 1000 goes at 4000. The unsigned differences stay right when
  // the clock wraps.
  Receive(nowMs);
  games.erase(std::remove_if(games.begin(), games.end(),
                             [nowMs](const FoundGame& game) { return nowMs - game.lastSeenMs >= kDiscoveryForgetMs; }),
              games.end());
  if (!queried_ || nowMs - queriedMs_ >= kDiscoveryIntervalMs) SendQuery(nowMs);
}

void DiscoveryListener::Close() {
  CloseSocket(&socket);
  games.clear();
  // Makes the next Service after Open ask at once, and Receive drop whatever arrives before that.
  // query_ is not reset, so numbers go on rising across a reopening.
  queried_ = false;
  unlisted = unlistedNow_ = 0;
}

void DiscoveryListener::SendQuery(uint32_t nowMs) {
  DiscoveryDatagram query;
  query.query = ++query_;
  const std::vector<uint8_t> bytes = WriteDiscoveryDatagram(query);
  std::vector<uint32_t> targets = {INADDR_BROADCAST, 0x7fffffffu, INADDR_LOOPBACK};
  // Gathered anew with each query, so that Receive still knows this machine's addresses after a
  // network change.
  ownAddresses_.clear();
  for (const Interface& one : Interfaces()) {
    if (one.broadcasts) targets.push_back(ntohl(one.broadcast.s_addr));
    if (!one.loopback) ownAddresses_.push_back(Dotted(one.address));
  }
  // A network with no route out refuses some of these; the others still go.
  for (uint32_t target : targets) {
    const sockaddr_in to = SocketAddress(target, port);
    sendto(socket, bytes.data(), bytes.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
  }
  queried_ = true;
  queriedMs_ = nowMs;
  // Publishes the finished interval's count and starts the next, so the shown number does not
  // flicker while answers are still coming in.
  unlisted = unlistedNow_;
  unlistedNow_ = 0;
}

void DiscoveryListener::Receive(uint32_t nowMs) {
  uint8_t buffer[kReceiveBufferSize];
  size_t length = 0;
  sockaddr_in from{};
  for (int i = 0; i < kMaxReadsPerService && ReceiveOne(socket, buffer, sizeof(buffer), &length, &from); ++i) {
    DiscoveryDatagram answer;
    // The length test comes first, so the parser is never told of more bytes than the buffer
    // holds. An answer to an earlier query is dropped too, since its round trip would be measured
    // from the wrong start.
    if (length > sizeof(buffer) || !ParseDiscoveryDatagram(buffer, length, &answer) ||
        answer.kind != DiscoveryKind::Answer || !queried_ || answer.query != query_) {
      ++dropped;
      continue;
    }
    std::string address = Dotted(from.sin_addr);
    const bool own = std::find(ownAddresses_.begin(), ownAddresses_.end(), address) != ownAddresses_.end();
    if (own || (ntohl(from.sin_addr.s_addr) >> 24) == 127) address = "127.0.0.1";
    Note(address, answer.game, nowMs);
  }
}

void DiscoveryListener::Note(const std::string& address, const GameAnnouncement& game, uint32_t nowMs) {
  // Runs to the Service call that read the answer, so it includes the wait for that call.
  const uint32_t pingMs = nowMs - queriedMs_;
  auto at = std::find_if(games.begin(), games.end(), [&](const FoundGame& found) {
    return found.address == address && found.game.gamePort == game.gamePort;
  });
  if (at == games.end()) {
    if (games.size() >= kMaxListedGames) {
      // Full: the farthest kept gives its place to a nearer game, or the answer is left out.
      auto farthest = games.begin();
      for (auto it = games.begin(); it != games.end(); ++it) {
        // Moves on whenever the current candidate is nearer than *it, which leaves the farthest
        // game at the end.
        if (Nearer(farthest->pingMs, farthest->address, farthest->game.gamePort, *it)) farthest = it;
      }
      // Counted once either way: the newcomer is turned away, or the farthest game loses its
      // place.
      ++unlistedNow_;
      if (!Nearer(pingMs, address, game.gamePort, *farthest)) return;
      games.erase(farthest);
    }
    // Searched again because `at` was the end and an erase may have invalidated it. Inserting
    // before the first game that sorts later keeps the order; updating a known game never moves
    // it, as its address and port stay the same.
    at = std::find_if(games.begin(), games.end(),
                      [&](const FoundGame& found) { return ListedBefore(address, game.gamePort, found); });
    at = games.insert(at, FoundGame());
    at->address = address;
  }
  at->game = game;
  at->pingMs = pingMs;
  at->lastSeenMs = nowMs;
  at->joinable = game.protocolVersion == kProtocolVersion;
}

DiscoveryResponder::~DiscoveryResponder() { Close(); }

bool DiscoveryResponder::Open(uint16_t port) {
  Close();
  socket = OpenSocket(port, SO_REUSEADDR, "answer players looking for games");
  return socket >= 0;
}

void DiscoveryResponder::Service(uint32_t nowMs, const GameAnnouncement& announcement) {
  if (socket < 0) return;
  uint8_t buffer[kReceiveBufferSize];
  size_t length = 0;
  sockaddr_in from{};
  for (int i = 0; i < kMaxReadsPerService && ReceiveOne(socket, buffer, sizeof(buffer), &length, &from); ++i) {
    DiscoveryDatagram query;
    if (length > sizeof(buffer) || !ParseDiscoveryDatagram(buffer, length, &query) ||
        query.kind != DiscoveryKind::Query || from.sin_port == 0) {
      ++dropped;
      continue;
    }
    const uint32_t address = ntohl(from.sin_addr.s_addr);
    // Asked before Allow, so copies of one query do not use up the sender's allowance.
    if (Repeated(query, address, ntohs(from.sin_port), nowMs)) {
      ++repeats;
      continue;
    }
    if (!Allow(address, nowMs)) {
      ++limited;
      continue;
    }
    // Remembered only once allowed: a query refused by the limit can still be answered through a
    // later copy. The ring overwrites its oldest entry after 16 answers.
    answeredQueries_[nextAnswered_] = {address, ntohs(from.sin_port), query.query, nowMs};
    nextAnswered_ = (nextAnswered_ + 1) % kRememberedQueries;
    DiscoveryDatagram answer;
    answer.kind = DiscoveryKind::Answer;
    answer.protocolVersion = announcement.protocolVersion;
    answer.query = query.query;
    answer.game = announcement;
    const std::vector<uint8_t> bytes = WriteDiscoveryDatagram(answer);
    assert(bytes.size() <= length);
    sendto(socket, bytes.data(), bytes.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&from), sizeof(from));
    ++answered;
  }
}

void DiscoveryResponder::Close() {
  CloseSocket(&socket);
  trackedSources_ = 0;
  secondCount_ = 0;
  // Blank entries have port 0, which Repeated skips. nextAnswered_ may stay where it is, since the
  // ring can fill from any slot.
  for (Answered& one : answeredQueries_) one = Answered();
}

// A listener sends each query to several addresses, several of which may lead here.
bool DiscoveryResponder::Repeated(const DiscoveryDatagram& query, uint32_t address, uint16_t port, uint32_t nowMs) {
  for (const Answered& one : answeredQueries_) {
    // Copies share sender address, port and query number. The time limit matters because a
    // listener that starts over counts from 1 again, and its new query must not be taken for an
    // old one.
    if (one.port != 0 && one.address == address && one.port == port && one.query == query.query &&
        nowMs - one.atMs < kDiscoveryIntervalMs) {
      return true;
    }
  }
  return false;
}

// Counts one answer to `address` when both its own and the overall count of the running second
// allow it. A source whose second has passed gives its place to a new one; when every place is
// taken by a source still counting, a new source waits.
bool DiscoveryResponder::Allow(uint32_t address, uint32_t nowMs) {
  // The second starts with the first query after the last one ran out: begun at 5000, it still
  // covers 5999, and 6000 opens a new one.
  if (nowMs - secondSinceMs_ >= 1000) {
    secondSinceMs_ = nowMs;
    secondCount_ = 0;
  }
  // Checked before the table is searched, so a query refused here takes no source's place.
  if (secondCount_ >= kAnswersPerSecond) return false;
  SourceCount* source = nullptr;
  for (size_t i = 0; i < trackedSources_ && source == nullptr; ++i) {
    if (sources_[i].address == address) source = &sources_[i];
  }
  // Runs only when the address has no entry yet. Reusing an expired place comes before growing the
  // table, which keeps the search short.
  for (size_t i = 0; i < trackedSources_ && source == nullptr; ++i) {
    if (nowMs - sources_[i].sinceMs >= 1000) source = &sources_[i];
  }
  if (source == nullptr && trackedSources_ < kTrackedSources) source = &sources_[trackedSources_++];
  if (source == nullptr) return false;
  // Restarts the count for a place taken over from another address, or for the same address once
  // its own second is over. That second runs apart from the overall one.
  if (source->address != address || nowMs - source->sinceMs >= 1000) *source = {address, nowMs, 0};
  // The 17th query of one source's second is refused without touching secondCount_, so a noisy
  // source uses at most 16 of the 64 answers in that time.
  if (source->count >= kAnswersPerSourcePerSecond) return false;
  ++source->count;
  ++secondCount_;
  return true;
}

std::vector<std::string> LocalIPv4Addresses() {
  std::vector<std::string> addresses;
  for (const Interface& one : Interfaces()) {
    if (!one.loopback) addresses.push_back(Dotted(one.address));
  }
  std::sort(addresses.begin(), addresses.end(), ByAddress);
  // unique removes only neighbours, so it relies on the sort above; two interfaces with the same
  // address then show once.
  addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
  return addresses;
}
