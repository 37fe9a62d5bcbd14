#include "net/session.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "net/arena_transfer.h"
#include "net/lockstep.h"

namespace {

HelloPacket Hello(const char* name) {
  HelloPacket hello;
  hello.programVersion = "1.0.0";
  hello.levelFile = "sample.level";
  hello.checksum = 42;
  hello.name = name;
  return hello;
}

struct Peer {
  Session session;
  std::vector<SessionEvent> events;
  bool serviced = true;  // false: the peer stalls (its idle callback does not run)

  bool Host(const char* name) {
    session.local = Hello(name);
    session.arena = ArenaName{"sample.level", 42};
    return session.Host(0);
  }
  bool Join(uint16_t port, const HelloPacket& hello) {
    session.local = hello;
    return session.Join("127.0.0.1", port);
  }

  bool Has(SessionEventKind kind) const {
    for (const SessionEvent& event : events) {
      if (event.kind == kind) return true;
    }
    return false;
  }
};

// Services every peer every millisecond until `done` or `limitMs` pass; true when done.
bool Pump(std::vector<Peer*> peers, const std::function<bool()>& done, int limitMs = 3000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (std::chrono::steady_clock::now() < until) {
    for (Peer* peer : peers) {
      if (peer->serviced) peer->session.Service(0, &peer->events);
    }
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A host on a free port and a guest joined to it.
struct Joined : ::testing::Test {
  Peer host, guest;
  void SetUp() override {
    ASSERT_TRUE(host.Host("Hosta"));
    host.session.arena = ArenaName{"crossroads.level", 77};
    ASSERT_TRUE(guest.Join(host.session.port, Hello("Guesta")));
    ASSERT_TRUE(Pump({&host, &guest}, [&] { return host.Has(SessionEventKind::Joined) && guest.Has(SessionEventKind::Joined); }));
    EXPECT_EQ(host.session.names[1], "Guesta");
    EXPECT_EQ(guest.session.names[0], "Hosta");
    host.events.clear();
    guest.events.clear();
  }
};

TEST(Session, RefusesAGuestThatPlaysSomethingElse) {
  struct Case {
    const char* what;
    std::function<void(HelloPacket&)> change;
    RefuseReason reason;
  };
  const Case cases[] = {
      {"protocol", [](HelloPacket& h) { h.protocolVersion = kProtocolVersion + 1; }, RefuseReason::ProtocolVersion},
      {"program", [](HelloPacket& h) { h.programVersion = "0.9.0"; }, RefuseReason::ProgramVersion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Peer host, guest;
    ASSERT_TRUE(host.Host("Hosta"));
    HelloPacket hello = Hello("Guesta");
    c.change(hello);
    ASSERT_TRUE(guest.Join(host.session.port, hello));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Pump({&host, &guest}, [&] { return guest.Has(SessionEventKind::Refused); }));
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(guest.events.back().reason, c.reason);
    EXPECT_FALSE(host.Has(SessionEventKind::Joined));
    EXPECT_EQ(host.session.GuestCount(), 0) << "the host is free for the next guest";
    EXPECT_NE(lines.find(std::string("Network: refused Guesta: ") + RefuseReasonText(c.reason)), std::string::npos) << lines;
    EXPECT_NE(lines.find(std::string("Network: refused by the host: ") + RefuseReasonText(c.reason)), std::string::npos);
  }
}

// The guest plays the host's arena: whatever level its hello named, it is let in and told the host's.
TEST_F(Joined, TheWelcomeNamesTheHostsArena) {
  EXPECT_EQ(guest.session.arena.levelName, "crossroads.level");
  EXPECT_EQ(guest.session.arena.checksum, 77u);
}

// A host sending many reliable packets as fast as its window lets (an arena's chunks) leaves the
// link as it was: every chunk arrives in order, and then the packets of a match still do.
TEST_F(Joined, AStreamOfChunksLeavesTheLinkWorking) {
  constexpr uint32_t kChunks = 300;
  uint32_t sent = 0, received = 0;
  bool inOrder = true;
  const bool all = Pump({&host, &guest}, [&] {
    while (sent < kChunks && host.session.Backlog(1) < 32) {
      Packet chunk;
      chunk.kind = PacketKind::ArenaChunk;
      chunk.chunk.index = sent++;
      chunk.chunk.bytes.assign(kArenaChunkBytes, uint8_t(sent));
      host.session.Send(chunk);
    }
    for (const SessionEvent& event : guest.events) {
      if (event.kind != SessionEventKind::Packet || event.packet.kind != PacketKind::ArenaChunk) continue;
      inOrder = inOrder && event.packet.chunk.index == received;
      ++received;
    }
    guest.events.clear();
    return received == kChunks;
  }, 10000);
  ASSERT_TRUE(all) << received << " of " << kChunks << " chunks";
  EXPECT_TRUE(inOrder);
  Packet start;
  start.kind = PacketKind::Start;
  start.start.random = SaveRandom();
  start.start.playerCount = 2;
  start.start.localIndex = 1;
  start.start.names[0] = "Hosta";
  start.start.names[1] = "Guesta";
  start.start.match = 1;
  host.session.Send(start);
  EXPECT_TRUE(Pump({&host, &guest}, [&] { return guest.Has(SessionEventKind::Packet); }, 1000));
  EXPECT_FALSE(host.Has(SessionEventKind::Dropped) || guest.Has(SessionEventKind::Dropped));
}

// Drops the first datagram big enough to hold a chunk, once.
bool chunkDropped = false;
int DropOneChunk(ENetHost* host, ENetEvent*) {
  if (chunkDropped || host->receivedDataLength < kArenaChunkBytes) return 0;
  chunkDropped = true;
  return 1;
}

// A long link's window of chunks goes out at once, not a few kB a round trip; a chunk lost at its
// front leaves the rest waiting at the guest, which keeps them all: the lost one is resent and the
// download goes on in order, rather than stalling on a window of chunks refused.
TEST_F(Joined, AWindowOfChunksIsInFlightAtOnceAndALostOneIsResentInOrder) {
  const uint32_t chunks = uint32_t(ArenaWindow(200));
  chunkDropped = false;
  guest.session.host->intercept = DropOneChunk;
  for (uint32_t index = 0; index < chunks; ++index) {
    Packet chunk;
    chunk.kind = PacketKind::ArenaChunk;
    chunk.chunk.index = index;
    chunk.chunk.bytes.assign(kArenaChunkBytes, uint8_t(index));
    host.session.Send(chunk);
  }
  host.session.Flush();
  const ENetPeer* link = host.session.peers[1];
  EXPECT_GE(enet_list_size(const_cast<ENetList*>(&link->sentReliableCommands)), 60u)
      << "ENet's window holds some 60 chunks in flight";
  uint32_t received = 0;
  bool inOrder = true;
  ASSERT_TRUE(Pump({&host, &guest}, [&] {
    for (const SessionEvent& event : guest.events) {
      if (event.kind != SessionEventKind::Packet || event.packet.kind != PacketKind::ArenaChunk) continue;
      inOrder = inOrder && event.packet.chunk.index == received;
      ++received;
    }
    guest.events.clear();
    return received == chunks;
  }, 5000)) << received << " of " << chunks << " chunks";
  EXPECT_TRUE(chunkDropped);
  EXPECT_TRUE(inOrder);
  // How many resends a loss costs follows ENet's timers on the wall clock, which a busy machine
  // stretches: the download bench measures that, not this test.
}

// Each guest's ready carries its build's fingerprint on the host's arena. With two guests, the one
// of another build is refused on both sides and its place freed; the other stays, marked ready, and
// a second ready of its own is dropped.
TEST(Session, TheReadyOfAnotherBuildIsRefusedAndTheOtherGuestStays) {
  Peer host, same, other;
  ASSERT_TRUE(host.Host("Hosta"));
  host.session.local.fingerprint = 0x5151;
  ASSERT_TRUE(same.Join(host.session.port, Hello("Samea")));
  ASSERT_TRUE(Pump({&host, &same}, [&] { return same.Has(SessionEventKind::Joined); }));
  ASSERT_TRUE(other.Join(host.session.port, Hello("Othera")));
  ASSERT_TRUE(Pump({&host, &same, &other}, [&] { return other.Has(SessionEventKind::Joined); }));
  EXPECT_FALSE(host.session.ready[1] || host.session.ready[2]) << "ready before any ready came";
  host.events.clear();
  Packet ready;
  ready.kind = PacketKind::Ready;
  ready.readyFingerprint = 7;
  other.session.Send(ready);
  ready.readyFingerprint = 0x5151;
  same.session.Send(ready);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Pump({&host, &same, &other}, [&] {
    return host.Has(SessionEventKind::Packet) && other.Has(SessionEventKind::Refused);
  }));
  const std::string lines = testing::internal::GetCapturedStderr();
  EXPECT_EQ(other.events.back().reason, RefuseReason::Build);
  EXPECT_NE(lines.find("Network: refused Othera: another build of the game"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Network: refused by the host: another build of the game"), std::string::npos) << lines;
  for (const SessionEvent& event : host.events) {
    if (event.kind == SessionEventKind::Refused || event.kind == SessionEventKind::Packet) {
      EXPECT_EQ(event.player, event.kind == SessionEventKind::Refused ? 2 : 1);
    }
  }
  EXPECT_EQ(host.session.GuestCount(), 1);
  EXPECT_TRUE(host.session.ready[1]);
  EXPECT_FALSE(host.session.ready[2]) << "a refused guest's place keeps no ready";

  host.events.clear();
  const uint32_t dropped = host.session.droppedPackets;
  same.session.Send(ready);
  ASSERT_TRUE(Pump({&host, &same}, [&] { return host.session.droppedPackets == dropped + 1; }));
  EXPECT_TRUE(host.events.empty());
  EXPECT_TRUE(host.session.ready[1]);
}

// A host takes guests up to its most players, each at the next place; one more is refused, and so
// is any while the host plays a match. The guests there stay.
TEST(Session, AHostTakesGuestsUpToItsMostAndRefusesTheNext) {
  for (int most = 2; most <= kMaxPlayers; ++most) {
    SCOPED_TRACE(testing::Message() << "at most " << most);
    Peer host;
    host.session.maxPlayers = most;
    ASSERT_TRUE(host.Host("Hosta"));
    Peer guests[kMaxPlayers];
    std::vector<Peer*> all = {&host};
    for (int i = 1; i < most; ++i) {
      Peer& guest = guests[i];
      ASSERT_TRUE(guest.Join(host.session.port, Hello(("Guest" + std::to_string(i)).c_str())));
      all.push_back(&guest);
      ASSERT_TRUE(Pump(all, [&] { return guest.Has(SessionEventKind::Joined); }));
      ASSERT_EQ(host.events.back().kind, SessionEventKind::Joined);
      EXPECT_EQ(host.events.back().player, i);
      EXPECT_EQ(host.session.names[i], "Guest" + std::to_string(i));
    }
    for (bool lobbyOpen : {true, false}) {
      host.session.lobbyOpen = lobbyOpen;
      // A place is free while the host plays: only its lobby lets a guest in.
      if (!lobbyOpen) host.session.maxPlayers = kMaxPlayers + 1;
      Peer extra;
      ASSERT_TRUE(extra.Join(host.session.port, Hello("Extra")));
      all.push_back(&extra);
      testing::internal::CaptureStderr();
      ASSERT_TRUE(Pump(all, [&] { return extra.Has(SessionEventKind::Refused); }));
      const std::string lines = testing::internal::GetCapturedStderr();
      const RefuseReason reason = lobbyOpen ? RefuseReason::HostFull : RefuseReason::InMatch;
      EXPECT_EQ(extra.events.back().reason, reason);
      EXPECT_NE(lines.find(std::string("Network: refused Extra: ") + RefuseReasonText(reason)), std::string::npos) << lines;
      all.pop_back();
      EXPECT_EQ(host.session.GuestCount(), most - 1);
      host.session.maxPlayers = most;
    }
  }
}

// A guest that leaves the lobby frees its place; the ones after it move up before the next match.
TEST(Session, GuestsMoveUpIntoThePlaceOfOneThatLeft) {
  Peer host;
  ASSERT_TRUE(host.Host("Hosta"));
  Peer guests[3];
  std::vector<Peer*> all = {&host};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(guests[i].Join(host.session.port, Hello(("Guest" + std::to_string(i + 1)).c_str())));
    all.push_back(&guests[i]);
    ASSERT_TRUE(Pump(all, [&] { return guests[i].Has(SessionEventKind::Joined); }));
  }
  // The last has the arena: its ready moves up with it.
  Packet ready;
  ready.kind = PacketKind::Ready;
  ready.readyFingerprint = host.session.local.fingerprint;
  guests[2].session.Send(ready);
  ASSERT_TRUE(Pump(all, [&] { return host.session.ready[3]; }));
  guests[0].session.Leave();
  ASSERT_TRUE(Pump(all, [&] { return host.Has(SessionEventKind::Left); }));
  EXPECT_EQ(host.events.back().player, 1);
  EXPECT_EQ(host.session.peers[1], nullptr);
  host.session.Compact();
  EXPECT_EQ(host.session.GuestCount(), 2);
  EXPECT_EQ(host.session.names[1], "Guest2");
  EXPECT_EQ(host.session.names[2], "Guest3");
  EXPECT_EQ(host.session.peers[3], nullptr);
  EXPECT_FALSE(host.session.ready[1]);
  EXPECT_TRUE(host.session.ready[2]);
  EXPECT_FALSE(host.session.ready[3]);
  // A packet from the one that moved up comes as from its new place.
  host.events.clear();
  Packet quit;
  quit.kind = PacketKind::Quit;
  guests[2].session.Send(quit);
  ASSERT_TRUE(Pump(all, [&] { return host.Has(SessionEventKind::Left); }));
  EXPECT_EQ(host.events.back().player, 2);
}

// The handshake's clock, which the deadline tests move by hand.
uint32_t fakeNowMs = 0;
uint32_t FakeClock() { return fakeNowMs; }

// A bare ENet host on loopback: a machine that connects or listens and then says nothing.
struct Mute {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  int connects = 0, disconnects = 0;

  ~Mute() {
    if (host != nullptr) enet_host_destroy(host);
  }
  bool Listen() {
    ENetAddress bind = {ENET_HOST_ANY, 0};
    host = enet_host_create(&bind, 4, 2, 0, 0);
    return host != nullptr;
  }
  bool ConnectTo(uint16_t port) {
    host = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetAddress to;
    enet_address_set_host(&to, "127.0.0.1");
    to.port = port;
    peer = host == nullptr ? nullptr : enet_host_connect(host, &to, 2, 0);
    return peer != nullptr;
  }
  void Service() {
    ENetEvent event;
    while (enet_host_service(host, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) ++connects;
      if (event.type == ENET_EVENT_TYPE_DISCONNECT) ++disconnects;
      if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    }
  }
};

// Services the sessions and the mute machines every millisecond until `done` or `limitMs` pass.
bool PumpWith(std::vector<Peer*> peers, std::vector<Mute*> mutes, const std::function<bool()>& done, int limitMs = 3000) {
  return Pump(peers, [&] {
    for (Mute* mute : mutes) mute->Service();
    return done();
  }, limitMs);
}

// A connection that never says hello holds no slot: a guest joins past it, and once the hello's
// deadline passes the host lets go of it. No address holds more than kPeersPerAddress of the host's
// peers.
TEST(SessionDeadlines, AConnectionWithoutHelloIsLetGoAndKeepsNoGuestOut) {
  fakeNowMs = 1000;
  Peer host, guest;
  host.session.clock = FakeClock;
  ASSERT_TRUE(host.Host("Hosta"));
  Mute silent, third;
  ASSERT_TRUE(silent.ConnectTo(host.session.port));
  ASSERT_TRUE(PumpWith({&host}, {&silent}, [&] { return silent.connects == 1; }));
  ASSERT_TRUE(guest.Join(host.session.port, Hello("Guesta")));
  ASSERT_TRUE(PumpWith({&host, &guest}, {&silent}, [&] { return guest.Has(SessionEventKind::Joined); }));
  EXPECT_EQ(host.session.names[1], "Guesta");
  // Connections from the same address are answered up to the limit; the next gets no answer at all.
  Mute more[kPeersPerAddress - 2];
  for (Mute& one : more) {
    ASSERT_TRUE(one.ConnectTo(host.session.port));
    ASSERT_TRUE(PumpWith({&host, &guest}, {&silent, &one}, [&] { return one.connects == 1; }));
  }
  ASSERT_TRUE(third.ConnectTo(host.session.port));
  PumpWith({&host, &guest}, {&silent, &third}, [] { return false; }, 300);
  EXPECT_EQ(third.connects, 0) << "one peer too many from one address";

  testing::internal::CaptureStderr();
  fakeNowMs += kHandshakeTimeoutMs - 1;
  PumpWith({&host, &guest}, {&silent}, [] { return false; }, 100);
  EXPECT_EQ(silent.disconnects, 0) << "let go before its time";
  fakeNowMs += 1;
  EXPECT_TRUE(PumpWith({&host, &guest}, {&silent}, [&] { return silent.disconnects == 1; }));
  const std::string lines = testing::internal::GetCapturedStderr();
  EXPECT_NE(lines.find("Network: let go of a connection that said no hello"), std::string::npos) << lines;
  EXPECT_TRUE(host.session.Connected()) << "the guest stays";
}

// A guest is told what happened when it is not let in: nothing answered its connect, or a host
// answered but sent no welcome; each at its own deadline, not before.
TEST(SessionDeadlines, AGuestNotLetInIsToldWhetherAnythingAnswered) {
  struct Case {
    const char* what;
    bool listening;
    uint32_t deadlineMs;
    JoinFailure failure;
    const char* line;
  } cases[] = {
      {"nobody on the port", false, kConnectTimeoutMs, JoinFailure::NoAnswer, "Network: no answer from 127.0.0.1:"},
      {"a host that never welcomes", true, kHandshakeTimeoutMs, JoinFailure::NotLetIn, " answered but did not let us in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fakeNowMs = 5000;
    Mute mute;
    ASSERT_TRUE(mute.Listen());
    const uint16_t port = mute.host->address.port;
    if (!c.listening) {
      enet_host_destroy(mute.host);
      mute.host = nullptr;
    }
    std::vector<Mute*> mutes;
    if (c.listening) mutes.push_back(&mute);
    Peer guest;
    guest.session.clock = FakeClock;
    ASSERT_TRUE(guest.Join(port, Hello("Guesta")));
    testing::internal::CaptureStderr();
    PumpWith({&guest}, mutes, [&] { return guest.session.answered; }, c.listening ? 3000 : 100);
    EXPECT_EQ(guest.session.answered, c.listening);
    fakeNowMs += c.deadlineMs - 1;
    PumpWith({&guest}, mutes, [] { return false; }, 50);
    EXPECT_FALSE(guest.Has(SessionEventKind::Refused)) << "told before its time";
    fakeNowMs += 1;
    EXPECT_TRUE(PumpWith({&guest}, mutes, [&] { return guest.Has(SessionEventKind::Refused); }, 100));
    const std::string lines = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(guest.events.empty());
    EXPECT_EQ(guest.events.back().failure, c.failure);
    EXPECT_NE(lines.find(c.line), std::string::npos) << lines;
  }
}

// A host's refusals of one address for one reason get a line each kRefusalLineMs; the attempts
// between are told as a count once that time is over, and its time starts again while they go on.
// Another reason or address has lines of its own; past kMaxRefusalCounts the oldest is told at once.
TEST(RefusalLines, AFloodFromOneAddressIsALineEachFewSecondsWithItsCount) {
  constexpr uint32_t kLoopback = 0x0100007f, kOther = 0x0200000a;  // 127.0.0.1, 10.0.0.2 as ENet keeps them
  constexpr RefuseReason kVersion = RefuseReason::ProtocolVersion;
  const std::string counted = " from 127.0.0.1 in 5 s: another protocol version";
  RefusalLines refusals;
  std::vector<std::string> out;
  refusals.Note(kLoopback, kVersion, 1000, "first", &out);
  for (uint32_t ms = 1001; ms < 1004; ++ms) refusals.Note(kLoopback, kVersion, ms, "again", &out);
  refusals.Note(kLoopback, RefuseReason::HostFull, 1004, "full", &out);
  refusals.Note(kOther, kVersion, 1005, "other", &out);
  refusals.Due(1000 + kRefusalLineMs - 1, &out);
  EXPECT_EQ(out, (std::vector<std::string>{"first", "full", "other"}));
  out.clear();
  refusals.Due(1000 + kRefusalLineMs, &out);
  EXPECT_EQ(out, (std::vector<std::string>{"refused 3 more attempts" + counted}));
  out.clear();
  refusals.Note(kLoopback, kVersion, 6500, "again", &out);
  refusals.Due(6000 + kRefusalLineMs, &out);
  refusals.Due(11000 + kRefusalLineMs, &out);  // counted none since: forgotten
  refusals.Note(kLoopback, kVersion, 16001, "later", &out);
  EXPECT_EQ(out, (std::vector<std::string>{"refused 1 more attempt" + counted, "later"}));

  RefusalLines many;
  out.clear();
  many.Note(1, kVersion, 0, "one", &out);
  many.Note(1, kVersion, 1, "one again", &out);
  for (uint32_t address = 2; address <= kMaxRefusalCounts + 1; ++address) many.Note(address, kVersion, 2, "next", &out);
  ASSERT_EQ(out.size(), kMaxRefusalCounts + 2);
  EXPECT_EQ(out[out.size() - 2], "refused 1 more attempt from 1.0.0.0 in 0 s: another protocol version");
  many.Note(1, kVersion, 3, "one, forgotten", &out);
  EXPECT_EQ(out.back(), "one, forgotten");
}

// Guests of another protocol knocking again and again from one machine: the host's console has
// one line for them, then one with the count when the time is over (by the host's own clock).
TEST(SessionDeadlines, RefusedHellosFromOneAddressAreOneLineAndACount) {
  fakeNowMs = 1000;
  Peer host;
  host.session.clock = FakeClock;
  ASSERT_TRUE(host.Host("Hosta"));
  HelloPacket hello = Hello("Guesta");
  hello.protocolVersion = kProtocolVersion + 1;
  testing::internal::CaptureStderr();
  for (int attempt = 0; attempt < 3; ++attempt) {
    Peer guest;
    ASSERT_TRUE(guest.Join(host.session.port, hello));
    ASSERT_TRUE(Pump({&host, &guest}, [&] { return guest.Has(SessionEventKind::Refused); }));
  }
  fakeNowMs += kRefusalLineMs;
  Pump({&host}, [] { return false; }, 20);
  const std::string lines = testing::internal::GetCapturedStderr();
  const std::string first = "Network: refused Guesta: another protocol version (theirs " +
                            std::to_string(kProtocolVersion + 1) + ", ours " + std::to_string(kProtocolVersion) + ")\n";
  const std::string count = "Network: refused 2 more attempts from 127.0.0.1 in 5 s: another protocol version\n";
  size_t said = 0;
  for (size_t at = lines.find("Network: refused Guesta"); at != std::string::npos; at = lines.find("Network: refused Guesta", at + 1)) ++said;
  EXPECT_EQ(said, 1u) << lines;
  EXPECT_NE(lines.find(first), std::string::npos) << lines;
  EXPECT_NE(lines.find(count), std::string::npos) << lines;
}

// Both sides hold the welcome's token; an input sent over the guest's own connection without it
// (as anyone who can send from the guest's address could) is dropped and counted, the real one is
// let through.
// A malformed packet from the host is dropped with one line naming its kind, however many come; an
// input past the tick window (a late one of the match before) is only counted; a good roster after
// them still arrives.
TEST_F(Joined, AMalformedRosterIsDroppedWithOneLine) {
  Packet roster;
  roster.kind = PacketKind::Roster;
  roster.roster.arenaTitle = "Crossroads";
  roster.roster.you = 1;
  roster.roster.players = {{"Hosta", 0, true, false, 0}, {"Guesta", 5, false, false, 0}};
  std::vector<uint8_t> hostless = WritePacket(roster);
  hostless[1 + 100 + 1 + 1 + 16 + 2] = 0;  // the first entry's flags: nobody is the host
  Packet late;
  late.kind = PacketKind::Input;
  late.input.runs = {InputRun{1, 5000, {PlayerInput()}}};
  const std::vector<std::vector<uint8_t>> junk = {hostless, hostless, WritePacket(late)};
  for (const std::vector<uint8_t>& bytes : junk) {
    enet_peer_send(host.session.peers[1], 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
  }
  host.session.SendTo(1, roster);
  testing::internal::CaptureStderr();
  const bool heard = Pump({&host, &guest}, [&] { return guest.Has(SessionEventKind::Packet); });
  const std::string lines = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(heard);
  EXPECT_EQ(guest.events.back().packet.kind, PacketKind::Roster);
  EXPECT_EQ(guest.session.droppedPackets, 3u);
  EXPECT_EQ(lines, "Network: dropped a malformed roster packet of " + std::to_string(hostless.size()) +
                       " bytes from Hosta; more are only counted\n");
}

TEST_F(Joined, AnInputWithoutTheSessionsTokenIsDroppedAndCounted) {
  EXPECT_NE(host.session.token, 0u);
  EXPECT_EQ(host.session.token, guest.session.token);
  Packet input;
  input.kind = PacketKind::Input;
  input.input.runs = {InputRun{1, 1, {PlayerInput()}}};
  Packet forged = input;
  forged.input.token = guest.session.token + 1;
  forged.input.runs[0].inputs[0].held = kHoldBack;
  const std::vector<uint8_t> bytes = WritePacket(forged);
  enet_peer_send(guest.session.peers[0], 1, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
  const uint32_t dropped = host.session.droppedPackets;
  ASSERT_TRUE(Pump({&host, &guest}, [&] { return host.session.droppedPackets == dropped + 1; }));
  EXPECT_TRUE(host.events.empty()) << "the forged input reached the game";

  guest.session.Send(input);
  ASSERT_TRUE(Pump({&host, &guest}, [&] { return host.Has(SessionEventKind::Packet); }));
  EXPECT_EQ(host.events.back().packet.input.runs[0].inputs[0].held, 0);
  EXPECT_EQ(host.session.droppedPackets, dropped + 1);
}

// Two lockstep schedules over the two sessions, each sending only some of its input packets; a
// datagram of junk reaches the host's port every millisecond. Both run the same inputs.
TEST_F(Joined, LockstepOverLoopbackWithPacketsWithheldAndJunkOnThePort) {
  const int junk = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(junk, 0);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(host.session.port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

  Peer* peers[2] = {&host, &guest};
  Lockstep steps[2];
  std::vector<uint32_t> ran[2];  // a digest of each tick's inputs
  uint32_t sent[2] = {};
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 2; ++i) steps[i].Start(1, 2, i, 0);
  while (std::min(steps[0].nextTick, steps[1].nextTick) < 90) {
    const int32_t now = int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    ASSERT_LT(now, 8000) << "stalled at ticks " << steps[0].nextTick << " and " << steps[1].nextTick;
    uint8_t bytes[40];
    for (size_t b = 0; b < sizeof(bytes); ++b) bytes[b] = uint8_t(now * 7 + b * 13);
    sendto(junk, bytes, 1 + now % sizeof(bytes), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    for (int i = 0; i < 2; ++i) {
      Lockstep& step = steps[i];
      peers[i]->events.clear();
      peers[i]->session.Service(step.nextTick, &peers[i]->events);
      for (const SessionEvent& event : peers[i]->events) {
        ASSERT_EQ(event.kind, SessionEventKind::Packet);
        ASSERT_EQ(event.packet.kind, PacketKind::Input);
        step.Receive(event.player, event.packet.input, now);
      }
      for (TickAction action = step.NextAction(now); action == TickAction::TakeLocalInput || action == TickAction::Run;
           action = step.NextAction(now)) {
        if (action == TickAction::TakeLocalInput) {
          PlayerInput input;
          input.held = uint8_t(step.inputs[i].size() % 16);
          input.yaw = float(i);
          step.AddLocalInput(input);
          continue;
        }
        PlayerInput inputs[kMaxPlayers];
        step.TakeTick(inputs);
        ran[i].push_back(uint32_t(inputs[0].held) | uint32_t(inputs[1].held) << 8 | uint32_t(inputs[1].yaw) << 16);
      }
      if (step.SendDue(1 - i, now)) {
        Packet packet;
        packet.kind = PacketKind::Input;
        packet.input = step.Outgoing(1 - i, now);
        step.MarkSent(1 - i, now);
        if (++sent[i] % 3 != 0) peers[i]->session.Send(packet);  // every third is lost
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  close(junk);
  const size_t ticks = std::min(ran[0].size(), ran[1].size());
  for (size_t tick = 0; tick < ticks; ++tick) ASSERT_EQ(ran[0][tick], ran[1][tick]) << "tick " << tick;
  EXPECT_EQ(ran[0][50], (50u % 16) | (50u % 16) << 8 | 1u << 16);
  EXPECT_TRUE(host.session.Connected());
}

TEST_F(Joined, QuitIsALeaveAndSilenceADrop) {
  guest.session.Leave();
  ASSERT_TRUE(Pump({&host}, [&] { return host.Has(SessionEventKind::Left); }));
  EXPECT_FALSE(host.session.Connected());

  // A new guest that stalls for less than the timeout stays; one silent longer is dropped.
  host.events.clear();
  host.session.timeoutMs = 600;
  Peer next;
  next.session.timeoutMs = 600;
  ASSERT_TRUE(next.Join(host.session.port, Hello("Next")));
  ASSERT_TRUE(Pump({&host, &next}, [&] { return next.Has(SessionEventKind::Joined); }));
  next.serviced = false;
  Pump({&host, &next}, [] { return false; }, 300);
  next.serviced = true;
  Pump({&host, &next}, [] { return false; }, 300);
  EXPECT_FALSE(host.Has(SessionEventKind::Dropped)) << "a short stall is not a drop";
  next.serviced = false;
  const auto silent = std::chrono::steady_clock::now();
  EXPECT_TRUE(Pump({&host, &next}, [&] { return host.Has(SessionEventKind::Dropped); }, 3000));
  EXPECT_LT(std::chrono::steady_clock::now() - silent, std::chrono::milliseconds(900)) << "dropped soon after 600 ms";
}

}  // namespace
