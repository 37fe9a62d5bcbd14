#include "net/net_game.h"

#include <algorithm>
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
#include "app/simulation.h"
#include "replay/replay.h"
#include "app/simulation_files.h"
#include "gameplay/player.h"
#include "gameplay/random.h"
#include "level/arena_list.h"
#include "net/arena_transfer.h"
#include "net/desync_report.h"
#include "net/discovery.h"
#include "net/fingerprint.h"
#include "net/lockstep.h"
#include "net/session.h"
#include "net/session_news.h"
#include "net/versus_rules.h"

namespace {

constexpr unsigned char kEnter = 13;
constexpr unsigned char kEscape = 27;
constexpr int kMaxTicksPerFrame = 8;        // after a stall the ticks catch up over a few frames
constexpr int32_t kDropNoticeMs = 4000;     // how long the screen says that a player dropped
constexpr int32_t kPingsIntervalMs = 1000;  // how often the host tells the guests every round trip
constexpr int32_t kFirstPictureMs = 1000;   // the longest a match's schedule waits for its first picture
// Tests only: the protocol version this side claims, to see a host refuse another one.
constexpr const char* kProtocolOverride = "VEXBOLT_TEST_PROTOCOL_VERSION";
// Tests only: the fingerprint this side claims, to see a host refuse another build.
constexpr const char* kFingerprintOverride = "VEXBOLT_TEST_FINGERPRINT";
constexpr uint32_t kSignalLeaveMs = 300;  // how long a signalled process waits for its quit's ack
// The arena's chunks ENet may hold for each guest at once: the window stays responsive, and the
// host's reliable queues never hold a whole arena.
constexpr size_t kArenaChunkWindow = 32;

// The signal that asks the process to end (0: none); the handler only sets it, the idle callback
// acts on it.
volatile std::sig_atomic_t quitSignal = 0;
// Tests only: after this hash tick this side lifts the first player by one unit, so that the two
// sides part there.
constexpr const char* kDesyncTickOverride = "VEXBOLT_TEST_DESYNC_TICK";


void PrintLine(const std::string& line) { std::cerr << "Network: " << line << std::endl; }

// The mode this side knows: the host's own choice, or a guest's from the host's last start.
const VersusRules* KnownRules(const NetworkMode& net, const Game& game) {
  if (net.session.isHost) return &game.settings.versus;
  return net.rulesKnown ? &net.rules : nullptr;
}

void SetLobbyLine(NetworkMode& net, Game& game, const std::string& line) {
  net.lobbyNews = line;
  game.lobbyLine = LobbyLineWithMode(line, KnownRules(net, game));
}

// Host: the rules as they stand go to `player`, or to every guest (-1).
void SendRules(NetworkMode& net, const Game& game, int player) {
  Packet rules;
  rules.kind = PacketKind::Rules;
  rules.rules = game.settings.versus;
  if (player < 0) {
    net.session.Send(rules);
  } else {
    net.session.SendTo(player, rules);
  }
}

void WaitingLobby(NetworkMode& net, Game& game) {
  SetLobbyLine(net, game, "Waiting for a player on port " + std::to_string(net.session.port));
}

// How the match kept up with the link: its input delay, the ticks it waited for others' inputs and,
// with rollback, how often and how far a wrong guess took it back.
void PrintPlayFigures(NetworkMode& net, double seconds) {
  const Lockstep& lockstep = net.lockstep;
  const RollbackFigures& figures = net.rollback.figures;
  const long waited = std::lround(lockstep.waitedMs * double(kTicksPerSecond) / 1000.0);
  char line[240];
  if (net.rollback.on) {
    const double meanDepth = figures.rollbacks == 0 ? 0.0 : double(figures.depthSum) / figures.rollbacks;
    std::snprintf(line, sizeof(line),
                  "rollback: input delay %u ticks, %ld ticks waited, %u rollbacks (%.1f a second), depth mean %.1f "
                  "worst %u, worst frame %.1f ms, %u slow-downs",
                  lockstep.inputDelay, waited, figures.rollbacks, figures.rollbacks / seconds, meanDepth,
                  figures.worstDepth, figures.worstFrameMs, figures.slowDowns);
  } else {
    std::snprintf(line, sizeof(line), "lockstep: input delay %u ticks, %ld ticks waited, worst frame %.1f ms",
                  lockstep.inputDelay, waited, figures.worstFrameMs);
  }
  PrintLine(line);
}

// The match's length, frame rate and traffic each way (ENet's counts, its own headers included).
void PrintMatchFigures(NetworkMode& net, Game& game) {
  const double seconds = (game.host.elapsedMs() - net.matchStartMs) / 1000.0;
  if (seconds <= 0 || net.session.host == nullptr) return;
  char line[240];
  std::snprintf(line, sizeof(line),
                "match of %.1f s: %.1f frames a second, %.0f bytes a second sent, %.0f received, %u packets dropped",
                seconds, net.framesDrawn / seconds, (net.session.host->totalSentData - net.sentAtStart) / seconds,
                (net.session.host->totalReceivedData - net.receivedAtStart) / seconds,
                net.session.droppedPackets - net.droppedAtStart);
  PrintLine(line);
  PrintPlayFigures(net, seconds);
}

// The match ends on this side: its hash for the console and the recording.
void EndMatch(NetworkMode& net, Game& game) {
  const uint64_t hash = Simulation(game).Hash();
  std::printf("Match hash: %016" PRIx64 "\n", hash);
  std::fflush(stdout);
  if (net.recorder != nullptr) net.recorder->RecordLockstepEnd(hash);
  PrintMatchFigures(net, game);
}

// A running match stops (the other player left, the hashes differ, this player quit): back to the
// menu, the recording kept.
void StopMatch(NetworkMode& net, Game& game) {
  if (!net.inMatch) return;
  net.inMatch = false;
  game.notice.clear();
  if (game.state != GameState::Playing) return;  // ended already, its hash printed
  net.rollback.Settle(game, net.lockstep);  // the hash and the recording end at the last confirmed tick
  EndMatch(net, game);
  game.LeaveMatch();
}

// What the player is to hear of the session now, about `player` (0: the guest's host) named `name`
// (empty: the name the session or the match knows); read before the session closes.
SessionFacts Facts(NetworkMode& net, const Game& game, int player, const std::string& name = "") {
  SessionFacts facts;
  facts.host = net.session.isHost;
  facts.playing = net.inMatch && game.state == GameState::Playing;
  const std::string& sessionName = net.session.names[player];
  facts.name = !name.empty()                ? name
               : !sessionName.empty()       ? sessionName
               : !net.names[player].empty() ? net.names[player]
                                            : "the other player";
  facts.port = net.session.port;
  facts.arena = net.session.arena.levelName;
  return facts;
}

// "A and B", "A, B and C": names for a line.
std::string NameList(const std::vector<std::string>& names) {
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return list;
}

// The match's players for the console.
std::string PlayerList(NetworkMode& net, int count) {
  return NameList(std::vector<std::string>(net.names, net.names + count));
}

// The news on the console, over the match while it plays, and in the menu's lobby line.
void Tell(NetworkMode& net, Game& game, SessionNews news, const SessionFacts& facts) {
  const SessionLines lines = DescribeSession(news, facts);
  if (!lines.console.empty()) PrintLine(lines.console);
  if (!lines.notice.empty()) {
    net.dropNotice = lines.notice;
    net.dropNoticeUntilMs = game.host.elapsedMs() + kDropNoticeMs;
  }
  SetLobbyLine(net, game, lines.lobby);
}

// The longest round trip of this side's links, in ms (ENet's smoothed figure).
uint32_t LongestRoundTrip(const Session& session) {
  uint32_t longest = 0;
  for (const ENetPeer* peer : session.peers) {
    if (peer != nullptr) longest = std::max<uint32_t>(longest, peer->roundTripTime);
  }
  return longest;
}

void BeginMatch(NetworkMode& net, Game& game, int localIndex, const StartPacket& start) {
  const int count = start.playerCount;
  RestoreRandom(start.random);
  if (net.recorder != nullptr) {
    const RecordedArena arena{net.session.arena.levelName, net.session.arena.checksum};
    net.recorder->RecordLockstepStart(arena, count, localIndex, net.names, start.random, start.versus);
  }
  net.rules = start.versus;
  net.rulesKnown = true;
  game.versus.Begin(start.versus, count);
  game.StartLockstepMatch(count, localIndex, net.names);
  const bool rollback = game.settings.inputDelay < 0;
  const uint32_t delay = rollback ? RollbackDelay(LongestRoundTrip(net.session)) : uint32_t(game.settings.inputDelay);
  net.lockstep.Start(start.match, count, localIndex, game.host.elapsedMs(), delay);
  net.rollback.Start(rollback);
  // A guest hears of the start half a round trip after the host began: its tick 0 was due then, so
  // that neither side starts ahead of the other by the link's delay.
  net.startLeadMs = rollback && localIndex != 0 ? int32_t(LongestRoundTrip(net.session) / 2) : 0;
  net.lockstep.startMs -= net.startLeadMs;
  net.inMatch = true;
  net.dropNotice.clear();
  net.hashedParts.clear();
  // The lobby's line of the match before (a desync's, say) is stale once another begins.
  SetLobbyLine(net, game, DescribeSession(SessionNews::Joined, Facts(net, game, 0)).lobby);
  net.matchStartMs = game.host.elapsedMs();
  net.sentAtStart = net.session.host->totalSentData;
  net.receivedAtStart = net.session.host->totalReceivedData;
  net.droppedAtStart = net.session.droppedPackets;
  net.framesDrawn = 0;
  PrintLine("match of " + PlayerList(net, count) + " started");
}

// The host's Start: the match's number, the generator's state now and every name go to each
// guest with its own place, and all begin. The guests here now are the match's players.
void HostStarts(NetworkMode& net, Game& game) {
  net.session.Compact();
  Packet start;
  start.kind = PacketKind::Start;
  start.start.match = ++net.matchesStarted;
  start.start.random = SaveRandom();
  start.start.playerCount = uint8_t(1 + net.session.GuestCount());
  start.start.versus = game.settings.versus;
  net.names[0] = net.session.local.name;
  for (int i = 1; i < kMaxPlayers; ++i) net.names[i] = net.session.names[i];
  for (int i = 0; i < kMaxPlayers; ++i) start.start.names[i] = net.names[i];
  for (int guest = 1; guest < start.start.playerCount; ++guest) {
    start.start.localIndex = uint8_t(guest);
    net.session.SendTo(guest, start);
  }
  BeginMatch(net, game, 0, start.start);
}

// The session is over for this side: what stays is a one-player game, once a match played on
// alone has ended.
void SessionOver(NetworkMode& net) {
  net.session.Close();
  net.responder.Close();
  net.over = true;
}

// True while the match holds `player` and has not let it go.
bool InMatchStill(NetworkMode& net, int player) {
  return net.inMatch && player < net.lockstep.playerCount && !net.lockstep.dropped[player];
}

// Host: guest `player` is gone from the match, which plays on for the others. Its inputs the host
// holds are the ones that count, on every side; the guests hear so.
void GuestGone(NetworkMode& net, Game& game, int player, const std::string& name, GoneReason reason) {
  Packet gone;
  gone.kind = PacketKind::Gone;
  gone.gone.match = net.lockstep.match;
  gone.gone.player = uint8_t(player);
  gone.gone.reason = reason;
  gone.gone.inputEnd = uint32_t(net.lockstep.inputs[player].size());
  const SessionFacts facts = Facts(net, game, player, name);
  net.lockstep.DropPlayer(player, gone.gone.inputEnd);
  net.session.Send(gone);
  Tell(net, game, reason == GoneReason::Left ? SessionNews::PlayerLeft : SessionNews::PlayerDropped, facts);
}

// A guest heard from the host that another guest is gone.
void HearGone(NetworkMode& net, Game& game, const GonePacket& gone) {
  if (!InMatchStill(net, gone.player) || gone.match != net.lockstep.match) return;
  if (gone.player == net.lockstep.localIndex) return;
  net.lockstep.DropPlayer(gone.player, gone.inputEnd);
  Tell(net, game, gone.reason == GoneReason::Left ? SessionNews::PlayerLeft : SessionNews::PlayerDropped,
       Facts(net, game, gone.player));
}

// `player` said quit. A guest leaving a match that others still play is let go; the last one
// stops the match, and the host waits for other players. The host leaving ends the session.
void OtherLeft(NetworkMode& net, Game& game, int player, const std::string& name) {
  if (net.session.isHost && InMatchStill(net, player) && net.session.GuestCount() > 0) {
    GuestGone(net, game, player, name, GoneReason::Left);
    return;
  }
  const SessionFacts facts = Facts(net, game, player, name);
  StopMatch(net, game);
  if (!facts.host) SessionOver(net);
  Tell(net, game, SessionNews::OtherLeft, facts);
}

// `player` went silent: in a match the others play on without it, else as if it had left. A guest
// whose host dropped has nobody left to play with: it plays on alone.
void OtherDropped(NetworkMode& net, Game& game, int player, const std::string& name) {
  if (net.session.isHost && InMatchStill(net, player) && net.session.GuestCount() > 0) {
    GuestGone(net, game, player, name, GoneReason::Dropped);
    return;
  }
  const SessionFacts facts = Facts(net, game, player, name);
  if (facts.playing) {
    for (int other = 0; other < net.lockstep.playerCount; ++other) {
      if (other != net.lockstep.localIndex) net.lockstep.DropPlayer(other, uint32_t(net.lockstep.inputs[other].size()));
    }
  } else {
    net.inMatch = false;
  }
  if (!facts.host) SessionOver(net);
  Tell(net, game, SessionNews::OtherDropped, facts);
}

// Host: a guest's hash goes on to every other guest, so that each compares all.
void RelayHash(NetworkMode& net, int from, const Packet& packet) {
  for (int guest = 1; guest < net.lockstep.playerCount; ++guest) {
    if (guest != from && !net.lockstep.dropped[guest]) net.session.SendTo(guest, packet);
  }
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
// refused one does: a guest of the command line ends with status 2, one of the menu is back on
// its Play together screen with the reason.
void RefuseArena(NetworkMode& net, Game& game, const std::string& reason) {
  net.receiver.Abandon();
  SessionFacts facts = Facts(net, game, 0);
  facts.reason = reason;
  game.lobbyProgress = -1;
  Tell(net, game, SessionNews::ArenaRefused, facts);
  net.session.LeaveAndWait(kSignalLeaveMs);
  SessionOver(net);
  if (net.exitOnRefusal) game.host.exitProcess(2);
}

// The guest plays the host's arena from the level file at `path` and tells the host it is ready,
// with its build's fingerprint on that arena.
void PlayArena(NetworkMode& net, Game& game, const std::string& path) {
  if (!game.ChooseArenaFile(path, net.session.arena.levelName)) {
    RefuseArena(net, game, "its path " + path + " is too long");
    return;
  }
  game.lobbyProgress = -1;
  net.arenaReady = true;
  PrintLine("playing the host's arena " + net.session.arena.levelName + " from " + path);
  Packet ready;
  ready.kind = PacketKind::Ready;
  ready.readyFingerprint = TakeFingerprint(game);
  net.session.Send(ready);
  Tell(net, game, SessionNews::Joined, Facts(net, game, 0));
}

// The guest has just joined: it plays the host's arena if it has it, else asks for it.
void GuestGetsArena(NetworkMode& net, Game& game) {
  const ArenaName& arena = net.session.arena;
  const std::string found = FindArena(net.arenaCandidates, ArenaCacheFolder(), arena.checksum);
  if (!found.empty()) {
    PlayArena(net, game, found);
    return;
  }
  std::string error;
  if (!net.receiver.Begin(ArenaCacheFolder(), arena.levelName, arena.checksum, game.host.elapsedMs(), &error)) {
    RefuseArena(net, game, error);
    return;
  }
  Packet request;
  request.kind = PacketKind::ArenaRequest;
  request.arena.checksum = arena.checksum;
  net.session.Send(request);
  game.lobbyProgress = 0;
  Tell(net, game, SessionNews::ArenaDownloading, Facts(net, game, 0));
}

void Joined(NetworkMode& net, Game& game, const SessionEvent& event) {
  if (net.session.isHost) {
    net.senders[event.player] = ArenaSender();
    SendRules(net, game, event.player);
    Tell(net, game, SessionNews::Greeted, Facts(net, game, event.player, event.name));
  } else {
    GuestGetsArena(net, game);
  }
}

// Host: guest `player` asked for the arena. One it cannot send is said with an end before any offer.
void SendArena(NetworkMode& net, Game& game, int player, uint64_t checksum) {
  ArenaSender& sender = net.senders[player];
  if (checksum != net.session.arena.checksum || net.session.ready[player] || sender.opened) return;
  std::string error;
  if (!sender.Open(net.levelPath, checksum, &error)) PrintLine(error);
  Tell(net, game, SessionNews::ArenaSending, Facts(net, game, player));
}

// Host: each guest's next chunks of the arena, as far as its link's window lets.
void PumpArena(NetworkMode& net) {
  for (int player = 1; player < kMaxPlayers; ++player) {
    Packet packet;
    while (net.session.Backlog(player) < kArenaChunkWindow && net.senders[player].Next(&packet)) {
      net.session.SendTo(player, packet);
    }
  }
}

// Guest: one packet of the download.
void TakeArena(NetworkMode& net, Game& game, const Packet& packet) {
  if (net.arenaReady || net.receiver.progress != ArenaProgress::Going) return;
  std::string error;
  const ArenaProgress progress = net.receiver.Take(packet, game.host.elapsedMs(), &error);
  if (progress == ArenaProgress::Failed) {
    RefuseArena(net, game, error);
  } else if (progress == ArenaProgress::Done) {
    PlayArena(net, game, net.receiver.levelPath);
  } else {
    game.lobbyProgress = net.receiver.Fraction();
  }
}

// Guest: a download that stopped coming is given up.
void CheckArenaStall(NetworkMode& net, Game& game) {
  std::string error;
  if (net.receiver.CheckStall(game.host.elapsedMs(), &error) == ArenaProgress::Failed) RefuseArena(net, game, error);
}

// Host: the joined guests still downloading the arena, named for a line ("Gina", "Gina and Gus"):
// empty when all are ready.
std::string GuestsNotReady(NetworkMode& net) {
  std::vector<std::string> waiting;
  for (int player = 1; player < kMaxPlayers; ++player) {
    if (net.session.peers[player] != nullptr && !net.session.ready[player]) waiting.push_back(net.session.names[player]);
  }
  return NameList(waiting);
}

void ReceivePacket(NetworkMode& net, Game& game, int from, const Packet& packet) {
  switch (packet.kind) {
    case PacketKind::Start:
      // A newer match replaces whatever this side still does of the last one, stuck or ended.
      if (net.session.isHost || !net.arenaReady || packet.start.match <= net.lockstep.match) return;
      StopMatch(net, game);
      for (int i = 0; i < kMaxPlayers; ++i) net.names[i] = packet.start.names[i];
      BeginMatch(net, game, packet.start.localIndex, packet.start);
      return;
    case PacketKind::Input:
      if (!net.inMatch) return;
      net.lockstep.Receive(from, packet.input, game.host.elapsedMs());
      if (net.rollback.on && packet.input.match == net.lockstep.match && net.lockstep.IsLink(from)) {
        net.rollback.NotePace(from, packet.input.dueTick, packet.input.lead, net.lockstep.DueTicks(game.host.elapsedMs()));
      }
      return;
    case PacketKind::Hash:
      if (!net.inMatch) return;
      net.lockstep.ReceiveHash(from, packet.hash);
      if (net.session.isHost && packet.hash.player == from && packet.hash.match == net.lockstep.match) {
        RelayHash(net, from, packet);
      }
      return;
    case PacketKind::Gone:
      if (!net.session.isHost) HearGone(net, game, packet.gone);
      return;
    case PacketKind::ArenaRequest:
      if (net.session.isHost) SendArena(net, game, from, packet.arena.checksum);
      return;
    case PacketKind::Ready:
      // The session took the first ready (its fingerprint checked); a repeated one says nothing.
      if (net.session.isHost && net.senders[from].opened) net.senders[from] = ArenaSender();
      if (net.session.isHost) Tell(net, game, SessionNews::Joined, Facts(net, game, from));
      return;
    case PacketKind::Pings:
      // For the scoreboard alone: nothing of the match reads it.
      if (!net.session.isHost) std::copy(packet.pingMs, packet.pingMs + kMaxPlayers, net.heardPings);
      return;
    case PacketKind::Rules:
      if (net.session.isHost) return;
      net.rules = packet.rules;
      net.rulesKnown = true;
      SetLobbyLine(net, game, net.lobbyNews);
      PrintLine("the host's mode: " + VersusRulesText(packet.rules));
      return;
    case PacketKind::ArenaOffer:
    case PacketKind::ArenaChunk:
    case PacketKind::ArenaEnd:
      if (!net.session.isHost) TakeArena(net, game, packet);
      return;
    default:
      return;  // the session keeps the handshake's and quit's packets to itself
  }
}

// Why this side could not join, for the Play together screen.
std::string JoinFailureLine(NetworkMode& net, const SessionEvent& refused) {
  const std::string where = net.session.address + ":" + std::to_string(net.session.port);
  switch (refused.failure) {
    case JoinFailure::Refused:
      return std::string("Refused by the host: ") + RefuseReasonText(refused.reason);
    case JoinFailure::NoAnswer:
      return "No answer from " + where;
    case JoinFailure::NotLetIn:
      return where + " answered but did not let us in";
  }
  return "Could not join " + where;
}

void HandleEvent(NetworkMode& net, Game& game, const SessionEvent& event) {
  const bool gone = event.kind == SessionEventKind::Left || event.kind == SessionEventKind::Dropped;
  if (gone && net.receiver.progress == ArenaProgress::Going) {
    RefuseArena(net, game, "the host was gone before the whole arena came");
    return;
  }
  if (gone && net.session.isHost) net.senders[event.player] = ArenaSender();
  switch (event.kind) {
    case SessionEventKind::Joined:
      Joined(net, game, event);
      return;
    case SessionEventKind::Refused:
      if (net.session.isHost) {
        net.senders[event.player] = ArenaSender();  // a guest of another build, gone: the session printed why
        return;
      }
      if (net.exitOnRefusal) {
        game.host.exitProcess(2);  // the session printed why
        return;
      }
      game.lobbyLine = JoinFailureLine(net, event);
      SessionOver(net);
      return;
    case SessionEventKind::Left:
      OtherLeft(net, game, event.player, event.name);
      return;
    case SessionEventKind::Dropped:
      OtherDropped(net, game, event.player, event.name);
      return;
    case SessionEventKind::Packet:
      ReceivePacket(net, game, event.player, event.packet);
      return;
  }
}

// This side's report of a desync, its state at the tick part by part; the file's name and path go
// to the facts. False when it could not be written (the line said why).
bool ReportDesync(NetworkMode& net, const Desync& desync, SessionFacts* facts) {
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
void ForgetComparedParts(NetworkMode& net) {
  const std::map<uint32_t, uint64_t>& pending = net.lockstep.hashes[net.lockstep.localIndex];
  if (pending.empty()) {
    net.hashedParts.clear();
  } else {
    net.hashedParts.erase(net.hashedParts.begin(), net.hashedParts.lower_bound(pending.begin()->first));
  }
}

// The hashes of a tick differ: the match stops on this side (the other finds the same), and each
// side writes its report.
void CheckDesync(NetworkMode& net, Game& game) {
  if (!net.inMatch) return;
  Desync desync;
  if (!net.lockstep.FindDesync(&desync)) {
    ForgetComparedParts(net);
    return;
  }
  std::string line = "desync at tick " + std::to_string(desync.tick) + ":";
  for (int player = 0; player < net.lockstep.playerCount; ++player) {
    if (net.lockstep.dropped[player]) continue;
    line += std::string(player == 0 ? " " : ", ") + PlayerSideName(player) + " " + MatchHashText(desync.hashes[player]);
  }
  PrintLine(line);
  SessionFacts facts = Facts(net, game, net.lockstep.localIndex == 0 ? 1 : 0);
  const bool reported = ReportDesync(net, desync, &facts);
  Tell(net, game, reported ? SessionNews::Desync : SessionNews::DesyncUnreported, facts);
  StopMatch(net, game);
}

// Tests only (kDesyncTickOverride): the two sides part after this tick.
void PartForTest(NetworkMode& net, Game& game, uint32_t tick) {
  if (int64_t(tick) != net.desyncTick || game.players.empty() || game.players[0]->body == nullptr) return;
  const dReal* at = dBodyGetPosition(game.players[0]->body);
  dBodySetPosition(game.players[0]->body, at[0], at[1] + 1, at[2]);
}

void SendHash(NetworkMode& net, Game& game, uint32_t tick) {
  Packet hash;
  hash.kind = PacketKind::Hash;
  hash.hash.match = net.lockstep.match;
  hash.hash.player = uint8_t(net.lockstep.localIndex);
  hash.hash.tick = tick;
  PartForTest(net, game, tick);
  const Simulation simulation(game);
  hash.hash.hash = simulation.Hash();
  net.hashedParts[tick] = simulation.Parts();
  net.lockstep.AddHash(net.lockstep.localIndex, tick, hash.hash.hash);
  net.session.Send(hash);
}

// Runs the lockstep's next tick, its inputs all here, for real: recorded, its effects played at
// once, hashed, and the match's end taken where it comes.
void RunNextTick(NetworkMode& net, Game& game, int32_t nowMs) {
  PlayerInput inputs[kMaxPlayers];
  const uint32_t tick = net.lockstep.TakeTick(inputs);
  if (net.recorder != nullptr) net.recorder->RecordLockstepTick(tick, inputs, net.lockstep.playerCount);
  Simulation simulation(game);
  simulation.Play(simulation.Advance(tick, inputs));
  EndForTest(game, tick);
  if (Lockstep::HashTick(tick)) SendHash(net, game, tick);
  if (net.matchEnded) {
    net.matchEnded = false;
    net.lockstep.End(nowMs);
    EndMatch(net, game);
  }
}

// Lockstep: runs the ticks that are due and have every input, taking the local input as each falls
// due.
void RunLockstepTicks(NetworkMode& net, Game& game, int32_t nowMs) {
  int ran = 0;
  while (ran < kMaxTicksPerFrame && game.state == GameState::Playing) {
    const TickAction action = net.lockstep.NextAction(nowMs);
    if (action == TickAction::TakeLocalInput) {
      net.lockstep.AddLocalInput(game.TakeLocalInput());
      continue;
    }
    if (action != TickAction::Run) break;
    RunNextTick(net, game, nowMs);
    ++ran;
  }
}

// The ticks due now, by lockstep or rollback; the time the simulation took goes to the figures.
void RunDueTicks(NetworkMode& net, Game& game, int32_t nowMs) {
  // The match's first picture builds what it draws, which may take a good part of a second on
  // either side: the schedule starts once it is up (or after a second at most), so that no side
  // begins with ticks to catch up on or to wait for.
  if (net.framesDrawn == 0 && nowMs - net.matchStartMs < kFirstPictureMs) {
    net.lockstep.startMs = nowMs - net.startLeadMs;
    return;
  }
  // Timed for the closing line alone: nothing of the match reads it.
  const auto began = std::chrono::steady_clock::now();
  if (net.rollback.on) {
    net.rollback.Frame(game, net.lockstep, nowMs, [&] { RunNextTick(net, game, nowMs); });
    net.rollback.KeepPace(net.lockstep, nowMs);
  } else {
    RunLockstepTicks(net, game, nowMs);
  }
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - began;
  double& worst = net.rollback.figures.worstFrameMs;
  worst = std::max(worst, took.count());
}

// The inputs travel on each link during the match and after its end (on the end screen, in the
// menu) until the other end holds every tick's: it may still be waiting for the last ones.
void SendInputs(NetworkMode& net, int32_t nowMs) {
  for (int to = 0; to < net.lockstep.playerCount; ++to) {
    if (!net.lockstep.SendDue(to, nowMs)) continue;
    Packet input;
    input.kind = PacketKind::Input;
    input.input = net.lockstep.Outgoing(to);
    input.input.dueTick = net.lockstep.DueTicks(nowMs);
    input.input.lead = net.rollback.LeadFor(to);
    net.session.SendTo(to, input);
    net.lockstep.MarkSent(to, nowMs);
  }
}

// A linked player still answers ENet but keeps the match from going on: it is dropped as its
// silence would drop it.
void DropOverdue(NetworkMode& net, Game& game, int32_t nowMs) {
  const int player = net.lockstep.Overdue(nowMs);
  if (player < 0) return;
  const std::string name = net.names[player];
  PrintLine(name + " kept the match waiting too long");
  net.session.DropPeer(player);
  OtherDropped(net, game, player, name);
}

void RunMatch(NetworkMode& net, Game& game, int32_t nowMs) {
  if (game.state == GameState::Playing) RunDueTicks(net, game, nowMs);
  SendInputs(net, nowMs);
  // Out now, not after the frame is drawn: a frame's time less on every input's way.
  net.session.Flush();
  DropOverdue(net, game, nowMs);
}

void UpdateNotice(NetworkMode& net, Game& game, int32_t nowMs) {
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

// The process is about to end: a download going is given up with its files (nothing destroys the
// mode at the exit), and the other side hears the quit.
void LeaveBeforeExit(NetworkMode& net) {
  net.receiver.Abandon();
  if (!net.over) net.session.LeaveAndWait(kSignalLeaveMs);
}

// SIGINT, SIGTERM or SIGHUP came: the other side hears the quit before the process ends with the
// shell's status for a signal.
void QuitOnSignal(NetworkMode& net, Game& game) {
  const int signal = quitSignal;
  LeaveBeforeExit(net);
  net.over = true;
  game.host.exitProcess(128 + signal);
}

// Host: every player's round trip goes to the guests now and then, for their scoreboards only.
void SharePings(NetworkMode& net, int32_t nowMs) {
  if (!net.session.isHost || nowMs - net.pingsSentMs < kPingsIntervalMs) return;
  net.pingsSentMs = nowMs;
  net.session.Send(PingsPacket(net.session));
}

// What the host tells the menus looking for games.
GameAnnouncement Announcement(NetworkMode& net, const Game& game) {
  GameAnnouncement announcement;
  announcement.protocolVersion = kProtocolVersion;
  announcement.gamePort = net.session.port;
  announcement.players = uint8_t(1 + net.session.GuestCount());
  announcement.maxPlayers = uint8_t(net.session.maxPlayers);
  announcement.hostName = net.session.local.name;
  announcement.arenaName = net.arena;
  announcement.versus = game.settings.versus.on;
  return announcement;
}

void NetIdle(NetworkMode& net, Game& game) {
  if (quitSignal != 0) {
    QuitOnSignal(net, game);
    return;
  }
  const int32_t nowMs = game.host.elapsedMs();
  if (!net.over) {
    // Guests join only while the host waits in its lobby.
    net.session.lobbyOpen = game.state == GameState::Menu;
    std::vector<SessionEvent> events;
    net.session.Service(net.inMatch ? net.lockstep.nextTick : 0, &events);
    for (const SessionEvent& event : events) HandleEvent(net, game, event);
  }
  if (!net.over && net.session.isHost) net.responder.Service(uint32_t(nowMs), Announcement(net, game));
  if (!net.over && net.session.isHost) PumpArena(net);
  if (!net.over && net.receiver.progress == ArenaProgress::Going) CheckArenaStall(net, game);
  if (net.inMatch) RunMatch(net, game, nowMs);
  CheckDesync(net, game);
  if (net.inMatch) {
    UpdateNotice(net, game, nowMs);
    SharePings(net, nowMs);
    NoteVersusPings(net.session, net.heardPings, &game.versus);
  }
  // The game's own frame: a redisplay, or, once the session is over, a one-player match's frame.
  game.Update();
}

void NetDisplay(NetworkMode& net, Game& game) {
  game.Display();
  if (net.inMatch && game.state == GameState::Playing) ++net.framesDrawn;
}

// Leaving on purpose: a download going is given up, the other side is told, and this side plays
// alone from here on.
void Leave(NetworkMode& net, Game& game) {
  if (net.over) return;
  net.receiver.Abandon();
  game.lobbyProgress = -1;
  const SessionFacts facts = Facts(net, game, 0);
  net.session.Leave();
  net.responder.Close();
  net.over = true;
  Tell(net, game, SessionNews::YouLeft, facts);
}

bool QuitKey(unsigned char key) { return key == kEscape || key == 'q'; }

// The session is over: the keys are the one-player game's, once the match still on the screen
// (played on alone) is done with. Quitting it stops it as in a session; Enter leaves its end
// screen for good, so that Start in the menu plays alone.
void KeyAlone(NetworkMode& net, Game& game, unsigned char key) {
  if (net.inMatch && game.state == GameState::Playing && QuitKey(key)) {
    StopMatch(net, game);
    return;
  }
  if (net.inMatch && game.state == GameState::End && key == kEnter) net.inMatch = false;
  game.Keyboard(key);
}

void NetKeyboard(NetworkMode& net, Game& game, unsigned char key) {
  if (net.over) {
    KeyAlone(net, game, key);
    return;
  }
  if (game.state == GameState::Playing && net.inMatch && QuitKey(key)) {
    StopMatch(net, game);
    Leave(net, game);
    return;
  }
  // In the menu the lobby screen takes the keys: Enter starts (host), Escape leaves, q quits.
  game.Keyboard(key);
}

// The window closed: the other side hears of it before the process ends.
void NetClose(NetworkMode& net, Game&) { LeaveBeforeExit(net); }

HelloPacket LocalHello(Game& game, const Settings& settings, bool host) {
  HelloPacket hello;
  const char* version = std::getenv(kProtocolOverride);
  if (version != nullptr) hello.protocolVersion = uint16_t(std::atoi(version));
  hello.programVersion = VEXBOLT_VERSION;
  hello.name = !settings.playerName.empty() ? settings.playerName : host ? "Host" : "Guest";
  if (host) hello.fingerprint = TakeFingerprint(game);
  return hello;
}

// Host: the arena chosen in the menu, loaded for the fingerprint and named in the welcome; false
// after a line when it cannot be read.
bool HostArena(NetworkMode& net, Game& game, const ArenaEntry& arena) {
  uint64_t checksum = 0;
  std::string error;
  if (arena.levelName.empty() || !SimulationChecksum(arena.path.c_str(), &checksum, &error)) {
    PrintLine("cannot play " + arena.levelName + " with another player: " + error);
    return false;
  }
  game.LoadChosenArena();
  net.levelPath = arena.path;
  net.session.arena.levelName = arena.levelName;
  net.session.arena.checksum = checksum;
  return true;
}

}  // namespace

std::vector<std::string> ArenaCandidates(const std::string& first, const Settings& settings) {
  std::vector<std::string> paths;
  for (const ArenaEntry& entry : ListArenas(first, LevelPath(settings, first), ".", PlayerArenaFolder())) {
    if (!entry.path.empty()) paths.push_back(entry.path);
  }
  return paths;
}

namespace {

void OnQuitSignal(int signal) { quitSignal = signal; }

uint16_t JoinPort(const Settings& settings) { return settings.joinPort != 0 ? settings.joinPort : settings.port; }

// The arena the menu has chosen, which a session started from it plays.
const ArenaEntry& ChosenArena(const Game& game) {
  return game.arenas[game.arenaChoice < game.arenas.size() ? game.arenaChoice : 0];
}

// A session started after another one ended: nothing of the last one carries over.
void ForgetLastSession(NetworkMode& net, Game& game) {
  net.session.Close();
  net.responder.Close();
  net.lockstep = Lockstep();
  net.rollback = Rollback();
  net.inMatch = false;
  net.over = false;
  net.matchesStarted = 0;
  net.dropNotice.clear();
  net.hashedParts.clear();
  net.exitOnRefusal = false;
  for (ArenaSender& sender : net.senders) sender = ArenaSender();
  net.receiver.Abandon();
  net.arenaReady = false;
  net.rulesKnown = false;
  std::fill(net.heardPings, net.heardPings + kMaxPlayers, uint16_t(0));
  game.lobbyProgress = -1;
}

// Once the session is open: the hello of the arena chosen in the menu, the lobby's first line,
// discovery answered (host), and the network game the running mode. False after one line.
bool BeginSession(NetworkMode& net, Game& game, const Settings& settings) {
  const ArenaEntry& arena = ChosenArena(game);
  if (settings.hostGame && !HostArena(net, game, arena)) return false;
  if (!settings.hostGame) net.arenaCandidates = ArenaCandidates(game.levelFileName, settings);
  net.arena = arena.title.empty() ? arena.levelName : arena.title;
  net.session.local = LocalHello(game, settings, settings.hostGame);
  // The session's deadlines and refusal lines go by the host's clock, as the rest of the mode does.
  net.session.clock = [&game] { return uint32_t(game.host.elapsedMs()); };
  if (settings.hostGame) {
    WaitingLobby(net, game);
    PrintLine("hosting " + arena.levelName + " on port " + std::to_string(net.session.port));
    // A second host on this machine finds the discovery port taken: it plays on, unlisted.
    net.responder.Open(DiscoveryPort());
  } else {
    SetLobbyLine(net, game, "Connecting to " + settings.joinAddress + ":" + std::to_string(JoinPort(settings)));
  }
  if (net.modeSet) return true;
  net.modeSet = true;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, OnQuitSignal);
  const char* desyncTick = std::getenv(kDesyncTickOverride);
  if (desyncTick != nullptr) net.desyncTick = std::atoll(desyncTick);
  game.SetMode(&net);
  return true;
}

}  // namespace

void EndForTest(Game& game, uint32_t tick) {
  // Read once: the environment does not change while the process runs, and this is on every tick.
  static const int64_t endTick = [] {
    const char* value = std::getenv(kMatchEndTickOverride);
    return value == nullptr ? int64_t(-1) : int64_t(std::atoll(value));
  }();
  if (endTick != int64_t(tick)) return;
  for (Player* each : game.players) each->health = 0;
}

bool WantsNetworkGame(const Settings& settings) { return settings.hostGame || !settings.joinAddress.empty(); }

bool OpenNetworkSession(NetworkMode& net, const Settings& settings) {
  net.session.maxPlayers = settings.maxPlayers;
  if (settings.hostGame) return net.session.Host(settings.port);
  return net.session.Join(settings.joinAddress, JoinPort(settings));
}

bool StartNetworkGame(NetworkMode& net, Game& game, const Settings& settings) {
  net.exitOnRefusal = !settings.hostGame;
  return BeginSession(net, game, settings);
}

LobbyView DescribeLobby(NetworkMode& net, const Game& game) {
  LobbyView lobby;
  lobby.live = !net.over && net.session.host != nullptr;
  if (!lobby.live) return lobby;
  lobby.host = net.session.isHost;
  lobby.rules = game.settings.versus;
  lobby.joined = net.session.Connected();
  lobby.port = net.session.port;
  lobby.arena = lobby.host || net.session.arena.levelName.empty() ? net.arena : net.session.arena.levelName;
  lobby.download = net.receiver.progress == ArenaProgress::Going ? net.receiver.Fraction() : -1;
  LobbyPlayer own;
  own.name = net.session.local.name;
  // The host's player first, as in every match: a guest knows the host alone until the start.
  if (lobby.host) lobby.players.push_back(own);
  for (int player = 0; player < kMaxPlayers; ++player) {
    const ENetPeer* peer = net.session.peers[player];
    if (peer == nullptr || net.session.names[player].empty()) continue;
    LobbyPlayer other;
    other.name = net.session.names[player];
    char address[64] = {};
    enet_address_get_host_ip(&peer->address, address, sizeof(address));
    other.address = address;
    other.pingMs = int32_t(peer->roundTripTime);
    other.downloading = lobby.host && !net.session.ready[player];
    lobby.players.push_back(other);
  }
  if (!lobby.host) lobby.players.push_back(own);
  return lobby;
}

bool HostFromMenu(NetworkMode& net, Game& game, std::string* reason) {
  ForgetLastSession(net, game);
  net.session.maxPlayers = game.settings.maxPlayers;
  if (!net.session.Host(game.settings.port)) {
    *reason = "Cannot host on port " + std::to_string(game.settings.port) + ": is another game using it?";
    return false;
  }
  Settings settings = game.settings;
  settings.hostGame = true;
  if (!BeginSession(net, game, settings)) {
    net.session.Close();
    *reason = "Cannot host " + ChosenArena(game).levelName + ": its files do not read";
    return false;
  }
  return true;
}

bool JoinFromMenu(NetworkMode& net, Game& game, const std::string& address, uint16_t port, std::string* reason) {
  ForgetLastSession(net, game);
  if (!net.session.Join(address, port)) {
    *reason = "Cannot join " + address + ":" + std::to_string(port);
    return false;
  }
  Settings settings = game.settings;
  settings.hostGame = false;
  settings.joinAddress = address;
  settings.joinPort = port;
  if (!BeginSession(net, game, settings)) {
    net.session.Close();
    *reason = "Cannot join " + address + ":" + std::to_string(port);
    return false;
  }
  return true;
}

bool StartFromLobby(NetworkMode& net, Game& game) {
  if (net.over || !net.session.isHost || !net.session.Connected()) return false;
  const std::string waiting = GuestsNotReady(net);
  if (!waiting.empty()) {
    SessionFacts facts = Facts(net, game, 1, waiting);
    Tell(net, game, SessionNews::NotReady, facts);
    return false;
  }
  HostStarts(net, game);
  return true;
}

bool ChangeRulesFromLobby(NetworkMode& net, Game& game, unsigned char key) {
  if (net.over || !net.session.isHost || game.state != GameState::Menu || !ChangeRulesByKey(key, &game.settings.versus)) return false;
  SendRules(net, game, -1);
  SetLobbyLine(net, game, net.lobbyNews);
  PrintLine("the mode is now " + VersusRulesText(game.settings.versus));
  return true;
}

void CloseFromLobby(NetworkMode& net, Game& game) { Leave(net, game); }

void NetworkMode::Idle(Game& game) { NetIdle(*this, game); }
void NetworkMode::Display(Game& game) { NetDisplay(*this, game); }
void NetworkMode::Keyboard(Game& game, unsigned char key) { NetKeyboard(*this, game, key); }
void NetworkMode::Close(Game& game) { NetClose(*this, game); }

// Said in a tick RunDueTicks runs (the players' deaths), which closes the match there; a match
// StopMatch stops is closed there already.
void NetworkMode::MatchEnded(Game& game) {
  if (inMatch && game.lockstep) matchEnded = true;
}
