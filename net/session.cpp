#include "net/session.h"

#include <enet/time.h>
#include <sys/random.h>

#include <iostream>

namespace {

constexpr size_t kChannels = 2;            // 0: reliable, in order; 1: the inputs
constexpr uint8_t kReliableChannel = 0;
constexpr uint8_t kInputChannel = 1;
constexpr int kMaxEventsPerService = 64;   // a flood cannot keep one idle call busy
// The guests, and others greeting or being refused at once; no address holds more than
// kPeersPerAddress of them, so one machine cannot fill them all.
constexpr size_t kHostSlots = 2 * kMaxPlayers;
constexpr uint32_t kLeaveServiceMs = 10;   // each wait for the quit's acknowledgement

// ENet is started once per process, on first use, and stays.
bool StartEnet() {
  static const bool started = enet_initialize() == 0;
  return started;
}

std::string AddressText(uint32_t host) {
  ENetAddress address{};
  address.host = host;
  char text[64] = {};
  enet_address_get_host_ip(&address, text, sizeof(text));
  return text;
}

SessionEvent EventOf(SessionEventKind kind, int player, const std::string& name = "") {
  SessionEvent event;
  event.kind = kind;
  event.player = player;
  event.name = name;
  return event;
}

}  // namespace

bool RandomToken(uint64_t* token) {
  uint8_t bytes[sizeof(uint64_t)];
  if (getrandom(bytes, sizeof(bytes), 0) != ssize_t(sizeof(bytes))) {
    std::cerr << "Network: the system has no random source for the session's token" << std::endl;
    return false;
  }
  *token = 0;
  for (uint8_t byte : bytes) *token = *token << 8 | byte;
  return true;
}

void RefusalLines::Note(uint32_t address, RefuseReason reason, uint32_t nowMs, const std::string& line,
                        std::vector<std::string>* out) {
  for (Count& count : counts) {
    if (count.address != address || count.reason != reason) continue;
    if (ENET_TIME_DIFFERENCE(nowMs, count.sinceMs) < kRefusalLineMs) {
      ++count.more;
      return;
    }
    // Its time is over and Due has not told it yet: the count comes before the new line.
    Tell(count, nowMs, out);
    count = Count{address, reason, nowMs, 0};
    out->push_back(line);
    return;
  }
  if (counts.size() >= kMaxRefusalCounts) {
    Tell(counts.front(), nowMs, out);
    counts.erase(counts.begin());
  }
  counts.push_back(Count{address, reason, nowMs, 0});
  out->push_back(line);
}

void RefusalLines::Due(uint32_t nowMs, std::vector<std::string>* out) {
  for (size_t i = 0; i < counts.size();) {
    Count& count = counts[i];
    if (ENET_TIME_DIFFERENCE(nowMs, count.sinceMs) < kRefusalLineMs) {
      ++i;
      continue;
    }
    if (count.more == 0) {
      counts.erase(counts.begin() + long(i));
      continue;
    }
    Tell(count, nowMs, out);
    count.sinceMs = nowMs;
    count.more = 0;
    ++i;
  }
}

void RefusalLines::Tell(const Count& count, uint32_t nowMs, std::vector<std::string>* out) const {
  if (count.more == 0) return;
  const uint32_t seconds = (ENET_TIME_DIFFERENCE(nowMs, count.sinceMs) + 500) / 1000;
  out->push_back("refused " + std::to_string(count.more) + " more attempt" + (count.more == 1 ? "" : "s") + " from " +
                 AddressText(count.address) + " in " + std::to_string(seconds) + " s: " + RefuseReasonText(count.reason));
}

Session::~Session() { Close(); }

bool Session::CreateHost(const ENetAddress* bindAddress, size_t peerCount, uint32_t links) {
  Close();
  if (!StartEnet()) {
    std::cerr << "Network: ENet could not start" << std::endl;
    return false;
  }
  host = enet_host_create(bindAddress, peerCount, kChannels, kBandwidthBytes * links, kBandwidthBytes * links);
  if (host == nullptr) return false;
  // No packet of ours is larger: a bigger one is refused by ENet before it is even reassembled.
  host->maximumPacketSize = LargestPacketSize();
  // What a peer's packets may hold here waiting, for a gap before them or for the game to take
  // them: past it ENet refuses the rest unacknowledged, and their resends back off for seconds. A
  // lost chunk of a download leaves the whole window in flight waiting behind it.
  host->maximumWaitingData = 4 * ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE;
  host->duplicatePeers = kPeersPerAddress;
  return true;
}

bool Session::Host(uint16_t listenPort) {
  ENetAddress bind;
  bind.host = ENET_HOST_ANY;
  bind.port = listenPort;
  if (!CreateHost(&bind, kHostSlots, kMaxPlayers - 1)) {
    std::cerr << "Network: cannot listen on port " << listenPort << std::endl;
    return false;
  }
  isHost = true;
  port = host->address.port;
  return true;
}

bool Session::Join(const std::string& hostAddress, uint16_t hostPort) {
  ENetAddress to;
  if (!StartEnet() || enet_address_set_host(&to, hostAddress.c_str()) != 0) {
    std::cerr << "Network: unknown host " << hostAddress << std::endl;
    return false;
  }
  if (!CreateHost(nullptr, 1, 1)) {
    std::cerr << "Network: cannot open a socket" << std::endl;
    return false;
  }
  to.port = hostPort;
  target = to;
  isHost = false;
  address = hostAddress;
  port = hostPort;
  return true;
}

void Session::Dial(std::vector<SessionEvent>* events) {
  dialed = true;
  waitSinceMs = clock();
  peers[0] = enet_host_connect(host, &target, kChannels, 0);
  if (peers[0] == nullptr) {
    FailJoin(JoinFailure::NoAnswer, events);
    return;
  }
  enet_peer_timeout(peers[0], 0, timeoutMs, timeoutMs);
}

int Session::PlayerOf(const ENetPeer* from) const {
  for (int player = 0; player < kMaxPlayers; ++player) {
    if (from != nullptr && peers[player] == from) return player;
  }
  return -1;
}

int Session::GuestCount() const {
  int count = 0;
  for (const ENetPeer* one : peers) count += one != nullptr && (isHost || joined);
  return count;
}

// The host's first place without a guest, while the match may hold one more; -1 when full.
int Session::FreePlace() const {
  if (GuestCount() + 1 >= maxPlayers) return -1;
  for (int player = 1; player < kMaxPlayers; ++player) {
    if (peers[player] == nullptr) return player;
  }
  return -1;
}

void Session::Forget(int player) {
  peers[player] = nullptr;
  names[player].clear();
  ready[player] = false;
  if (!isHost) joined = false;
}

void Session::Compact() {
  int to = 1;
  for (int from = 1; from < kMaxPlayers; ++from) {
    if (peers[from] == nullptr) continue;
    if (from != to) {
      peers[to] = peers[from];
      names[to] = names[from];
      ready[to] = ready[from];
      Forget(from);
    }
    ++to;
  }
}

void Session::Close() {
  if (host != nullptr) enet_host_destroy(host);
  host = nullptr;
  for (int player = 0; player < kMaxPlayers; ++player) Forget(player);
  joined = false;
  answered = false;
  dialed = false;
  greeters.clear();
  token = 0;
  toldMalformed = 0;
}

void Session::Service(uint32_t currentTick, std::vector<SessionEvent>* events) {
  // The guest connects only once its hello is ready: the host waits for no hello of ours.
  if (host != nullptr && !isHost && !dialed) Dial(events);
  ENetEvent event;
  for (int i = 0; i < kMaxEventsPerService && host != nullptr && enet_host_service(host, &event, 0) > 0; ++i) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        Connect(event.peer);
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        Receive(event.peer, *event.packet, currentTick, events);
        enet_packet_destroy(event.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        Disconnect(event.peer, events);
        break;
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }
  if (host != nullptr) CheckDeadlines(events);
}

void Session::CheckDeadlines(std::vector<SessionEvent>* events) {
  const uint32_t now = clock();
  if (isHost) {
    std::vector<std::string> counted;
    refusalLines.Due(now, &counted);
    Say(counted);
  }
  // A connection that says no hello in time is let go at once: it holds no slot a guest needs.
  for (size_t i = 0; i < greeters.size();) {
    if (ENET_TIME_DIFFERENCE(now, greeters[i].sinceMs) < kHandshakeTimeoutMs) {
      ++i;
      continue;
    }
    std::cerr << "Network: let go of a connection that said no hello" << std::endl;
    enet_peer_disconnect_now(greeters[i].peer, 0);
    greeters.erase(greeters.begin() + long(i));
  }
  if (!isHost && !joined && peers[0] != nullptr) {
    const uint32_t limit = answered ? kHandshakeTimeoutMs : kConnectTimeoutMs;
    if (ENET_TIME_DIFFERENCE(now, waitSinceMs) >= limit) {
      enet_peer_disconnect_now(peers[0], 0);
      FailJoin(answered ? JoinFailure::NotLetIn : JoinFailure::NoAnswer, events);
    }
    return;
  }
  // ENet's own timeout only looks when a resend falls due, which with its growing resend times can
  // be seconds late; ENet pings every half second, so anything heard refreshes this.
  for (int player = 0; player < kMaxPlayers; ++player) {
    const ENetPeer* one = peers[player];
    if (one == nullptr || ENET_TIME_DIFFERENCE(enet_time_get(), one->lastReceiveTime) < timeoutMs) continue;
    events->push_back(EventOf(SessionEventKind::Dropped, player, names[player]));
    DropPeer(player);
  }
}

void Session::DropPeer(int player) {
  if (player < 0 || player >= kMaxPlayers) return;
  if (peers[player] != nullptr) enet_peer_reset(peers[player]);
  Forget(player);
}

void Session::Connect(ENetPeer* connected) {
  if (!isHost) {
    // The host answered: say who we are, and wait for its welcome.
    answered = true;
    waitSinceMs = clock();
    Packet hello;
    hello.kind = PacketKind::Hello;
    hello.hello = local;
    SendToPeer(peers[0], hello);
    return;
  }
  enet_peer_timeout(connected, 0, timeoutMs, timeoutMs);
  greeters.push_back(Greeter{connected, clock()});
}

void Session::Receive(ENetPeer* from, const ENetPacket& data, uint32_t currentTick, std::vector<SessionEvent>* events) {
  Packet packet;
  const int player = PlayerOf(from);
  if (!ParsePacket(data.data, data.dataLength, currentTick, &packet)) {
    ++droppedPackets;
    if (player >= 0 && data.dataLength > 0) SayMalformed(player, data.data[0], data.dataLength);
    return;
  }
  if (isHost && player < 0) {
    ReceiveGreeting(from, packet, events);
    return;
  }
  if (player < 0) {
    ++droppedPackets;
    return;
  }
  if (!isHost && !joined) {
    ReceiveAnswer(packet, events);
    return;
  }
  // The handshake's packets do not come twice; inputs and hashes carry the session's token.
  const bool handshake =
      packet.kind == PacketKind::Hello || packet.kind == PacketKind::Welcome || packet.kind == PacketKind::Refuse;
  const bool forged = (packet.kind == PacketKind::Input && packet.input.token != token) ||
                      (packet.kind == PacketKind::Hash && packet.hash.token != token);
  if (handshake && !isHost && packet.kind == PacketKind::Refuse) {
    ReceiveAnswer(packet, events);  // refused at the ready
    return;
  }
  if (handshake || forged) {
    ++droppedPackets;
    return;
  }
  if (packet.kind == PacketKind::Ready && isHost && !CheckReady(player, packet, events)) return;
  if (packet.kind == PacketKind::Quit) {
    // ENet would drop the quit if the disconnect behind it came in the same datagram batch, so
    // the leaver only says quit and this side lets go of it.
    enet_peer_disconnect_now(from, 0);
    events->push_back(EventOf(SessionEventKind::Left, player, names[player]));
    Forget(player);
    return;
  }
  SessionEvent received = EventOf(SessionEventKind::Packet, player);
  received.packet = packet;
  events->push_back(received);
}

// Host: a packet from a connection that is not the guest. Only a greeter's hello means anything.
void Session::ReceiveGreeting(ENetPeer* from, const Packet& packet, std::vector<SessionEvent>* events) {
  if (packet.kind != PacketKind::Hello || !ForgetGreeter(from)) {
    ++droppedPackets;
    return;
  }
  CheckHello(from, packet.hello, events);
}

// Guest: the host's answer to the hello.
void Session::ReceiveAnswer(const Packet& packet, std::vector<SessionEvent>* events) {
  if (isHost || (packet.kind != PacketKind::Welcome && packet.kind != PacketKind::Refuse)) {
    ++droppedPackets;
    return;
  }
  if (packet.kind == PacketKind::Welcome) {
    joined = true;
    names[0] = packet.welcomeName;
    token = packet.welcomeToken;
    arena = packet.arena;
    events->push_back(EventOf(SessionEventKind::Joined, 0, names[0]));
    return;
  }
  std::cerr << "Network: refused by the host: " << RefuseReasonText(packet.refuse) << std::endl;
  SessionEvent refused = EventOf(SessionEventKind::Refused, 0);
  refused.reason = packet.refuse;
  events->push_back(refused);
  // Said at once, so that the host's slot is free for the next guest without a timeout.
  enet_peer_disconnect_now(peers[0], 0);
  Close();
}

void Session::CheckHello(ENetPeer* from, const HelloPacket& hello, std::vector<SessionEvent>* events) {
  struct Check {
    bool differs;
    RefuseReason reason;
    std::string theirs, ours;  // empty: numbers the player's lines leave out
  };
  const Check checks[] = {
      {hello.protocolVersion != local.protocolVersion, RefuseReason::ProtocolVersion,
       std::to_string(hello.protocolVersion), std::to_string(local.protocolVersion)},
      {hello.programVersion != local.programVersion, RefuseReason::ProgramVersion, hello.programVersion,
       local.programVersion},
      {!lobbyOpen, RefuseReason::InMatch, "", ""},
      {FreePlace() < 0, RefuseReason::HostFull, "", ""},
  };
  for (const Check& check : checks) {
    if (!check.differs) continue;
    const std::string detail = check.theirs.empty() ? "" : " (theirs " + check.theirs + ", ours " + check.ours + ")";
    SayRefused(from, hello.name, check.reason, detail);
    Refuse(from, check.reason);
    return;
  }
  // One token for the session, drawn when its first guest comes.
  if (token == 0 && !RandomToken(&token)) {
    enet_peer_disconnect_now(from, 0);
    return;
  }
  const int player = FreePlace();
  peers[player] = from;
  names[player] = hello.name;
  Packet welcome;
  welcome.kind = PacketKind::Welcome;
  welcome.welcomeName = local.name;
  welcome.welcomeToken = token;
  welcome.arena = arena;
  SendToPeer(from, welcome);
  events->push_back(EventOf(SessionEventKind::Joined, player, hello.name));
}

// Host: a guest's ready ends its handshake. Its build must play the fingerprint's match on the
// shared arena as this one does; false when it does not, that guest refused and gone.
bool Session::CheckReady(int player, const Packet& ready, std::vector<SessionEvent>* events) {
  if (this->ready[player]) {
    ++droppedPackets;  // a guest is ready once
    return false;
  }
  if (ready.readyFingerprint == local.fingerprint) {
    this->ready[player] = true;
    return true;
  }
  SayRefused(peers[player], names[player], RefuseReason::Build, "");
  Refuse(peers[player], RefuseReason::Build);
  SessionEvent refused = EventOf(SessionEventKind::Refused, player, names[player]);
  refused.reason = RefuseReason::Build;
  Forget(player);
  events->push_back(refused);
  return false;
}

void Session::FailJoin(JoinFailure failure, std::vector<SessionEvent>* events) {
  const std::string where = address + ":" + std::to_string(port);
  if (failure == JoinFailure::NoAnswer) {
    std::cerr << "Network: no answer from " << where << std::endl;
  } else {
    std::cerr << "Network: " << where << " answered but did not let us in" << std::endl;
  }
  SessionEvent refused = EventOf(SessionEventKind::Refused, 0);
  refused.failure = failure;
  events->push_back(refused);
  Close();
}

bool Session::ForgetGreeter(ENetPeer* gone) {
  for (size_t i = 0; i < greeters.size(); ++i) {
    if (greeters[i].peer != gone) continue;
    greeters.erase(greeters.begin() + long(i));
    return true;
  }
  return false;
}

void Session::Refuse(ENetPeer* to, RefuseReason reason) {
  Packet refuse;
  refuse.kind = PacketKind::Refuse;
  refuse.refuse = reason;
  SendToPeer(to, refuse);
  enet_peer_disconnect_later(to, 0);
}

// "refused NAME: REASON DETAIL", or its attempt counted while lines of its address and reason are
// due no more often than kRefusalLineMs.
void Session::SayRefused(const ENetPeer* to, const std::string& name, RefuseReason reason, const std::string& detail) {
  std::vector<std::string> lines;
  refusalLines.Note(to->address.host, reason, clock(),
                    "refused " + NameText(name) + ": " + RefuseReasonText(reason) + detail, &lines);
  Say(lines);
}

// Inputs, hashes and gones of the match before may come late, past the tick window: those are only
// counted. Any other kind that fails its checks gets a line, once a session per kind, so that a
// peer sending junk cannot flood the console.
void Session::SayMalformed(int player, uint8_t kind, size_t size) {
  const bool late = kind == uint8_t(PacketKind::Input) || kind == uint8_t(PacketKind::Hash) ||
                    kind == uint8_t(PacketKind::Gone);
  const uint32_t bit = kind < 32 ? 1u << kind : 1u;
  if (late || (toldMalformed & bit) != 0) return;
  toldMalformed |= bit;
  std::cerr << "Network: dropped a malformed " << PacketKindName(kind) << " packet of " << size << " bytes from "
            << NameText(names[player]) << "; more are only counted" << std::endl;
}

void Session::Say(const std::vector<std::string>& lines) const {
  for (const std::string& line : lines) std::cerr << "Network: " << line << std::endl;
}

void Session::Disconnect(ENetPeer* gone, std::vector<SessionEvent>* events) {
  const int player = PlayerOf(gone);
  if (ForgetGreeter(gone) || player < 0) return;  // one that never joined, or a refused player
  if (!isHost && !joined) {
    Forget(player);
    FailJoin(answered ? JoinFailure::NotLetIn : JoinFailure::NoAnswer, events);
    return;
  }
  events->push_back(EventOf(SessionEventKind::Dropped, player, names[player]));
  Forget(player);
}

void Session::SendTo(int player, const Packet& packet) {
  if (player >= 0 && player < kMaxPlayers && peers[player] != nullptr && (isHost || joined)) {
    SendToPeer(peers[player], packet);
  }
}

void Session::Send(const Packet& packet) {
  for (int player = 0; player < kMaxPlayers; ++player) SendTo(player, packet);
}

void Session::SendToPeer(ENetPeer* to, const Packet& packet) {
  Packet stamped = packet;
  if (stamped.kind == PacketKind::Input) stamped.input.token = token;
  if (stamped.kind == PacketKind::Hash) stamped.hash.token = token;
  const std::vector<uint8_t> bytes = WritePacket(stamped);
  const bool input = packet.kind == PacketKind::Input;
  ENetPacket* data =
      enet_packet_create(bytes.data(), bytes.size(), input ? ENET_PACKET_FLAG_UNSEQUENCED : ENET_PACKET_FLAG_RELIABLE);
  if (data == nullptr) return;
  if (enet_peer_send(to, input ? kInputChannel : kReliableChannel, data) != 0) enet_packet_destroy(data);
}

size_t Session::Backlog(int player) const {
  if (player < 0 || player >= kMaxPlayers || peers[player] == nullptr) return 0;
  ENetPeer* one = peers[player];
  return enet_list_size(&one->outgoingCommands) + enet_list_size(&one->sentReliableCommands);
}

uint32_t Session::RoundTripMs(int player) const {
  if (player < 0 || player >= kMaxPlayers || peers[player] == nullptr) return 0;
  return peers[player]->roundTripTime;
}

void Session::Leave() { LeaveAndWait(0); }

void Session::Flush() {
  if (host != nullptr) enet_host_flush(host);
}

// True while ENet holds something of ours unacknowledged on the way to `peer`.
static bool Unacknowledged(const ENetPeer* peer) {
  return peer != nullptr && peer->state == ENET_PEER_STATE_CONNECTED &&
         (!enet_list_empty(&peer->sentReliableCommands) || !enet_list_empty(&peer->outgoingCommands));
}

void Session::LeaveAndWait(uint32_t limitMs) {
  bool told = false;
  for (ENetPeer* one : peers) {
    if (one == nullptr || one->state != ENET_PEER_STATE_CONNECTED) continue;
    Packet quit;
    quit.kind = PacketKind::Quit;
    SendToPeer(one, quit);
    told = true;
  }
  if (told) {
    enet_host_flush(host);
    // Until ENet holds nothing of ours unacknowledged: the quit, and anything reliable before it.
    const uint32_t start = enet_time_get();
    ENetEvent event;
    auto waiting = [this] {
      for (const ENetPeer* one : peers) {
        if (Unacknowledged(one)) return true;
      }
      return false;
    };
    while (waiting() && ENET_TIME_DIFFERENCE(enet_time_get(), start) < limitMs) {
      const int got = enet_host_service(host, &event, kLeaveServiceMs);
      if (got < 0) break;
      if (got > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
      const int gone = got > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT ? PlayerOf(event.peer) : -1;
      if (gone >= 0) Forget(gone);
    }
  }
  Close();
}
