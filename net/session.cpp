#include "net/session.h"

#include <enet/time.h>
#include <sys/random.h>

#include <iostream>

namespace {

constexpr size_t kChannels = 2;            // 0: reliable, in order; 1: the inputs
constexpr uint8_t kReliableChannel = 0;
constexpr uint8_t kInputChannel = 1;
constexpr int kMaxEventsPerService = 64;   // a flood cannot keep one idle call busy
// The guest, and others greeting or being refused at once; no address holds more than
// kPeersPerAddress of them, so one machine cannot fill them all.
constexpr size_t kHostSlots = 8;
constexpr uint32_t kLeaveServiceMs = 10;   // each wait for the quit's acknowledgement

// ENet is started once per process, on first use, and stays.
bool StartEnet() {
  static const bool started = enet_initialize() == 0;
  return started;
}

SessionEvent EventOf(SessionEventKind kind) {
  SessionEvent event;
  event.kind = kind;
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

Session::~Session() { Close(); }

bool Session::CreateHost(const ENetAddress* bindAddress, size_t peerCount) {
  Close();
  if (!StartEnet()) {
    std::cerr << "Network: ENet could not start" << std::endl;
    return false;
  }
  host = enet_host_create(bindAddress, peerCount, kChannels, kBandwidthBytes, kBandwidthBytes);
  if (host == nullptr) return false;
  // No packet of ours is larger: a bigger one is refused by ENet before it is even reassembled.
  host->maximumPacketSize = LargestPacketSize();
  host->maximumWaitingData = 64 * LargestPacketSize();
  host->duplicatePeers = kPeersPerAddress;
  return true;
}

bool Session::Host(uint16_t listenPort) {
  ENetAddress bind;
  bind.host = ENET_HOST_ANY;
  bind.port = listenPort;
  if (!CreateHost(&bind, kHostSlots)) {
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
  if (!CreateHost(nullptr, 1)) {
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
  peer = enet_host_connect(host, &target, kChannels, 0);
  if (peer == nullptr) {
    FailJoin(JoinFailure::NoAnswer, events);
    return;
  }
  enet_peer_timeout(peer, 0, timeoutMs, timeoutMs);
}

void Session::Close() {
  if (host != nullptr) enet_host_destroy(host);
  host = nullptr;
  peer = nullptr;
  joined = false;
  answered = false;
  dialed = false;
  greeters.clear();
  token = 0;
  otherName.clear();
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
  if (!isHost && !joined && peer != nullptr) {
    const uint32_t limit = answered ? kHandshakeTimeoutMs : kConnectTimeoutMs;
    if (ENET_TIME_DIFFERENCE(now, waitSinceMs) >= limit) {
      enet_peer_disconnect_now(peer, 0);
      FailJoin(answered ? JoinFailure::NotLetIn : JoinFailure::NoAnswer, events);
    }
    return;
  }
  // ENet's own timeout only looks when a resend falls due, which with its growing resend times can
  // be seconds late; ENet pings every half second, so anything heard refreshes this.
  if (peer != nullptr && joined && ENET_TIME_DIFFERENCE(enet_time_get(), peer->lastReceiveTime) >= timeoutMs) {
    DropPeer();
    events->push_back(EventOf(SessionEventKind::Dropped));
  }
}

void Session::DropPeer() {
  if (peer != nullptr) enet_peer_reset(peer);
  peer = nullptr;
  joined = false;
}

void Session::Connect(ENetPeer* connected) {
  if (!isHost) {
    // The host answered: say who we are, and wait for its welcome.
    answered = true;
    waitSinceMs = clock();
    Packet hello;
    hello.kind = PacketKind::Hello;
    hello.hello = local;
    SendTo(peer, hello);
    return;
  }
  if (peer != nullptr) {
    std::cerr << "Network: refused a second player: the host already has a player" << std::endl;
    Refuse(connected, RefuseReason::HostFull);
    return;
  }
  enet_peer_timeout(connected, 0, timeoutMs, timeoutMs);
  greeters.push_back(Greeter{connected, clock()});
}

void Session::Receive(ENetPeer* from, const ENetPacket& data, uint32_t currentTick, std::vector<SessionEvent>* events) {
  Packet packet;
  if (!ParsePacket(data.data, data.dataLength, currentTick, &packet)) {
    ++droppedPackets;
    return;
  }
  if (isHost && from != peer) {
    ReceiveGreeting(from, packet, events);
    return;
  }
  if (from != peer) {
    ++droppedPackets;
    return;
  }
  if (!joined) {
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
  if (packet.kind == PacketKind::Ready && isHost && !CheckReady(packet, events)) return;
  if (packet.kind == PacketKind::Quit) {
    // ENet would drop the quit if the disconnect behind it came in the same datagram batch, so
    // the leaver only says quit and this side lets go of it.
    enet_peer_disconnect_now(peer, 0);
    peer = nullptr;
    joined = false;
    events->push_back(EventOf(SessionEventKind::Left));
    return;
  }
  SessionEvent received = EventOf(SessionEventKind::Packet);
  received.packet = packet;
  events->push_back(received);
}

// Host: a packet from a connection that is not the guest. Only a greeter's hello means anything.
void Session::ReceiveGreeting(ENetPeer* from, const Packet& packet, std::vector<SessionEvent>* events) {
  if (packet.kind != PacketKind::Hello || !ForgetGreeter(from)) {
    ++droppedPackets;
    return;
  }
  if (peer != nullptr) {
    std::cerr << "Network: refused a second player: the host already has a player" << std::endl;
    Refuse(from, RefuseReason::HostFull);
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
    otherName = packet.welcomeName;
    token = packet.welcomeToken;
    arena = packet.arena;
    events->push_back(EventOf(SessionEventKind::Joined));
    return;
  }
  std::cerr << "Network: refused by the host: " << RefuseReasonText(packet.refuse) << std::endl;
  SessionEvent refused = EventOf(SessionEventKind::Refused);
  refused.reason = packet.refuse;
  events->push_back(refused);
  // Said at once, so that the host's slot is free for the next guest without a timeout.
  enet_peer_disconnect_now(peer, 0);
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
  };
  for (const Check& check : checks) {
    if (!check.differs) continue;
    std::cerr << "Network: refused " << hello.name << ": " << RefuseReasonText(check.reason);
    if (!check.theirs.empty()) std::cerr << " (theirs " << check.theirs << ", ours " << check.ours << ")";
    std::cerr << std::endl;
    Refuse(from, check.reason);
    return;
  }
  uint64_t sessionToken = 0;
  if (!RandomToken(&sessionToken)) {
    enet_peer_disconnect_now(from, 0);
    return;
  }
  peer = from;
  joined = true;
  token = sessionToken;
  otherName = hello.name;
  Packet welcome;
  welcome.kind = PacketKind::Welcome;
  welcome.welcomeName = local.name;
  welcome.welcomeToken = token;
  welcome.arena = arena;
  SendTo(peer, welcome);
  events->push_back(EventOf(SessionEventKind::Joined));
}

// Host: the guest's ready ends the handshake. Its build must play the fingerprint's match on the
// shared arena as this one does; false when it does not, the guest refused and gone.
bool Session::CheckReady(const Packet& ready, std::vector<SessionEvent>* events) {
  if (ready.readyFingerprint == local.fingerprint) return true;
  std::cerr << "Network: refused " << otherName << ": " << RefuseReasonText(RefuseReason::Build) << std::endl;
  Refuse(peer, RefuseReason::Build);
  peer = nullptr;
  joined = false;
  SessionEvent refused = EventOf(SessionEventKind::Refused);
  refused.reason = RefuseReason::Build;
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
  SessionEvent refused = EventOf(SessionEventKind::Refused);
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
  SendTo(to, refuse);
  enet_peer_disconnect_later(to, 0);
}

void Session::Disconnect(ENetPeer* gone, std::vector<SessionEvent>* events) {
  if (ForgetGreeter(gone) || gone != peer) return;  // one that never joined, or a refused player
  if (!isHost && !joined) {
    peer = nullptr;
    FailJoin(answered ? JoinFailure::NotLetIn : JoinFailure::NoAnswer, events);
    return;
  }
  peer = nullptr;
  joined = false;
  events->push_back(EventOf(SessionEventKind::Dropped));
}

void Session::Send(const Packet& packet) {
  if (peer != nullptr) SendTo(peer, packet);
}

void Session::SendTo(ENetPeer* to, const Packet& packet) {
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

size_t Session::Backlog() const {
  if (peer == nullptr) return 0;
  return enet_list_size(const_cast<ENetList*>(&peer->outgoingCommands)) +
         enet_list_size(const_cast<ENetList*>(&peer->sentReliableCommands));
}

void Session::Leave() { LeaveAndWait(0); }

void Session::LeaveAndWait(uint32_t limitMs) {
  if (peer != nullptr && peer->state == ENET_PEER_STATE_CONNECTED) {
    Packet quit;
    quit.kind = PacketKind::Quit;
    SendTo(peer, quit);
    enet_host_flush(host);
    // Until ENet holds nothing of ours unacknowledged: the quit, and anything reliable before it.
    const uint32_t start = enet_time_get();
    ENetEvent event;
    while ((!enet_list_empty(&peer->sentReliableCommands) || !enet_list_empty(&peer->outgoingCommands)) &&
           ENET_TIME_DIFFERENCE(enet_time_get(), start) < limitMs) {
      const int got = enet_host_service(host, &event, kLeaveServiceMs);
      if (got < 0) break;
      if (got > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
      if (got > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer == peer) break;
    }
  }
  Close();
}
