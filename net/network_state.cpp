/*
 * Resets what each side keeps of a session when a new one opens, and spreads session news to the
 * console, the match's notice and the lobby line. News takes two steps: Facts gathers names, port
 * and arena while the session is still open, then Tell has DescribeSession word them and passes
 * each line on. SessionOver closes the session, so the facts have to be taken before it.
 */
#include "net/network_state.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/fingerprint.h"
#include "app/game.h"
#include "app/simulation.h"
#include "app/test_seams.h"
#include "net/versus_rules.h"

namespace {

constexpr int32_t kDropNoticeMs = 4000;     // how long the screen says that a player dropped

}  // namespace

// levelPath and pingsSentMs are not reset here and keep their last values.
void HostLobby::Forget() {
  responder.Close();
  portMap.Stop();
  internet = PortMapResult();
  matchesStarted = 0;
  for (ArenaSender& sender : senders) sender = ArenaSender();
  sharedRoster = RosterPacket();
  rosterSentMs = 0;
}

void GuestLobby::Forget() {
  exitOnRefusal = false;
  receiver.Abandon();
  arenaReady = false;
  rulesKnown = false;
  roster = RosterPacket();
  rosterKnown = false;
  std::fill(heardPings, heardPings + kMaxPlayers, uint16_t(0));
}

void PrintLine(const std::string& line) { std::cerr << "Network: " << line << std::endl; }

void SetLobbyLine(NetworkState& net, Game& game, const std::string& line) {
  net.lobbyNews = line;
  game.lobbyLine = line;
}

SessionFacts Facts(NetworkState& net, Game& game, int player, const std::string& name) {
  SessionFacts facts;
  facts.host = net.session.isHost;
  // inMatch stays true on the end screen, so the simulation is asked as well.
  facts.playing = net.inMatch && Simulation(game).Playing();
  const std::string& sessionName = net.session.names[player];
  // The first name that is not empty wins: the caller's, the session's, the match's. `player`
  // indexes both arrays, so it must be in range even when a name is given.
  facts.name = !name.empty()                ? name
               : !sessionName.empty()       ? sessionName
               : !net.names[player].empty() ? net.names[player]
                                            : "the other player";
  facts.port = net.session.port;
  facts.arena = net.session.arena.levelName;
  return facts;
}

std::string RosterNames(const RosterPacket& roster) {
  std::string names;
  for (const RosterEntry& entry : roster.players) {
    names += (names.empty() ? "" : ", ") + NameText(entry.name) + (entry.host ? " (host)" : entry.bot ? " (bot)" : "");
  }
  return names;
}

void Tell(NetworkState& net, Game& game, SessionNews news, const SessionFacts& facts) {
  const SessionLines lines = DescribeSession(news, facts);
  if (!lines.console.empty()) PrintLine(lines.console);
  if (!lines.notice.empty()) {
    net.dropNotice = lines.notice;
    // Given at 10000 ms, a notice shows until 14000; news without one leaves the earlier notice
    // standing.
    net.dropNoticeUntilMs = game.host.elapsedMs() + kDropNoticeMs;
  }
  SetLobbyLine(net, game, lines.lobby);
}

void SessionOver(NetworkState& net) {
  net.session.Close();
  net.hostLobby.responder.Close();
  net.over = true;
}

uint64_t TakeFingerprint(Game& game) {
  const auto start = std::chrono::steady_clock::now();
  uint64_t fingerprint = BuildFingerprint(game);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  // The seam replaces the value after the timing, so the line still tells what the real
  // fingerprint took.
  if (TestSeamsOfRun().fingerprintSet) fingerprint = TestSeamsOfRun().fingerprint;
  char line[80];
  std::snprintf(line, sizeof(line), "build fingerprint taken in %.1f ms", double(took.count()) / 1000.0);
  PrintLine(line);
  return fingerprint;
}
