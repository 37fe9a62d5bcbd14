#include "net/net_game.h"

#include <GL/freeglut.h>

#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/match_hash.h"
#include "app/replay.h"
#include "app/simulation_files.h"
#include "gameplay/random.h"
#include "net/fingerprint.h"
#include "net/lockstep.h"
#include "net/session.h"

namespace {

constexpr unsigned char kEnter = 13;
constexpr unsigned char kEscape = 27;
constexpr int kMaxTicksPerFrame = 8;        // after a stall the ticks catch up over a few frames
constexpr int32_t kDropNoticeMs = 4000;     // how long the screen says that the other player dropped
// Tests only: the protocol version this side claims, to see a host refuse another one.
constexpr const char* kProtocolOverride = "VEXBOLT_TEST_PROTOCOL_VERSION";
// Tests only: the fingerprint this side claims, to see a host refuse another build.
constexpr const char* kFingerprintOverride = "VEXBOLT_TEST_FINGERPRINT";
constexpr uint32_t kSignalLeaveMs = 300;  // how long a signalled process waits for its quit's ack

// The signal that asks the process to end (0: none); the handler only sets it, the idle callback
// acts on it.
volatile std::sig_atomic_t quitSignal = 0;

struct NetGame {
  Session session;
  Lockstep lockstep;
  bool inMatch = false;       // a lockstep match started and not stopped (it may be at its end screen)
  bool over = false;          // the session ended for good: the game plays alone from here on
  uint32_t matchesStarted = 0;  // host: the session's matches so far, the last one's number
  std::string names[kMaxPlayers];  // of the match, in players order
  std::string dropNotice;     // shown over the match until dropNoticeUntilMs
  int32_t dropNoticeUntilMs = 0;
  // The match's traffic and pace, for its closing line.
  int32_t matchStartMs = 0;
  uint32_t sentAtStart = 0;     // ENet's byte counters when the match began
  uint32_t receivedAtStart = 0;
  uint32_t droppedAtStart = 0;  // the session's count of dropped packets when the match began
  uint32_t framesDrawn = 0;     // frames drawn during the match
};

NetGame net;

int RemoteIndex() { return 1 - net.lockstep.localIndex; }

void PrintLine(const std::string& line) { std::cerr << "Network: " << line << std::endl; }

void WaitingLobby(Game& game) {
  game.lobbyLine = "Waiting for a player on port " + std::to_string(net.session.port);
}

// The match's length, frame rate and traffic each way (ENet's counts, its own headers included).
void PrintMatchFigures(Game& game) {
  const double seconds = (game.host.elapsedMs() - net.matchStartMs) / 1000.0;
  if (seconds <= 0 || net.session.host == nullptr) return;
  char line[240];
  std::snprintf(line, sizeof(line),
                "match of %.1f s: %.1f frames a second, %.0f bytes a second sent, %.0f received, %u packets dropped",
                seconds, net.framesDrawn / seconds, (net.session.host->totalSentData - net.sentAtStart) / seconds,
                (net.session.host->totalReceivedData - net.receivedAtStart) / seconds,
                net.session.droppedPackets - net.droppedAtStart);
  PrintLine(line);
}

// The match ends on this side: its hash for the console and the recording.
void EndMatch(Game& game) {
  const uint64_t hash = MatchHash(game);
  std::printf("Match hash: %016" PRIx64 "\n", hash);
  std::fflush(stdout);
  RecordLockstepEnd(hash);
  PrintMatchFigures(game);
}

// A running match stops (the other player left, the hashes differ, this player quit): back to the
// menu, the recording kept.
void StopMatch(Game& game) {
  if (!net.inMatch) return;
  net.inMatch = false;
  game.notice.clear();
  if (game.state != GameState::Playing) return;  // ended already, its hash printed
  EndMatch(game);
  game.state = GameState::Menu;
  game.SilenceMatch();
}

void BeginMatch(Game& game, int localIndex, const StartPacket& start) {
  RestoreRandom(start.random);
  RecordLockstepStart(kMaxPlayers, localIndex, net.names, start.random);
  game.state = GameState::Playing;
  game.StartLockstepMatch(kMaxPlayers, localIndex, net.names);
  net.lockstep.Start(start.match, kMaxPlayers, localIndex, game.host.elapsedMs());
  net.inMatch = true;
  net.dropNotice.clear();
  net.matchStartMs = game.host.elapsedMs();
  net.sentAtStart = net.session.host->totalSentData;
  net.receivedAtStart = net.session.host->totalReceivedData;
  net.droppedAtStart = net.session.droppedPackets;
  net.framesDrawn = 0;
  PrintLine("match of " + net.names[0] + " and " + net.names[1] + " started");
}

// The host's Start: the match's number, the generator's state now and both names go to the guest,
// and both begin.
void HostStarts(Game& game) {
  Packet start;
  start.kind = PacketKind::Start;
  start.start.match = ++net.matchesStarted;
  start.start.random = SaveRandom();
  start.start.playerCount = kMaxPlayers;
  net.names[0] = net.session.local.name;
  net.names[1] = net.session.otherName;
  for (int i = 0; i < kMaxPlayers; ++i) start.start.names[i] = net.names[i];
  net.session.Send(start);
  BeginMatch(game, 0, start.start);
}

// The session is over for this side: what stays is a one-player game.
void SessionOver(Game& game, const std::string& lobbyLine) {
  net.session.Close();
  net.over = true;
  game.lobbyLine = lobbyLine;
}

// The other player said quit.
void OtherLeft(Game& game) {
  const std::string name = net.session.isHost ? net.session.otherName : "the host";
  PrintLine((net.session.isHost ? name : std::string("The host")) + " left the game");
  StopMatch(game);
  if (net.session.isHost) {
    WaitingLobby(game);
  } else {
    SessionOver(game, "The host left the game");
  }
}

// The other player went silent: in a match this side plays on alone, else as if it had left.
void OtherDropped(Game& game, const std::string& name) {
  if (!net.inMatch || game.state != GameState::Playing) {
    PrintLine(name + " is gone");
    net.inMatch = false;
    if (net.session.isHost) {
      WaitingLobby(game);
    } else {
      SessionOver(game, "Lost the connection to the host");
    }
    return;
  }
  PrintLine(name + " dropped out: playing on alone");
  if (net.session.isHost) WaitingLobby(game);
  net.lockstep.DropPlayer(RemoteIndex());
  net.dropNotice = name + " dropped out";
  net.dropNoticeUntilMs = game.host.elapsedMs() + kDropNoticeMs;
}

void ReceivePacket(Game& game, const Packet& packet) {
  switch (packet.kind) {
    case PacketKind::Start:
      // A newer match replaces whatever this side still does of the last one, stuck or ended.
      if (net.session.isHost || packet.start.match <= net.lockstep.match) return;
      StopMatch(game);
      for (int i = 0; i < kMaxPlayers; ++i) net.names[i] = packet.start.names[i];
      BeginMatch(game, 1, packet.start);
      return;
    case PacketKind::Input:
      if (net.inMatch) net.lockstep.Receive(RemoteIndex(), packet.input, game.host.elapsedMs());
      return;
    case PacketKind::Hash:
      if (net.inMatch) net.lockstep.ReceiveHash(RemoteIndex(), packet.hash);
      return;
    default:
      return;  // the session keeps the handshake's and quit's packets to itself
  }
}

void HandleEvent(Game& game, const SessionEvent& event) {
  const std::string otherName = net.session.otherName;
  switch (event.kind) {
    case SessionEventKind::Joined:
      if (net.session.isHost) {
        PrintLine(otherName + " joined");
        game.lobbyLine = otherName + " joined";
      } else {
        PrintLine("connected to " + otherName);
        game.lobbyLine = "Connected to " + otherName + ", waiting for the host";
      }
      return;
    case SessionEventKind::Refused:
      game.host.exitProcess(2);  // the session printed why
      return;
    case SessionEventKind::Left:
      OtherLeft(game);
      return;
    case SessionEventKind::Dropped:
      OtherDropped(game, otherName.empty() ? "the other player" : otherName);
      return;
    case SessionEventKind::Packet:
      ReceivePacket(game, event.packet);
      return;
  }
}

// The hashes of a tick differ: the match stops on this side (the other finds the same).
void CheckDesync(Game& game) {
  Desync desync;
  if (!net.inMatch || !net.lockstep.FindDesync(&desync)) return;
  char line[160];
  std::snprintf(line, sizeof(line), "desync at tick %u: host %016" PRIx64 ", guest %016" PRIx64, desync.tick,
                desync.hashes[0], desync.hashes[1]);
  PrintLine(line);
  StopMatch(game);
}

void SendHash(Game& game, uint32_t tick) {
  Packet hash;
  hash.kind = PacketKind::Hash;
  hash.hash.match = net.lockstep.match;
  hash.hash.tick = tick;
  hash.hash.hash = MatchHash(game);
  net.lockstep.AddHash(net.lockstep.localIndex, tick, hash.hash.hash);
  net.session.Send(hash);
}

// Runs the ticks that are due and have every input, taking the local input as each falls due.
void RunDueTicks(Game& game, int32_t nowMs) {
  int ran = 0;
  while (ran < kMaxTicksPerFrame && game.state == GameState::Playing) {
    const TickAction action = net.lockstep.NextAction(nowMs);
    if (action == TickAction::TakeLocalInput) {
      net.lockstep.AddLocalInput(game.TakeLocalInput());
      continue;
    }
    if (action != TickAction::Run) break;
    PlayerInput inputs[kMaxPlayers];
    const uint32_t tick = net.lockstep.TakeTick(inputs);
    RecordLockstepTick(tick, inputs, kMaxPlayers);
    game.RunTick(tick, inputs);
    ++ran;
    if (Lockstep::HashTick(tick)) SendHash(game, tick);
    if (game.state != GameState::Playing) {
      net.lockstep.End(nowMs);
      EndMatch(game);
    }
  }
}

// The inputs travel during the match and after its end (on the end screen, in the menu) until the
// other side holds every tick's: it may still be waiting for the last ones.
void SendInputs(int32_t nowMs) {
  if (!net.lockstep.SendDue(nowMs) || net.lockstep.dropped[RemoteIndex()]) return;
  Packet input;
  input.kind = PacketKind::Input;
  input.input = net.lockstep.Outgoing();
  net.session.Send(input);
  net.lockstep.MarkSent(nowMs);
}

// The other player still answers ENet but keeps the match from going on: it is dropped as its
// silence would drop it.
void DropOverdue(Game& game, int32_t nowMs) {
  const int player = net.lockstep.Overdue(nowMs);
  if (player < 0) return;
  PrintLine(net.names[player] + " kept the match waiting too long");
  net.session.DropPeer();
  OtherDropped(game, net.names[player]);
}

void RunMatch(Game& game, int32_t nowMs) {
  if (game.state == GameState::Playing) RunDueTicks(game, nowMs);
  SendInputs(nowMs);
  DropOverdue(game, nowMs);
}

void UpdateNotice(Game& game, int32_t nowMs) {
  const int waitedFor = game.state == GameState::Playing ? net.lockstep.WaitingFor(nowMs) : -1;
  if (waitedFor >= 0) {
    const int32_t secondsLeft = (net.lockstep.DropInMs(waitedFor, nowMs) + 999) / 1000;
    game.notice = "waiting for " + net.names[waitedFor] + " (" + std::to_string(secondsLeft) + " s)";
  } else if (!net.dropNotice.empty() && nowMs < net.dropNoticeUntilMs) {
    game.notice = net.dropNotice;
  } else {
    game.notice.clear();
  }
}

// SIGINT, SIGTERM or SIGHUP came: the other side hears the quit before the process ends with the
// shell's status for a signal.
void QuitOnSignal(Game& game) {
  const int signal = quitSignal;
  if (!net.over) net.session.LeaveAndWait(kSignalLeaveMs);
  net.over = true;
  game.host.exitProcess(128 + signal);
}

void NetIdle() {
  Game& game = Game::Instance();
  if (quitSignal != 0) {
    QuitOnSignal(game);
    return;
  }
  const int32_t nowMs = game.host.elapsedMs();
  if (!net.over) {
    std::vector<SessionEvent> events;
    net.session.Service(net.inMatch ? net.lockstep.nextTick : 0, &events);
    for (const SessionEvent& event : events) HandleEvent(game, event);
  }
  if (net.inMatch) RunMatch(game, nowMs);
  CheckDesync(game);
  if (net.inMatch) UpdateNotice(game, nowMs);
  game.host.postRedisplay();
}

void NetDisplay() {
  Game& game = Game::Instance();
  game.Display();
  if (net.inMatch && game.state == GameState::Playing) ++net.framesDrawn;
}

// Leaving on purpose: the other side is told, and this side plays alone from here on.
void Leave(Game& game) {
  if (net.over) return;
  net.session.Leave();
  net.over = true;
  game.lobbyLine = "You left the network game";
}

void NetKeyboard(unsigned char key, int, int) {
  Game& game = Game::Instance();
  if (net.over) {
    game.Keyboard(key);
    return;
  }
  const bool quitKey = key == kEscape || key == 'q';
  if (game.state == GameState::Playing && net.inMatch && quitKey) {
    StopMatch(game);
    Leave(game);
    return;
  }
  if (game.state == GameState::Menu && key == kEnter && game.menuSelection == 0) {
    // The host starts once a player has joined; the guest's start comes from the host.
    if (net.session.isHost && net.session.Connected()) HostStarts(game);
    return;
  }
  if (game.state == GameState::Menu && (quitKey || key == kEnter)) Leave(game);
  game.Keyboard(key);
}

// The window closed: the other side hears of it before the process ends.
void NetClose() {
  if (!net.over) net.session.LeaveAndWait(kSignalLeaveMs);
}

HelloPacket LocalHello(Game& game, const Settings& settings, uint64_t checksum, bool host) {
  HelloPacket hello;
  const char* version = std::getenv(kProtocolOverride);
  if (version != nullptr) hello.protocolVersion = uint16_t(std::atoi(version));
  hello.programVersion = VEXBOLT_VERSION;
  hello.levelFile = game.levelFileName;
  hello.checksum = checksum;
  hello.name = !settings.playerName.empty() ? settings.playerName : host ? "Host" : "Guest";
  const auto start = std::chrono::steady_clock::now();
  hello.fingerprint = BuildFingerprint(game);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  const char* fingerprint = std::getenv(kFingerprintOverride);
  if (fingerprint != nullptr) hello.fingerprint = std::strtoull(fingerprint, nullptr, 10);
  char line[80];
  std::snprintf(line, sizeof(line), "build fingerprint taken in %.1f ms", double(took.count()) / 1000.0);
  PrintLine(line);
  return hello;
}

void OnQuitSignal(int signal) { quitSignal = signal; }

uint16_t JoinPort(const Settings& settings) { return settings.joinPort != 0 ? settings.joinPort : settings.port; }

}  // namespace

bool WantsNetworkGame(const Settings& settings) { return settings.hostGame || !settings.joinAddress.empty(); }

bool OpenNetworkSession(const Settings& settings) {
  if (settings.hostGame) return net.session.Host(settings.port);
  return net.session.Join(settings.joinAddress, JoinPort(settings));
}

bool StartNetworkGame(Game& game, const Settings& settings) {
  uint64_t checksum = 0;
  std::string error;
  if (game.levelFileName[0] == '\0' || !SimulationChecksum(LevelPath(settings, game.levelFileName).c_str(), &checksum, &error)) {
    PrintLine("cannot play " + std::string(game.levelFileName) + " with another player: " + error);
    return false;
  }
  net.session.local = LocalHello(game, settings, checksum, settings.hostGame);
  if (settings.hostGame) {
    WaitingLobby(game);
    PrintLine("hosting " + std::string(game.levelFileName) + " on port " + std::to_string(net.session.port));
  } else {
    game.lobbyLine = "Connecting to " + settings.joinAddress + ":" + std::to_string(JoinPort(settings));
  }
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, OnQuitSignal);
  glutIdleFunc(NetIdle);
  glutDisplayFunc(NetDisplay);
  glutKeyboardFunc(NetKeyboard);
  glutCloseFunc(NetClose);
  return true;
}
