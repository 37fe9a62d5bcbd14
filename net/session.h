#pragma once
// The network session of a two-player match on ENet: the host listens and takes at most one
// guest, the guest connects; the handshake checks that both play the same program, protocol,
// level and simulation files before anything is simulated. The session is serviced from the
// game's idle callback without waiting, on the game's one thread.
#include <enet/enet.h>

#include <cstdint>
#include <string>
#include <vector>

#include "net/protocol.h"

constexpr uint16_t kDefaultPort = 29517;      // the game's UDP port when none is given
constexpr uint32_t kPeerTimeoutMs = 5000;     // a peer silent this long is dropped
constexpr uint32_t kBandwidthBytes = 32 * 1024;  // each way, per second: four times what a match needs

enum class SessionEventKind {
  Joined,   // the handshake passed: host and guest know each other's name (otherName)
  Packet,   // a packet from the other peer after the handshake: start, input or hash
  Refused,  // the guest was refused, or could not connect; `reason` says why (guest only)
  Left,     // the other peer said quit: it is gone
  Dropped,  // the other peer went silent (kPeerTimeoutMs) or disconnected without quit
};

struct SessionEvent {
  SessionEventKind kind = SessionEventKind::Packet;
  Packet packet;                    // Packet only
  RefuseReason reason = RefuseReason::HostFull;  // Refused only
  bool unreachable = false;         // Refused only: no host answered
};

class Session {
 public:
  virtual ~Session();

  // The host: listens on `port` (0: any free one, then read `port`). False after one line on the
  // standard error stream when the port cannot be had.
  bool Host(uint16_t port, const HelloPacket& local);
  // The guest: connects to `address` (a name or a dotted address) on `port`, then says hello.
  bool Join(const std::string& address, uint16_t port, const HelloPacket& local);
  // Services the network once without waiting: what happened since the last call goes to `events`.
  // Packets are checked against `currentTick`, the next tick of the match (0 before it starts);
  // anything unchecked, or from a peer that is not the other player, is dropped and counted.
  void Service(uint32_t currentTick, std::vector<SessionEvent>* events);
  // Sends to the other player, if there is one. Inputs travel unreliable and unsequenced (each
  // packet repeats what was not acknowledged); every other kind reliably and in order.
  void Send(const Packet& packet);
  // Says quit to the other player, sends it at once and closes the session. The other side lets go
  // when the quit arrives; should it be lost, the silence drops this side after kPeerTimeoutMs.
  void Leave();
  // Lets go of the other player at once without a word, as its silence does; the caller goes on as
  // for a Dropped event (the lockstep found it past a deadline while it still answers ENet).
  void DropPeer();
  // Closes the socket without a word; the session can be started again.
  void Close();
  bool Connected() const { return peer != nullptr && joined; }

  ENetHost* host = nullptr;   // owned; null while closed
  ENetPeer* peer = nullptr;   // the other player's peer (ENet owns it); null: none
  bool isHost = false;
  bool joined = false;        // the handshake passed
  uint16_t port = 0;          // the host's port once listening; the port joined for a guest
  HelloPacket local;          // this side's hello (its name, versions, level and checksum)
  std::string otherName;      // the other player's name, once joined
  std::string address;        // the guest's text of the host's address
  uint32_t timeoutMs = kPeerTimeoutMs;  // tests shorten it
  uint32_t droppedPackets = 0;  // packets that failed the checks or came from a stranger

 private:
  bool CreateHost(const ENetAddress* bindAddress, size_t peerCount);
  void Connect(ENetPeer* connected, std::vector<SessionEvent>* events);
  void Receive(ENetPeer* from, const ENetPacket& data, uint32_t currentTick, std::vector<SessionEvent>* events);
  void Disconnect(ENetPeer* gone, std::vector<SessionEvent>* events);
  void CheckHello(const HelloPacket& hello, std::vector<SessionEvent>* events);
  void Refuse(ENetPeer* to, RefuseReason reason);
  void SendTo(ENetPeer* to, const Packet& packet);
};
