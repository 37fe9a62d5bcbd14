#include "net/session.h"

#include <enet/time.h>

#include <iostream>

namespace {

constexpr size_t kChannels = 2;            // 0: reliable, in order; 1: the inputs
constexpr uint8_t kReliableChannel = 0;
constexpr uint8_t kInputChannel = 1;
constexpr int kMaxEventsPerService = 64;   // a flood cannot keep one idle call busy
constexpr size_t kHostSlots = 4;            // the guest and three being refused at once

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
  return true;
}

bool Session::Host(uint16_t listenPort, const HelloPacket& hello) {
  ENetAddress bind;
  bind.host = ENET_HOST_ANY;
  bind.port = listenPort;
  // The slots beyond the first are there to tell further guests that they are refused; a refused
  // guest's slot is busy until it has said goodbye or gone silent.
  if (!CreateHost(&bind, kHostSlots)) {
    std::cerr << "Network: cannot listen on port " << listenPort << std::endl;
    return false;
  }
  isHost = true;
  local = hello;
  port = host->address.port;
  return true;
}

bool Session::Join(const std::string& hostAddress, uint16_t hostPort, const HelloPacket& hello) {
  if (!CreateHost(nullptr, 1)) {
    std::cerr << "Network: cannot open a socket" << std::endl;
    return false;
  }
  ENetAddress to;
  if (enet_address_set_host(&to, hostAddress.c_str()) != 0) {
    std::cerr << "Network: unknown host " << hostAddress << std::endl;
    Close();
    return false;
  }
  to.port = hostPort;
  isHost = false;
  local = hello;
  address = hostAddress;
  port = hostPort;
  peer = enet_host_connect(host, &to, kChannels, 0);
  if (peer == nullptr) {
    std::cerr << "Network: cannot connect to " << hostAddress << ":" << hostPort << std::endl;
    Close();
    return false;
  }
  enet_peer_timeout(peer, 0, timeoutMs, timeoutMs);
  return true;
}

void Session::Close() {
  if (host != nullptr) enet_host_destroy(host);
  host = nullptr;
  peer = nullptr;
  joined = false;
  otherName.clear();
}

void Session::Service(uint32_t currentTick, std::vector<SessionEvent>* events) {
  ENetEvent event;
  for (int i = 0; i < kMaxEventsPerService && host != nullptr && enet_host_service(host, &event, 0) > 0; ++i) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        Connect(event.peer, events);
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

void Session::Connect(ENetPeer* connected, std::vector<SessionEvent>* events) {
  if (!isHost) {
    // The host answered: say who we are.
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
  peer = connected;
  enet_peer_timeout(peer, 0, timeoutMs, timeoutMs);
}

void Session::Receive(ENetPeer* from, const ENetPacket& data, uint32_t currentTick, std::vector<SessionEvent>* events) {
  Packet packet;
  if (from != peer || !ParsePacket(data.data, data.dataLength, currentTick, &packet)) {
    ++droppedPackets;
    return;
  }
  if (!joined) {
    if (isHost && packet.kind == PacketKind::Hello) {
      CheckHello(packet.hello, events);
    } else if (!isHost && packet.kind == PacketKind::Welcome) {
      joined = true;
      otherName = packet.welcomeName;
      events->push_back(EventOf(SessionEventKind::Joined));
    } else if (!isHost && packet.kind == PacketKind::Refuse) {
      std::cerr << "Network: refused by the host: " << RefuseReasonText(packet.refuse) << std::endl;
      SessionEvent refused = EventOf(SessionEventKind::Refused);
      refused.reason = packet.refuse;
      events->push_back(refused);
      // Said at once, so that the host's slot is free for the next guest without a timeout.
      enet_peer_disconnect_now(peer, 0);
      Close();
    } else {
      ++droppedPackets;
    }
    return;
  }
  // The handshake's packets do not come twice.
  if (packet.kind == PacketKind::Hello || packet.kind == PacketKind::Welcome || packet.kind == PacketKind::Refuse) {
    ++droppedPackets;
    return;
  }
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

void Session::CheckHello(const HelloPacket& hello, std::vector<SessionEvent>* events) {
  struct Check {
    bool differs;
    RefuseReason reason;
    std::string theirs, ours;
  };
  const Check checks[] = {
      {hello.protocolVersion != local.protocolVersion, RefuseReason::ProtocolVersion,
       std::to_string(hello.protocolVersion), std::to_string(local.protocolVersion)},
      {hello.programVersion != local.programVersion, RefuseReason::ProgramVersion, hello.programVersion,
       local.programVersion},
      {hello.levelFile != local.levelFile, RefuseReason::LevelFile, hello.levelFile, local.levelFile},
      {hello.checksum != local.checksum, RefuseReason::Checksum, std::to_string(hello.checksum),
       std::to_string(local.checksum)},
  };
  for (const Check& check : checks) {
    if (!check.differs) continue;
    std::cerr << "Network: refused " << hello.name << ": " << RefuseReasonText(check.reason) << " (theirs "
              << check.theirs << ", ours " << check.ours << ")" << std::endl;
    ENetPeer* refused = peer;
    peer = nullptr;
    Refuse(refused, check.reason);
    return;
  }
  joined = true;
  otherName = hello.name;
  Packet welcome;
  welcome.kind = PacketKind::Welcome;
  welcome.welcomeName = local.name;
  SendTo(peer, welcome);
  events->push_back(EventOf(SessionEventKind::Joined));
}

void Session::Refuse(ENetPeer* to, RefuseReason reason) {
  Packet refuse;
  refuse.kind = PacketKind::Refuse;
  refuse.refuse = reason;
  SendTo(to, refuse);
  enet_peer_disconnect_later(to, 0);
}

void Session::Disconnect(ENetPeer* gone, std::vector<SessionEvent>* events) {
  if (gone != peer) return;  // a refused player, gone as it should
  peer = nullptr;
  if (!isHost && !joined) {
    std::cerr << "Network: no answer from " << address << ":" << port << std::endl;
    SessionEvent refused = EventOf(SessionEventKind::Refused);
    refused.unreachable = true;
    events->push_back(refused);
    Close();
    return;
  }
  if (!joined) return;  // a guest that left during its handshake
  joined = false;
  events->push_back(EventOf(SessionEventKind::Dropped));
}

void Session::Send(const Packet& packet) {
  if (peer != nullptr) SendTo(peer, packet);
}

void Session::SendTo(ENetPeer* to, const Packet& packet) {
  const std::vector<uint8_t> bytes = WritePacket(packet);
  const bool input = packet.kind == PacketKind::Input;
  ENetPacket* data =
      enet_packet_create(bytes.data(), bytes.size(), input ? ENET_PACKET_FLAG_UNSEQUENCED : ENET_PACKET_FLAG_RELIABLE);
  if (data == nullptr) return;
  if (enet_peer_send(to, input ? kInputChannel : kReliableChannel, data) != 0) enet_packet_destroy(data);
}

void Session::Leave() {
  if (peer != nullptr) {
    Packet quit;
    quit.kind = PacketKind::Quit;
    SendTo(peer, quit);
    enet_host_flush(host);
  }
  Close();
}
