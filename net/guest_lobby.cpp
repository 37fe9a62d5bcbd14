/*
 * Brings a newly joined guest to the point where it can play the host's arena. GuestGetsArena
 * looks for a local file with the host's checksum and, failing that, starts a download that
 * TakeArena feeds and CheckArenaStall watches. Either way ends in PlayArena, which reports ready,
 * or in RefuseArena, which leaves the session. Meanwhile game.lobbyProgress holds the downloaded
 * fraction, or -1 when no download runs.
 */
#include "net/guest_lobby.h"

#include <string>

#include "app/game.h"
#include "net/arena_transfer.h"
#include "net/match_link.h"
#include "net/network_state.h"
#include "net/session_news.h"

namespace {


// The guest plays the host's arena from the level file at `path` and tells the host it is ready,
// with its build's fingerprint on that arena.
void PlayArena(NetworkState& net, Game& game, const std::string& path) {
  if (!game.ChooseArenaFile(path, net.session.arena.levelName)) {
    // The reason is built as a string of its own first: path may be the receiver's levelPath, and
    // RefuseArena abandons the receiver.
    RefuseArena(net, game, "its path " + path + " is too long");
    return;
  }
  game.lobbyProgress = -1;
  net.guestLobby.arenaReady = true;
  PrintLine("playing the host's arena " + net.session.arena.levelName + " from " + path);
  Packet ready;
  ready.kind = PacketKind::Ready;
  ready.readyFingerprint = TakeFingerprint(game);
  net.session.Send(ready);
  Tell(net, game, SessionNews::Joined, Facts(net, game, 0));
}

}  // namespace

void HearGone(NetworkState& net, Game& game, const GonePacket& gone) {
  if (!InMatchStill(net, gone.player) || gone.match != net.lockstep.match) return;
  if (gone.player == net.lockstep.localIndex) return;
  // The host's input count goes in, not this side's own, so that every side drops the player after
  // the same input.
  net.lockstep.DropPlayer(gone.player, gone.inputEnd);
  Tell(net, game, gone.reason == GoneReason::Left ? SessionNews::PlayerLeft : SessionNews::PlayerDropped,
       Facts(net, game, gone.player));
}

void RefuseArena(NetworkState& net, Game& game, const std::string& reason) {
  net.guestLobby.receiver.Abandon();
  // The facts are gathered while the session still stands, before LeaveAndWait and SessionOver.
  SessionFacts facts = Facts(net, game, 0);
  facts.reason = reason;
  game.lobbyProgress = -1;
  Tell(net, game, SessionNews::ArenaRefused, facts);
  net.session.LeaveAndWait(kSignalLeaveMs);
  SessionOver(net);
  if (net.guestLobby.exitOnRefusal) game.host.exitProcess(2);
}

void GuestGetsArena(NetworkState& net, Game& game) {
  const ArenaName& arena = net.session.arena;
  const std::string found = FindArena(net.guestLobby.arenaCandidates, ArenaCacheFolder(), arena.checksum);
  if (!found.empty()) {
    PlayArena(net, game, found);
    return;
  }
  std::string error;
  // The receiver begins before the request goes out, because TakeArena drops packets unless its
  // progress is Going.
  if (!net.guestLobby.receiver.Begin(ArenaCacheFolder(), arena.levelName, arena.checksum, game.host.elapsedMs(), &error)) {
    RefuseArena(net, game, error);
    return;
  }
  Packet request;
  request.kind = PacketKind::ArenaRequest;
  // The host ignores a request whose checksum is not its arena's.
  request.arena.checksum = arena.checksum;
  net.session.Send(request);
  game.lobbyProgress = 0;
  Tell(net, game, SessionNews::ArenaDownloading, Facts(net, game, 0));
}

void TakeArena(NetworkState& net, Game& game, const Packet& packet) {
  // Packets that come after the download finished or failed, or when none was begun, are dropped.
  if (net.guestLobby.arenaReady || net.guestLobby.receiver.progress != ArenaProgress::Going) return;
  std::string error;
  const ArenaProgress progress = net.guestLobby.receiver.Take(packet, game.host.elapsedMs(), &error);
  if (progress == ArenaProgress::Failed) {
    RefuseArena(net, game, error);
  } else if (progress == ArenaProgress::Done) {
    PlayArena(net, game, net.guestLobby.receiver.levelPath);
  } else {
    game.lobbyProgress = net.guestLobby.receiver.Fraction();
  }
}

void CheckArenaStall(NetworkState& net, Game& game) {
  std::string error;
  if (net.guestLobby.receiver.CheckStall(game.host.elapsedMs(), &error) == ArenaProgress::Failed) RefuseArena(net, game, error);
}

void HearRoster(NetworkState& net, const RosterPacket& roster) {
  const std::string names = RosterNames(roster);
  // rosterKnown lets the first roster print whatever its names are. Later ones print only when the
  // names change, but each is stored, since pings and percents change too.
  if (!net.guestLobby.rosterKnown || names != RosterNames(net.guestLobby.roster)) PrintLine("in the lobby: " + names);
  net.guestLobby.roster = roster;
  net.guestLobby.rosterKnown = true;
}

std::string JoinFailureLine(NetworkState& net, const SessionEvent& refused) {
  const std::string where = net.session.address + ":" + std::to_string(net.session.port);
  switch (refused.failure) {
    case JoinFailure::Refused:
      return std::string("Refused by the host: ") + RefuseReasonText(refused.reason);
    case JoinFailure::NoAnswer:
      return "No answer from " + where;
    case JoinFailure::NotLetIn:
      return where + " answered but did not let us in";
  }
  // Reached only for a failure the switch does not name.
  return "Could not join " + where;
}

