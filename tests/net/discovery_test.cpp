#include "net/discovery.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A discovery port of this test process's own, so that hosts running on the machine meanwhile
// (and other tests) neither answer nor are asked. Above the kernel's ephemeral ports (32768-60999
// by default), which any client socket of a busy machine may hold at the moment the test binds.
uint16_t TestPort() { return uint16_t(61000 + getpid() % 4500); }

GameAnnouncement Announcement(uint16_t gamePort = 29517) {
  GameAnnouncement game;
  game.gamePort = gamePort;
  game.players = 2;
  game.maxPlayers = 4;
  game.hostName = "Ada";
  game.arenaName = "Pit";
  return game;
}

// A plain UDP socket on 127.0.0.1 or another loopback address, standing in for a foreign sender.
struct RawSocket {
  explicit RawSocket(const char* address = "127.0.0.1") {
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, address, &local.sin_addr);
    bound = bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0;
  }
  ~RawSocket() { close(fd); }
  void SendTo(uint16_t port, const std::vector<uint8_t>& bytes) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  }
  // The datagrams waiting, each's length.
  std::vector<size_t> ReceiveAll() const {
    std::vector<size_t> lengths;
    uint8_t buffer[2048];
    ssize_t got;
    while ((got = recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT)) >= 0) lengths.push_back(size_t(got));
    return lengths;
  }
  int fd;
  bool bound;
};

uint16_t PortOf(int fd) {
  sockaddr_in address{};
  socklen_t size = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

std::vector<uint8_t> Query(uint32_t number = 1) {
  DiscoveryDatagram query;
  query.query = number;
  return WriteDiscoveryDatagram(query);
}

// Services both sides with the given clock readings until the listener lists `count` games or
// ten seconds of real time have passed (a bound for a stalled machine, never reached otherwise).
void Exchange(DiscoveryListener& listener, std::vector<DiscoveryResponder*> responders, uint32_t nowMs,
              size_t count = 1, const GameAnnouncement& game = Announcement()) {
  const Clock::time_point start = Clock::now();
  do {
    listener.Service(nowMs);
    for (DiscoveryResponder* responder : responders) responder->Service(nowMs, game);
    listener.Service(nowMs);
    if (listener.games.size() >= count) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (Clock::now() - start < std::chrono::seconds(10));
}

class DiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(responder.Open(TestPort()));
    listener.port = TestPort();
    ASSERT_TRUE(listener.Open());
  }
  DiscoveryResponder responder;
  DiscoveryListener listener;
};

// How soon a host is listed is a figure of the benchmarks; here the bound only ends a stalled run.
TEST_F(DiscoveryTest, FindsAHostOnThisMachineWithItsAnnouncement) {
  const Clock::time_point start = Clock::now();
  auto ms = [&] {
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
  };
  while (listener.games.empty() && ms() < 10000) {
    listener.Service(ms());
    responder.Service(ms(), Announcement(30123));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(listener.games.size(), 1u);
  const FoundGame& found = listener.games[0];
  EXPECT_EQ(found.address, "127.0.0.1");  // however many of the machine's addresses answered
  EXPECT_EQ(found.game.gamePort, 30123);
  EXPECT_EQ(found.game.players, 2);
  EXPECT_EQ(found.game.maxPlayers, 4);
  EXPECT_EQ(found.game.hostName, "Ada");
  EXPECT_EQ(found.game.arenaName, "Pit");
  EXPECT_EQ(found.game.protocolVersion, kProtocolVersion);
  EXPECT_TRUE(found.joinable);
  EXPECT_LT(found.pingMs, 10000u);
  EXPECT_EQ(listener.dropped, 0u);
}

TEST_F(DiscoveryTest, AHostOfAnotherVersionIsListedNotJoinableWithItsVersion) {
  GameAnnouncement other = Announcement();
  other.protocolVersion = kProtocolVersion + 1;
  Exchange(listener, {&responder}, 0, 1, other);
  ASSERT_EQ(listener.games.size(), 1u);
  EXPECT_FALSE(listener.games[0].joinable);
  EXPECT_EQ(listener.games[0].game.protocolVersion, kProtocolVersion + 1);
}

TEST_F(DiscoveryTest, AHostUnheardForThreeSecondsIsForgottenAndAnAnswerUpdatesItsLine) {
  Exchange(listener, {&responder}, 100);
  ASSERT_EQ(listener.games.size(), 1u);
  // The next query is due an interval later; its answer brings news and a ping from that query.
  const uint32_t next = 100 + kDiscoveryIntervalMs;
  GameAnnouncement fuller = Announcement();
  fuller.players = 3;
  listener.Service(next);
  responder.Service(next, fuller);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  listener.Service(next + 30);
  ASSERT_EQ(listener.games.size(), 1u);
  EXPECT_EQ(listener.games[0].game.players, 3);
  EXPECT_EQ(listener.games[0].pingMs, 30u);
  EXPECT_EQ(listener.games[0].lastSeenMs, next + 30);
  responder.Close();
  listener.Service(next + 30 + kDiscoveryForgetMs - 1);
  EXPECT_EQ(listener.games.size(), 1u);
  listener.Service(next + 30 + kDiscoveryForgetMs);
  EXPECT_TRUE(listener.games.empty());
}

TEST_F(DiscoveryTest, TwoHostsOnOneMachineAreBothListedInPortOrder) {
  DiscoveryResponder second;
  ASSERT_TRUE(second.Open(TestPort()));
  const Clock::time_point start = Clock::now();
  while (listener.games.size() < 2 && Clock::now() - start < std::chrono::seconds(10)) {
    listener.Service(0);
    second.Service(0, Announcement(30002));
    responder.Service(0, Announcement(30001));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(listener.games.size(), 2u);
  EXPECT_EQ(listener.games[0].game.gamePort, 30001);
  EXPECT_EQ(listener.games[1].game.gamePort, 30002);
}

// An answer carries the most a field holds, and is still no larger than the query that asked.
TEST_F(DiscoveryTest, AnAnswerIsNeverLargerThanItsQuery) {
  GameAnnouncement longest = Announcement();
  longest.hostName = std::string(200, 'h');
  longest.arenaName = std::string(200, 'a');
  RawSocket asker;
  const std::vector<uint8_t> query = Query();
  asker.SendTo(TestPort(), query);
  std::vector<size_t> answers;
  for (int i = 0; i < 100 && answers.empty(); ++i) {
    responder.Service(0, longest);
    answers = asker.ReceiveAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_LE(answers[0], query.size());
  EXPECT_LE(DiscoveryDatagramSize(DiscoveryKind::Answer), DiscoveryDatagramSize(DiscoveryKind::Query));
}

TEST_F(DiscoveryTest, AFloodFromOneAddressGetsAFewAnswersASecond) {
  RawSocket flooder;
  for (int i = 0; i < 100; ++i) flooder.SendTo(TestPort(), Query(uint32_t(i)));
  for (int i = 0; i < 10; ++i) responder.Service(5000, Announcement());
  EXPECT_EQ(responder.answered, kAnswersPerSourcePerSecond);
  EXPECT_EQ(responder.limited, 100 - kAnswersPerSourcePerSecond);
  EXPECT_EQ(flooder.ReceiveAll().size(), kAnswersPerSourcePerSecond);
  // A second later the address is answered again.
  flooder.SendTo(TestPort(), Query());
  responder.Service(6000, Announcement());
  EXPECT_EQ(flooder.ReceiveAll().size(), 1u);
}

TEST_F(DiscoveryTest, CopiesOfOneQueryGetOneAnswerAndTheNextQueryItsOwn) {
  RawSocket asker;
  for (int i = 0; i < 3; ++i) asker.SendTo(TestPort(), Query(5));
  asker.SendTo(TestPort(), Query(6));
  responder.Service(100, Announcement());
  EXPECT_EQ(asker.ReceiveAll().size(), 2u);
  EXPECT_EQ(responder.repeats, 2u);
  // A listener that opens again may count its queries from the start: a query of the same number
  // an interval later is answered.
  asker.SendTo(TestPort(), Query(5));
  responder.Service(100 + kDiscoveryIntervalMs, Announcement());
  EXPECT_EQ(asker.ReceiveAll().size(), 1u);
}

TEST_F(DiscoveryTest, AFloodFromManyAddressesIsBoundedOverall) {
  std::vector<std::unique_ptr<RawSocket>> flooders;
  for (int i = 0; i < 48; ++i) {
    flooders.push_back(std::make_unique<RawSocket>(("127.0.1." + std::to_string(i + 1)).c_str()));
    ASSERT_TRUE(flooders.back()->bound);
    for (int j = 0; j < 3; ++j) flooders.back()->SendTo(TestPort(), Query(uint32_t(j)));
    responder.Service(100, Announcement());
  }
  for (int i = 0; i < 10; ++i) responder.Service(100, Announcement());
  EXPECT_EQ(responder.answered, kAnswersPerSecond);
  EXPECT_EQ(responder.limited, 48 * 3 - kAnswersPerSecond);
}

// A neighbour answers the listener's query with `count` forged games of one address, game ports
// 40000 + 0..count-1 sent highest first, 50 a frame: each frame's later, so each frame's games
// answer farther than the last's.
void ForgeAnswers(DiscoveryListener& listener, int count, uint32_t query) {
  RawSocket forger;
  DiscoveryDatagram answer;
  answer.kind = DiscoveryKind::Answer;
  answer.query = query;
  answer.game = Announcement();
  const uint16_t listenerPort = PortOf(listener.socket);
  for (int frame = 0, i = count - 1; i >= 0; ++frame) {
    for (int sent = 0; sent < 50 && i >= 0; ++sent, --i) {
      answer.game.gamePort = uint16_t(40000 + i);
      forger.SendTo(listenerPort, WriteDiscoveryDatagram(answer));
    }
    listener.Service(10 + uint32_t(frame));
  }
}

// The list holds the nearest kMaxListedGames, nearer being the shorter round trip and then the
// lower port; every other answer is counted, as a whole interval's figure once the next query goes.
TEST_F(DiscoveryTest, AFloodOfForgedAnswersKeepsTheNearestGamesAndCountsTheRest) {
  for (int count : {0, 3, int(kMaxListedGames), int(kMaxListedGames) + 1, 1000}) {
    SCOPED_TRACE(count);
    DiscoveryListener flooded;
    flooded.port = TestPort();
    ASSERT_TRUE(flooded.Open());
    flooded.Service(0);  // query 1
    ForgeAnswers(flooded, count, 1);
    flooded.Service(kDiscoveryIntervalMs);  // query 2: the first interval's figure is whole
    const int kept = std::min(count, int(kMaxListedGames));
    ASSERT_EQ(int(flooded.games.size()), kept);
    EXPECT_EQ(int(flooded.unlisted), count - kept);
    // The first frame's 50 answered nearest; of them, the lowest ports, in the list's port order.
    const int lowest = std::max(0, count - 50);
    for (int k = 0; k < kept; ++k) {
      EXPECT_EQ(flooded.games[size_t(k)].game.gamePort, 40000 + lowest + k) << k;
      EXPECT_EQ(flooded.games[size_t(k)].pingMs, 10u) << k;
    }
  }
  listener.Service(0);
  ForgeAnswers(listener, 1000, 1);
  listener.Service(kDiscoveryIntervalMs);
  // A nearer game answering the next query takes the farthest one's place at once.
  RawSocket neighbour;
  DiscoveryDatagram near;
  near.kind = DiscoveryKind::Answer;
  near.query = 2;
  near.game = Announcement(30000);
  neighbour.SendTo(PortOf(listener.socket), WriteDiscoveryDatagram(near));
  listener.Service(kDiscoveryIntervalMs + 1);
  ASSERT_EQ(listener.games.size(), kMaxListedGames);
  EXPECT_EQ(listener.games.front().game.gamePort, 30000);
  EXPECT_EQ(listener.games.front().pingMs, 1u);
  EXPECT_EQ(listener.games.back().game.gamePort, 40950 + kMaxListedGames - 2) << "the farthest stayed";
  // Closing forgets the figure with the list.
  listener.Close();
  EXPECT_EQ(listener.unlisted, 0u);
  EXPECT_TRUE(listener.games.empty());
}

// Datagrams either side must drop: the query or answer as written, changed by `spoil`.
struct BadDatagram {
  const char* what;
  DiscoveryKind kind;
  void (*spoil)(std::vector<uint8_t>& bytes);
};

// Offsets in an answer: magic 0..3, kind 4, version 5..6, query 7..10, game port 11..12,
// players 13, most players 14, host name 15..30, arena name 31...
const BadDatagram kBadDatagrams[] = {
    {"empty", DiscoveryKind::Query, [](std::vector<uint8_t>& b) { b.clear(); }},
    {"short query", DiscoveryKind::Query, [](std::vector<uint8_t>& b) { b.pop_back(); }},
    {"long query", DiscoveryKind::Query, [](std::vector<uint8_t>& b) { b.push_back(0); }},
    {"huge query", DiscoveryKind::Query, [](std::vector<uint8_t>& b) { b.resize(1400); }},
    {"query of a foreign magic", DiscoveryKind::Query, [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
    {"unknown kind", DiscoveryKind::Query, [](std::vector<uint8_t>& b) { b[4] = 9; }},
    {"query padded with non-zero", DiscoveryKind::Query, [](std::vector<uint8_t>& b) { b.back() = 1; }},
    {"short answer", DiscoveryKind::Answer, [](std::vector<uint8_t>& b) { b.pop_back(); }},
    {"long answer", DiscoveryKind::Answer, [](std::vector<uint8_t>& b) { b.push_back(0); }},
    {"answer of a foreign magic", DiscoveryKind::Answer, [](std::vector<uint8_t>& b) { b[3] = 'x'; }},
    {"answer naming game port 0", DiscoveryKind::Answer, [](std::vector<uint8_t>& b) { b[11] = b[12] = 0; }},
    {"no players", DiscoveryKind::Answer, [](std::vector<uint8_t>& b) { b[13] = 0; }},
    {"more players than the most", DiscoveryKind::Answer, [](std::vector<uint8_t>& b) { b[13] = 5; }},
    {"no player at most", DiscoveryKind::Answer, [](std::vector<uint8_t>& b) { b[14] = 0; }},
    {"unprintable host name", DiscoveryKind::Answer, [](std::vector<uint8_t>& b) { b[15] = 7; }},
    {"host name without its zero", DiscoveryKind::Answer,
     [](std::vector<uint8_t>& b) { std::fill(b.begin() + 15, b.begin() + 31, 'a'); }},
    {"byte after the arena name's zero", DiscoveryKind::Answer, [](std::vector<uint8_t>& b) { b[b.size() - 2] = 'z'; }},
    // The mode closes the answer: 0 co-op, 1 versus.
    {"a third mode", DiscoveryKind::Answer, [](std::vector<uint8_t>& b) { b.back() = 2; }},
    {"an older version naming a mode", DiscoveryKind::Answer, [](std::vector<uint8_t>& b) {
       b[5] = kFirstVersionWithMode - 1; b.back() = 1; }},
};

std::vector<uint8_t> Spoiled(const BadDatagram& bad) {
  DiscoveryDatagram datagram;
  datagram.kind = bad.kind;
  datagram.query = 1;
  datagram.game = Announcement();
  std::vector<uint8_t> bytes = WriteDiscoveryDatagram(datagram);
  DiscoveryDatagram unspoiled;
  EXPECT_TRUE(ParseDiscoveryDatagram(bytes.data(), bytes.size(), &unspoiled)) << bad.what;
  bad.spoil(bytes);
  return bytes;
}

TEST(DiscoveryDatagrams, MalformedOnesAreRejected) {
  for (const BadDatagram& bad : kBadDatagrams) {
    const std::vector<uint8_t> bytes = Spoiled(bad);
    DiscoveryDatagram read;
    EXPECT_FALSE(ParseDiscoveryDatagram(bytes.data(), bytes.size(), &read)) << bad.what;
  }
}

TEST(DiscoveryDatagrams, TextsThatDoNotFitAreCutAndCleaned) {
  DiscoveryDatagram answer;
  answer.kind = DiscoveryKind::Answer;
  answer.game = Announcement();
  answer.game.hostName = "Ad\na" + std::string(40, 'x');
  answer.game.arenaName = std::string(40, 'p');
  const std::vector<uint8_t> bytes = WriteDiscoveryDatagram(answer);
  DiscoveryDatagram read;
  ASSERT_TRUE(ParseDiscoveryDatagram(bytes.data(), bytes.size(), &read));
  EXPECT_EQ(read.game.hostName, "Ad?a" + std::string(kNameFieldSize - 5, 'x'));
  EXPECT_EQ(read.game.arenaName, std::string(kArenaNameFieldSize - 1, 'p'));
}

// The mode travels in the answer; an older version's answer, of the same length with its arena
// name's closing zero where the mode now sits, is read with no mode to name.
TEST(DiscoveryDatagrams, TheAnswerCarriesTheModeAndAnOlderOneNamesNone) {
  struct Case {
    uint16_t version;
    bool versus;
    const char* shown;
  } cases[] = {
      {kProtocolVersion, true, "versus"},
      {kProtocolVersion, false, "co-op"},
      {kFirstVersionWithMode - 1, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    DiscoveryDatagram answer;
    answer.kind = DiscoveryKind::Answer;
    answer.protocolVersion = c.version;
    answer.game = Announcement();
    answer.game.versus = c.versus;
    const std::vector<uint8_t> bytes = WriteDiscoveryDatagram(answer);
    EXPECT_EQ(bytes.size(), 63u) << "every version's answer has one length";
    DiscoveryDatagram read;
    ASSERT_TRUE(ParseDiscoveryDatagram(bytes.data(), bytes.size(), &read));
    EXPECT_EQ(read.game.versus, c.versus);
    EXPECT_EQ(AnnouncedMode(read.game), c.shown);
    EXPECT_EQ(read.game.players, answer.game.players);
    EXPECT_EQ(read.game.arenaName, answer.game.arenaName);
  }
}

// Over the sockets: every bad datagram is dropped and counted, none answered or listed; so is a
// well-formed answer to a query the listener did not send.
TEST_F(DiscoveryTest, MalformedDatagramsAreDroppedAndCountedBySockets) {
  RawSocket foreign;
  listener.Service(0);  // its query number 1 goes out
  const uint16_t listenerPort = PortOf(listener.socket);
  uint32_t queries = 0, answers = 0;
  for (const BadDatagram& bad : kBadDatagrams) {
    foreign.SendTo(bad.kind == DiscoveryKind::Query ? TestPort() : listenerPort, Spoiled(bad));
    ++(bad.kind == DiscoveryKind::Query ? queries : answers);
  }
  DiscoveryDatagram stale;
  stale.kind = DiscoveryKind::Answer;
  stale.query = 7;
  stale.game = Announcement();
  foreign.SendTo(listenerPort, WriteDiscoveryDatagram(stale));
  ++answers;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  responder.Service(0, Announcement());
  listener.Service(0);
  // The responder also heard the listener's own good query (or more: it went to several addresses).
  EXPECT_EQ(responder.dropped, queries);
  EXPECT_EQ(listener.dropped, answers);
  EXPECT_TRUE(foreign.ReceiveAll().empty());
}

}  // namespace
