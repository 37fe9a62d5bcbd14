#include "net/net_game.h"

#include <GL/freeglut.h>

#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/match_hash.h"
#include "replay/replay.h"
#include "app/simulation_files.h"
#include "gameplay/player.h"
#include "gameplay/random.h"
#include "level/arena_list.h"
#include "net/arena_transfer.h"
#include "net/desync_report.h"
#include "net/fingerprint.h"
#include "net/lockstep.h"
#include "net/session.h"
#include "net/session_news.h"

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
// The arena's chunks ENet may hold for the guest at once: the window stays responsive, and the
// host's reliable queue never holds a whole arena.
constexpr size_t kArenaChunkWindow = 32;

// The signal that asks the process to end (0: none); the handler only sets it, the idle callback
// acts on it.
volatile std::sig_atomic_t quitSignal = 0;
// Tests only: after this hash tick this side lifts the first player by one unit, so that the two
// sides part there.
constexpr const char* kDesyncTickOverride = "VEXBOLT_TEST_DESYNC_TICK";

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
  // This side's state part by part after each hash tick whose hashes are not compared yet: what a
  // desync report holds.
  std::map<uint32_t, std::vector<std::string>> hashedParts;
  int64_t desyncTick = -1;      // kDesyncTickOverride's tick; -1: none
  // The host's arena. The host sends it to a guest that asks; a guest plays it once it has it.
  std::string levelPath;        // host: the level file it hosts, as opened
  ArenaSender sender;           // host: the guest's download while it goes
  bool guestReady = false;      // host: the guest holds the arena (its ready came)
  std::vector<std::string> arenaCandidates;  // guest: the level files it has, to look for the host's among
  ArenaReceiver receiver;       // guest: the download of the host's arena
  bool arenaReady = false;      // guest: it plays the host's arena, and said so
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

// What the player is to hear of the session now; read before the session closes.
SessionFacts Facts(const Game& game) {
  SessionFacts facts;
  facts.host = net.session.isHost;
  facts.playing = net.inMatch && game.state == GameState::Playing;
  facts.name = net.session.otherName.empty() ? "the other player" : net.session.otherName;
  facts.port = net.session.port;
  facts.arena = net.session.arena.levelName;
  return facts;
}

// The news on the console, over the match while it plays, and in the menu's lobby line.
void Tell(Game& game, SessionNews news, const SessionFacts& facts) {
  const SessionLines lines = DescribeSession(news, facts);
  if (!lines.console.empty()) PrintLine(lines.console);
  if (!lines.notice.empty()) {
    net.dropNotice = lines.notice;
    net.dropNoticeUntilMs = game.host.elapsedMs() + kDropNoticeMs;
  }
  game.lobbyLine = lines.lobby;
}

void BeginMatch(Game& game, int localIndex, const StartPacket& start) {
  RestoreRandom(start.random);
  RecordLockstepStart(kMaxPlayers, localIndex, net.names, start.random);
  game.state = GameState::Playing;
  game.StartLockstepMatch(kMaxPlayers, localIndex, net.names);
  net.lockstep.Start(start.match, kMaxPlayers, localIndex, game.host.elapsedMs());
  net.inMatch = true;
  net.dropNotice.clear();
  net.hashedParts.clear();
  // The lobby's line of the match before (a desync's, say) is stale once another begins.
  game.lobbyLine = DescribeSession(SessionNews::Joined, Facts(game)).lobby;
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

// The session is over for this side: what stays is a one-player game, once a match played on
// alone has ended.
void SessionOver() {
  net.session.Close();
  net.over = true;
}

// The other player said quit: the match stops; the host waits for another player.
void OtherLeft(Game& game) {
  const SessionFacts facts = Facts(game);
  StopMatch(game);
  if (!facts.host) SessionOver();
  Tell(game, SessionNews::OtherLeft, facts);
}

// The other player went silent: in a match this side plays on alone, else as if it had left. A
// guest has nobody left to play with.
void OtherDropped(Game& game) {
  const SessionFacts facts = Facts(game);
  if (facts.playing) {
    net.lockstep.DropPlayer(RemoteIndex());
  } else {
    net.inMatch = false;
  }
  if (!facts.host) SessionOver();
  Tell(game, SessionNews::OtherDropped, facts);
}

// This build's fingerprint on the loaded arena, with a line of what it took.
uint64_t TakeFingerprint(Game& game) {
  const auto start = std::chrono::steady_clock::now();
  uint64_t fingerprint = BuildFingerprint(game);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  const char* override = std::getenv(kFingerprintOverride);
  if (override != nullptr) fingerprint = std::strtoull(override, nullptr, 10);
  char line[80];
  std::snprintf(line, sizeof(line), "build fingerprint taken in %.1f ms", double(took.count()) / 1000.0);
  PrintLine(line);
  return fingerprint;
}

// The guest cannot play the host's arena: nothing of a download stays, and the join ends as a
// refused one does.
void RefuseArena(Game& game, const std::string& reason) {
  net.receiver.Abandon();
  SessionFacts facts = Facts(game);
  facts.reason = reason;
  game.lobbyProgress = -1;
  Tell(game, SessionNews::ArenaRefused, facts);
  net.session.LeaveAndWait(kSignalLeaveMs);
  net.over = true;
  game.host.exitProcess(2);
}

// The guest plays the host's arena from the level file at `path` and tells the host it is ready,
// with its build's fingerprint on that arena.
void PlayArena(Game& game, const std::string& path) {
  if (path.size() >= sizeof(game.levelFileName)) {
    RefuseArena(game, "its path " + path + " is too long");
    return;
  }
  std::snprintf(game.levelFileName, sizeof(game.levelFileName), "%s", path.c_str());
  game.arenas.assign(1, ArenaEntry{path, path, ArenaTitle(path, net.session.arena.levelName)});
  game.arenaChoice = 0;
  game.loadedArena = 0;
  game.LoadLevel(path.c_str());
  game.lobbyProgress = -1;
  net.arenaReady = true;
  PrintLine("playing the host's arena " + net.session.arena.levelName + " from " + path);
  Packet ready;
  ready.kind = PacketKind::Ready;
  ready.readyFingerprint = TakeFingerprint(game);
  net.session.Send(ready);
  Tell(game, SessionNews::Joined, Facts(game));
}

// The guest has just joined: it plays the host's arena if it has it, else asks for it.
void GuestGetsArena(Game& game) {
  const ArenaName& arena = net.session.arena;
  const std::string found = FindArena(net.arenaCandidates, ArenaCacheFolder(), arena.checksum);
  if (!found.empty()) {
    PlayArena(game, found);
    return;
  }
  std::string error;
  if (!net.receiver.Begin(ArenaCacheFolder(), arena.levelName, arena.checksum, game.host.elapsedMs(), &error)) {
    RefuseArena(game, error);
    return;
  }
  Packet request;
  request.kind = PacketKind::ArenaRequest;
  request.arena.checksum = arena.checksum;
  net.session.Send(request);
  game.lobbyProgress = 0;
  Tell(game, SessionNews::ArenaDownloading, Facts(game));
}

void Joined(Game& game) {
  if (net.session.isHost) {
    net.guestReady = false;
    net.sender = ArenaSender();
    Tell(game, SessionNews::Greeted, Facts(game));
  } else {
    GuestGetsArena(game);
  }
}

// Host: the guest asked for the arena. One it cannot send is said with an end before any offer.
void SendArena(Game& game, uint64_t checksum) {
  if (checksum != net.session.arena.checksum || net.guestReady || net.sender.opened) return;
  std::string error;
  if (!net.sender.Open(net.levelPath, checksum, &error)) PrintLine(error);
  Tell(game, SessionNews::ArenaSending, Facts(game));
}

// Host: the arena's next chunks, as far as the window lets.
void PumpArena() {
  Packet packet;
  while (net.session.Backlog() < kArenaChunkWindow && net.sender.Next(&packet)) net.session.Send(packet);
}

// Guest: one packet of the download.
void TakeArena(Game& game, const Packet& packet) {
  std::string error;
  const ArenaProgress progress = net.receiver.Take(packet, game.host.elapsedMs(), &error);
  if (progress == ArenaProgress::Failed) {
    RefuseArena(game, error);
  } else if (progress == ArenaProgress::Done) {
    PlayArena(game, net.receiver.levelPath);
  } else {
    game.lobbyProgress = net.receiver.Fraction();
  }
}

// Guest: a download that stopped coming is given up.
void CheckArenaStall(Game& game) {
  std::string error;
  if (net.receiver.CheckStall(game.host.elapsedMs(), &error) == ArenaProgress::Failed) RefuseArena(game, error);
}

void ReceivePacket(Game& game, const Packet& packet) {
  switch (packet.kind) {
    case PacketKind::Start:
      // A newer match replaces whatever this side still does of the last one, stuck or ended.
      if (net.session.isHost || !net.arenaReady || packet.start.match <= net.lockstep.match) return;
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
    case PacketKind::ArenaRequest:
      if (net.session.isHost) SendArena(game, packet.arena.checksum);
      return;
    case PacketKind::Ready:
      if (net.session.isHost && !net.guestReady) {
        net.guestReady = true;
        Tell(game, SessionNews::Joined, Facts(game));
      }
      return;
    case PacketKind::ArenaOffer:
    case PacketKind::ArenaChunk:
    case PacketKind::ArenaEnd:
      if (!net.session.isHost) TakeArena(game, packet);
      return;
    default:
      return;  // the session keeps the handshake's and quit's packets to itself
  }
}

void HandleEvent(Game& game, const SessionEvent& event) {
  const bool gone = event.kind == SessionEventKind::Left || event.kind == SessionEventKind::Dropped;
  if (gone && net.receiver.progress == ArenaProgress::Going) {
    RefuseArena(game, "the host was gone before the whole arena came");
    return;
  }
  if (gone) net.sender = ArenaSender();
  switch (event.kind) {
    case SessionEventKind::Joined:
      Joined(game);
      return;
    case SessionEventKind::Refused:
      if (net.session.isHost) {
        WaitingLobby(game);  // the guest of another build is gone: the session printed why
        return;
      }
      game.host.exitProcess(2);  // the session printed why
      return;
    case SessionEventKind::Left:
      OtherLeft(game);
      return;
    case SessionEventKind::Dropped:
      OtherDropped(game);
      return;
    case SessionEventKind::Packet:
      ReceivePacket(game, event.packet);
      return;
  }
}

// This side's report of a desync, its state at the tick part by part; the file's name and path go
// to the facts. False when it could not be written (the line said why).
bool ReportDesync(const Desync& desync, SessionFacts* facts) {
  DesyncReport report;
  report.match = net.lockstep.match;
  report.tick = desync.tick;
  report.playerCount = net.lockstep.playerCount;
  for (int i = 0; i < kMaxPlayers; ++i) report.hashes[i] = desync.hashes[i];
  report.parts = net.hashedParts[desync.tick];
  facts->file = DesyncReportName(report.match, report.tick, net.session.isHost);
  return WriteDesyncReport(DesyncReportFolder(), facts->file, report, &facts->path);
}

// The parts of the hash ticks compared and found equal are of no more use.
void ForgetComparedParts() {
  const std::map<uint32_t, uint64_t>& pending = net.lockstep.hashes[net.lockstep.localIndex];
  if (pending.empty()) {
    net.hashedParts.clear();
  } else {
    net.hashedParts.erase(net.hashedParts.begin(), net.hashedParts.lower_bound(pending.begin()->first));
  }
}

// The hashes of a tick differ: the match stops on this side (the other finds the same), and each
// side writes its report.
void CheckDesync(Game& game) {
  if (!net.inMatch) return;
  Desync desync;
  if (!net.lockstep.FindDesync(&desync)) {
    ForgetComparedParts();
    return;
  }
  char line[160];
  std::snprintf(line, sizeof(line), "desync at tick %u: host %016" PRIx64 ", guest %016" PRIx64, desync.tick,
                desync.hashes[0], desync.hashes[1]);
  PrintLine(line);
  SessionFacts facts = Facts(game);
  const bool reported = ReportDesync(desync, &facts);
  Tell(game, reported ? SessionNews::Desync : SessionNews::DesyncUnreported, facts);
  StopMatch(game);
}

// Tests only (kDesyncTickOverride): the two sides part after this tick.
void PartForTest(Game& game, uint32_t tick) {
  if (int64_t(tick) != net.desyncTick || game.players.empty() || game.players[0]->body == nullptr) return;
  const dReal* at = dBodyGetPosition(game.players[0]->body);
  dBodySetPosition(game.players[0]->body, at[0], at[1] + 1, at[2]);
}

void SendHash(Game& game, uint32_t tick) {
  Packet hash;
  hash.kind = PacketKind::Hash;
  hash.hash.match = net.lockstep.match;
  hash.hash.tick = tick;
  PartForTest(game, tick);
  hash.hash.hash = MatchHash(game);
  net.hashedParts[tick] = MatchParts(game);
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
  OtherDropped(game);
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
  if (!net.over && net.session.isHost) PumpArena();
  if (!net.over && net.receiver.progress == ArenaProgress::Going) CheckArenaStall(game);
  if (net.inMatch) RunMatch(game, nowMs);
  CheckDesync(game);
  if (net.inMatch) UpdateNotice(game, nowMs);
  // The game's own frame: a redisplay, or, once the session is over, a one-player match's frame.
  game.Update();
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
  Tell(game, SessionNews::YouLeft, Facts(game));
}

bool QuitKey(unsigned char key) { return key == kEscape || key == 'q'; }

// The session is over: the keys are the one-player game's, once the match still on the screen
// (played on alone) is done with. Quitting it stops it as in a session; Enter leaves its end
// screen for good, so that Start in the menu plays alone.
void KeyAlone(Game& game, unsigned char key) {
  if (net.inMatch && game.state == GameState::Playing && QuitKey(key)) {
    StopMatch(game);
    return;
  }
  if (net.inMatch && game.state == GameState::End && key == kEnter) net.inMatch = false;
  game.Keyboard(key);
}

void NetKeyboard(unsigned char key, int, int) {
  Game& game = Game::Instance();
  if (net.over) {
    KeyAlone(game, key);
    return;
  }
  const bool quitKey = QuitKey(key);
  if (game.state == GameState::Playing && net.inMatch && quitKey) {
    StopMatch(game);
    Leave(game);
    return;
  }
  if (game.state == GameState::Menu && key == kEnter && game.menuSelection == 0) {
    // The host starts once a player has joined; the guest's start comes from the host.
    if (net.session.isHost && net.session.Connected() && !net.guestReady) Tell(game, SessionNews::NotReady, Facts(game));
    if (net.session.isHost && net.session.Connected() && net.guestReady) HostStarts(game);
    return;
  }
  if (game.state == GameState::Menu && (quitKey || key == kEnter)) Leave(game);
  game.Keyboard(key);
}

// The window closed: the other side hears of it before the process ends.
void NetClose() {
  if (!net.over) net.session.LeaveAndWait(kSignalLeaveMs);
}

HelloPacket LocalHello(Game& game, const Settings& settings, bool host) {
  HelloPacket hello;
  const char* version = std::getenv(kProtocolOverride);
  if (version != nullptr) hello.protocolVersion = uint16_t(std::atoi(version));
  hello.programVersion = VEXBOLT_VERSION;
  hello.name = !settings.playerName.empty() ? settings.playerName : host ? "Host" : "Guest";
  if (host) hello.fingerprint = TakeFingerprint(game);
  return hello;
}

// Host: the arena it hosts, named in the welcome; false after a line when it cannot be read.
bool HostArena(Game& game, const Settings& settings) {
  uint64_t checksum = 0;
  std::string error;
  net.levelPath = LevelPath(settings, game.levelFileName);
  if (game.levelFileName[0] == '\0' || !SimulationChecksum(net.levelPath.c_str(), &checksum, &error)) {
    PrintLine("cannot play " + std::string(game.levelFileName) + " with another player: " + error);
    return false;
  }
  net.session.arena.levelName = game.levelFileName;
  net.session.arena.checksum = checksum;
  return true;
}

// Guest: the level files it may already have the host's arena in, the one it was started with first.
std::vector<std::string> ArenaCandidates(const Game& game, const Settings& settings) {
  const std::string first = game.levelFileName;
  std::vector<std::string> paths;
  for (const ArenaEntry& entry : ListArenas(first, LevelPath(settings, first), ".", PlayerArenaFolder())) {
    if (!entry.path.empty()) paths.push_back(entry.path);
  }
  return paths;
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
  if (settings.hostGame && !HostArena(game, settings)) return false;
  if (!settings.hostGame) net.arenaCandidates = ArenaCandidates(game, settings);
  net.session.local = LocalHello(game, settings, settings.hostGame);
  if (settings.hostGame) {
    WaitingLobby(game);
    PrintLine("hosting " + std::string(game.levelFileName) + " on port " + std::to_string(net.session.port));
  } else {
    game.lobbyLine = "Connecting to " + settings.joinAddress + ":" + std::to_string(JoinPort(settings));
  }
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, OnQuitSignal);
  const char* desyncTick = std::getenv(kDesyncTickOverride);
  if (desyncTick != nullptr) net.desyncTick = std::atoll(desyncTick);
  glutIdleFunc(NetIdle);
  glutDisplayFunc(NetDisplay);
  glutKeyboardFunc(NetKeyboard);
  glutCloseFunc(NetClose);
  return true;
}
