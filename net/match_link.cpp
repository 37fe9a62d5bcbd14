#include "net/match_link.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/match_hash.h"
#include "app/network_match_log.h"
#include "app/simulation.h"
#include "gameplay/random.h"
#include "net/desync_report.h"
#include "net/network_state.h"
#include "net/session_news.h"

namespace {

constexpr int kMaxTicksPerFrame = 8;        // after a stall the ticks catch up over a few frames
constexpr int32_t kFirstPictureMs = 1000;   // the longest a match's schedule waits for its first picture

// How the match kept up with the link: its input delay, the ticks it waited for others' inputs and,
// with rollback, how often and how far a wrong guess took it back.
void PrintPlayFigures(NetworkState& net, double seconds) {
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
void PrintMatchFigures(NetworkState& net, Game& game) {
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
void EndMatch(NetworkState& net, Game& game) {
  const uint64_t hash = Simulation(game).Hash();
  PrintMatchHash(hash);
  if (net.recorder != nullptr) net.recorder->RecordLockstepEnd(hash);
  PrintMatchFigures(net, game);
}

// The match's players for the console.
std::string PlayerList(NetworkState& net, int count) {
  return NameList(std::vector<std::string>(net.names, net.names + count));
}

// The longest round trip of this side's links, in ms.
uint32_t LongestRoundTrip(const Session& session) {
  uint32_t longest = 0;
  for (int player = 0; player < kMaxPlayers; ++player) longest = std::max(longest, session.RoundTripMs(player));
  return longest;
}

// This side's report of a desync, its state at the tick part by part; the file's name and path go
// to the facts. False when it could not be written (the line said why).
bool ReportDesync(NetworkState& net, const Desync& desync, SessionFacts* facts) {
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
void ForgetComparedParts(NetworkState& net) {
  const std::map<uint32_t, uint64_t>& pending = net.lockstep.hashes[net.lockstep.localIndex];
  if (pending.empty()) {
    net.hashedParts.clear();
  } else {
    net.hashedParts.erase(net.hashedParts.begin(), net.hashedParts.lower_bound(pending.begin()->first));
  }
}

void SendHash(NetworkState& net, Simulation& simulation, uint32_t tick) {
  Packet hash;
  hash.kind = PacketKind::Hash;
  hash.hash.match = net.lockstep.match;
  hash.hash.player = uint8_t(net.lockstep.localIndex);
  hash.hash.tick = tick;
  simulation.PartForTest(tick);
  hash.hash.hash = simulation.Hash();
  net.hashedParts[tick] = simulation.Parts();
  net.lockstep.AddHash(net.lockstep.localIndex, tick, hash.hash.hash);
  net.session.Send(hash);
}

// Runs the lockstep's next tick, its inputs all here, for real: recorded, its effects played at
// once, hashed, and the match's end taken where it comes.
void RunNextTick(NetworkState& net, Game& game, int32_t nowMs) {
  PlayerInput inputs[kMaxPlayers];
  const uint32_t tick = net.lockstep.TakeTick(inputs);
  if (net.recorder != nullptr) net.recorder->RecordLockstepTick(tick, inputs, net.lockstep.playerCount);
  Simulation simulation(game);
  net.tickEffects.clear();
  simulation.Advance(tick, inputs, net.tickEffects);
  simulation.Play(net.tickEffects);
  simulation.EndForTest(tick);
  if (Lockstep::HashTick(tick)) SendHash(net, simulation, tick);
  if (net.matchEnded) {
    net.matchEnded = false;
    net.lockstep.End(nowMs);
    EndMatch(net, game);
  }
}

// Lockstep: runs the ticks that are due and have every input, taking the local input as each falls
// due.
void RunLockstepTicks(NetworkState& net, Game& game, int32_t nowMs) {
  Simulation simulation(game);
  int ran = 0;
  while (ran < kMaxTicksPerFrame && simulation.Playing()) {
    const TickAction action = net.lockstep.NextAction(nowMs);
    if (action == TickAction::TakeLocalInput) {
      net.lockstep.AddLocalInput(simulation.TakeLocalInput());
      continue;
    }
    if (action != TickAction::Run) break;
    RunNextTick(net, game, nowMs);
    ++ran;
  }
}

// The ticks due now, by lockstep or rollback; the time the simulation took goes to the figures.
void RunDueTicks(NetworkState& net, Game& game, int32_t nowMs) {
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
    Simulation simulation(game);
    net.rollback.Frame(simulation, net.lockstep, nowMs, [&] { RunNextTick(net, game, nowMs); });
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
void SendInputs(NetworkState& net, int32_t nowMs) {
  for (int to = 0; to < net.lockstep.playerCount; ++to) {
    if (!net.lockstep.SendDue(to, nowMs)) continue;
    net.lockstep.roundTripMs[to] = net.session.RoundTripMs(to);
    Packet input;
    input.kind = PacketKind::Input;
    input.input = net.lockstep.Outgoing(to, nowMs);
    input.input.dueTick = net.lockstep.DueTicks(nowMs);
    input.input.lead = net.rollback.LeadFor(to);
    net.session.SendTo(to, input);
    net.lockstep.MarkSent(to, nowMs);
  }
}

// A linked player still answers ENet but keeps the match from going on: its link is dropped, and
// the player is returned (-1: none) to be dropped as its silence would drop it.
int DropOverdue(NetworkState& net, int32_t nowMs) {
  const int player = net.lockstep.Overdue(nowMs);
  if (player < 0) return -1;
  PrintLine(net.names[player] + " kept the match waiting too long");
  net.session.DropPeer(player);
  return player;
}

}  // namespace

void StopMatch(NetworkState& net, Game& game) {
  if (!net.inMatch) return;
  net.inMatch = false;
  game.notice.clear();
  Simulation simulation(game);
  if (!simulation.Playing()) return;  // ended already, its hash printed
  net.rollback.Settle(simulation, net.lockstep);  // the hash and the recording end at the last confirmed tick
  EndMatch(net, game);
  simulation.Leave();
}

void BeginMatch(NetworkState& net, Game& game, int localIndex, const StartPacket& start) {
  const int count = start.playerCount;
  RestoreRandom(start.random);
  if (net.recorder != nullptr) {
    const RecordedArena arena{net.session.arena.levelName, net.session.arena.checksum};
    net.recorder->RecordLockstepStart(arena, count, localIndex, net.names, start.random, start.versus, start.botSkills);
  }
  net.guestLobby.rules = start.versus;
  net.guestLobby.rulesKnown = true;
  Simulation simulation(game);
  simulation.BeginVersus(start.versus, count + int(start.botSkills.size()));
  simulation.Start(count, localIndex, net.names, start.botSkills);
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
  // The lobby's line of the match before (a desync's, say, or who joined) is stale once another begins.
  SetLobbyLine(net, game, "");
  net.matchStartMs = game.host.elapsedMs();
  net.sentAtStart = net.session.host->totalSentData;
  net.receivedAtStart = net.session.host->totalReceivedData;
  net.droppedAtStart = net.session.droppedPackets;
  net.framesDrawn = 0;
  PrintLine("match of " + PlayerList(net, count) + " started");
}

bool InMatchStill(NetworkState& net, int player) {
  return net.inMatch && player < net.lockstep.playerCount && !net.lockstep.dropped[player];
}

void CheckDesync(NetworkState& net, Game& game) {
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

int RunMatch(NetworkState& net, Game& game, int32_t nowMs) {
  if (Simulation(game).Playing()) RunDueTicks(net, game, nowMs);
  SendInputs(net, nowMs);
  // Out now, not after the frame is drawn: a frame's time less on every input's way.
  net.session.Flush();
  return DropOverdue(net, nowMs);
}

void UpdateNotice(NetworkState& net, Game& game, int32_t nowMs) {
  const int waitedFor = Simulation(game).Playing() ? net.lockstep.WaitingFor(nowMs) : -1;
  if (waitedFor >= 0) {
    const int32_t secondsLeft = (net.lockstep.DropInMs(waitedFor, nowMs) + 999) / 1000;
    game.notice = "waiting for " + net.names[waitedFor] + " (" + std::to_string(secondsLeft) + " s)";
  } else if (!net.dropNotice.empty() && nowMs < net.dropNoticeUntilMs) {
    game.notice = net.dropNotice;
  } else {
    game.notice.clear();
  }
}
