#pragma once
// The network session of a match on ENet: the host listens and takes up to maxPlayers - 1 guests
// while it waits in its lobby, each guest connects to the host alone; the handshake checks that
// both play the same program and protocol, the welcome names the host's arena, which the guest
// plays, and the guest's ready says its build plays that arena as the host's does, before anything
// is simulated. The session is serviced from the
// game's idle callback without waiting, on the game's one thread.
#include <enet/enet.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/protocol.h"

constexpr uint16_t kDefaultPort = 29517;      // the game's UDP port when none is given
constexpr uint32_t kPeerTimeoutMs = 5000;     // a peer silent this long is dropped
// Each way, per second and link (the host has one per guest): a match needs some 8 kB; an arena's
// download takes what the link gives. ENet sizes a link's window of reliable data in flight by
// this (a sixteenth of it, 4 kB to 64 kB): at this figure its largest, so that a long round trip
// still carries a download at a few hundred kB a second.
constexpr uint32_t kBandwidthBytes = 1024 * 1024;
// Each step of the handshake has its own deadline: the guest's hello after its connection, the
// host's welcome after the hello, and the host's answer to the guest's connect at all (ENet's own
// connect gives up only after its resends' back-off, over 7 s).
constexpr uint32_t kHandshakeTimeoutMs = 3000;
constexpr uint32_t kConnectTimeoutMs = 3000;
constexpr size_t kPeersPerAddress = kMaxPlayers;  // one machine may run every guest
// A host's refusals of one address for one reason get a console line at most this often; the
// attempts in between are counted, and the count is told when the time is over.
constexpr uint32_t kRefusalLineMs = 5000;
constexpr size_t kMaxRefusalCounts = 64;  // addresses and reasons counted at once; the first counted goes first

enum class SessionEventKind {
  Joined,   // the handshake passed: `player` and this side know each other's name (names)
  Packet,   // a packet from `player` after the handshake: start, input, hash or gone
  Refused,  // the guest was refused, or could not join; `failure` and `reason` say why (guest);
            // host: it refused `player` at its ready (another build), who is gone
  Left,     // `player` said quit: it is gone
  Dropped,  // `player` went silent (kPeerTimeoutMs) or disconnected without quit
};

// Why a guest could not join.
enum class JoinFailure {
  Refused,   // the host said no: `reason`
  NoAnswer,  // nothing answered the connect
  NotLetIn,  // the host answered the connect but sent no welcome in time, or let go of us
};

struct SessionEvent {
  SessionEventKind kind = SessionEventKind::Packet;
  int player = 0;                   // whose: the guest's host is 0, the host's guests 1..
  std::string name;                 // Joined, Left, Dropped: that player's name
  Packet packet;                    // Packet only
  JoinFailure failure = JoinFailure::Refused;    // Refused only
  RefuseReason reason = RefuseReason::HostFull;  // Refused by the host only
};

// A token for a session from the system's random source (never the game's generator, whose state
// a match shares with the other side); false after a line when there is none.
bool RandomToken(uint64_t* token);

// Host: which refusals get a console line, so that a flood of hellos costs a line every
// kRefusalLineMs per address and reason rather than one per attempt. Lines come without the
// "Network: " before them.
class RefusalLines {
 public:
  // A refusal of `address` (an IPv4 address as ENet keeps it) for `reason` at `nowMs`, `line` its
  // own line: that line goes to `out` when no line of that address and reason went out within
  // kRefusalLineMs; else the attempt is counted into the line at the time's end.
  void Note(uint32_t address, RefuseReason reason, uint32_t nowMs, const std::string& line, std::vector<std::string>* out);
  // To `out`, the count of each address and reason whose time is over at `nowMs` and that counted
  // attempts: "refused 12 more attempts from 10.0.0.5 in 5 s: another protocol version"; its time
  // then starts again, and one that counted none is forgotten.
  void Due(uint32_t nowMs, std::vector<std::string>* out);

 private:
  struct Count {
    uint32_t address;
    RefuseReason reason;
    uint32_t sinceMs;  // the last line's time
    uint32_t more;     // attempts since that line, none of them told
  };
  void Tell(const Count& count, uint32_t nowMs, std::vector<std::string>* out) const;

  std::vector<Count> counts;  // in the order first counted, at most kMaxRefusalCounts
};

class Session {
 public:
  virtual ~Session();

  // The host: listens on `port` (0: any free one, then read `port`). False after one line on the
  // standard error stream when the port cannot be had.
  bool Host(uint16_t port);
  // The guest: looks `address` up (a name or a dotted address) and opens a socket; the first
  // Service connects to it on `port`, and the hello follows once the host answers. False after one
  // line when the name or address is unknown.
  bool Join(const std::string& address, uint16_t port);
  // Services the network once without waiting: what happened since the last call goes to `events`.
  // Packets are checked against `currentTick`, the next tick of the match (0 before it starts);
  // anything unchecked, without the session's token, or from a peer that is not a player of it,
  // is dropped and counted. `local` must be set before the first call.
  void Service(uint32_t currentTick, std::vector<SessionEvent>* events);
  // Sends to `player`, if it is there. Inputs travel unreliable and unsequenced (each packet
  // repeats the last few, and the lockstep sends again what stays unacknowledged); every other kind
  // reliably and in order. Inputs and hashes
  // go out with the session's token.
  void SendTo(int player, const Packet& packet);
  // SendTo every player there is.
  void Send(const Packet& packet);
  // The packets sent to `player` that ENet still holds, queued or unacknowledged: a sender of many
  // (the arena's chunks) waits while there are too many.
  size_t Backlog(int player) const;
  // The round trip of the link to `player`, in ms (ENet's smoothed measure); 0 when there is none.
  uint32_t RoundTripMs(int player) const;
  // Says quit to every other player, sends it at once and closes the session. The others let go
  // when the quit arrives; should it be lost, the silence drops this side after kPeerTimeoutMs.
  void Leave();
  // As Leave, but services the network for up to `limitMs` until the quit is acknowledged (for a
  // process about to end, whose datagrams would otherwise be lost with it).
  void LeaveAndWait(uint32_t limitMs);
  // Sends what is queued now, rather than at the next Service: an input sent in a frame is on its
  // way before the frame is drawn.
  void Flush();
  // Lets go of `player` at once without a word, as its silence does; the caller goes on as for a
  // Dropped event (the lockstep found it past a deadline while it still answers ENet).
  void DropPeer(int player);
  // Host, between matches: the guests still here move up to the first places in joining order, so
  // that a match's players are 0..GuestCount() with no gap.
  void Compact();
  // Closes the socket without a word; the session can be started again.
  void Close();
  // Host: a guest is here; guest: the host let us in.
  bool Connected() const { return GuestCount() > 0; }
  int GuestCount() const;  // host: its guests; guest: 1 once the host let us in

  ENetHost* host = nullptr;   // owned; null while closed
  // By player: a guest's host at 0 once connecting; a host's guests at 1.. once their hello
  // passed. ENet owns them; null: none.
  ENetPeer* peers[kMaxPlayers] = {};
  bool isHost = false;
  bool joined = false;        // guest: the handshake passed
  bool answered = false;      // guest: the host answered the connect
  uint16_t port = 0;          // the host's port once listening; the port joined for a guest
  int maxPlayers = kMaxPlayers;  // host: the most players of a match, itself included (2..kMaxPlayers)
  bool lobbyOpen = true;      // host: guests may join; false while it plays a match
  HelloPacket local;          // this side's hello (its name, versions, fingerprint)
  ArenaName arena;            // the host's arena: set by the host before it listens, by the welcome for a guest
  std::string names[kMaxPlayers];  // by player, as peers: each other player's name once joined
  bool ready[kMaxPlayers] = {};    // host, by player: the guest's ready came, its fingerprint good
  std::string address;        // the guest's text of the host's address
  uint64_t token = 0;         // the session's, from the welcome; every input and hash carries it
  uint32_t timeoutMs = kPeerTimeoutMs;  // tests shorten it
  uint32_t droppedPackets = 0;  // packets that failed the checks or came from a stranger
  // The clock of the handshake's deadlines and of the refusal lines, in ms: ENet's until the game
  // puts its host's in place; tests put a clock of their own.
  std::function<uint32_t()> clock = enet_time_get;

 private:
  // A connection the host has not yet had a hello from, and since when.
  struct Greeter {
    ENetPeer* peer;
    uint32_t sinceMs;
  };

  bool CreateHost(const ENetAddress* bindAddress, size_t peerCount, uint32_t links);
  void Connect(ENetPeer* connected);
  int PlayerOf(const ENetPeer* peer) const;
  int FreePlace() const;
  void Forget(int player);
  void Receive(ENetPeer* from, const ENetPacket& data, uint32_t currentTick, std::vector<SessionEvent>* events);
  void ReceiveGreeting(ENetPeer* from, const Packet& packet, std::vector<SessionEvent>* events);
  void ReceiveAnswer(const Packet& packet, std::vector<SessionEvent>* events);
  void Disconnect(ENetPeer* gone, std::vector<SessionEvent>* events);
  void Dial(std::vector<SessionEvent>* events);
  void CheckDeadlines(std::vector<SessionEvent>* events);
  void CheckHello(ENetPeer* from, const HelloPacket& hello, std::vector<SessionEvent>* events);
  bool CheckReady(int player, const Packet& ready, std::vector<SessionEvent>* events);
  void FailJoin(JoinFailure failure, std::vector<SessionEvent>* events);
  bool ForgetGreeter(ENetPeer* gone);
  void Refuse(ENetPeer* to, RefuseReason reason);
  void SayRefused(const ENetPeer* to, const std::string& name, RefuseReason reason, const std::string& detail);
  void SayMalformed(int player, uint8_t kind, size_t size);
  void Say(const std::vector<std::string>& lines) const;
  void SendToPeer(ENetPeer* to, const Packet& packet);

  std::vector<Greeter> greeters;  // host
  RefusalLines refusalLines;      // host
  ENetAddress target = {};        // guest: the host's address, looked up by Join
  bool dialed = false;            // guest: the connect has gone out
  uint32_t waitSinceMs = 0;       // guest: since when it waits for an answer, then for a welcome
  uint32_t toldMalformed = 0;     // by kind byte (bit 0: 32 and over): a malformed one was said
};
