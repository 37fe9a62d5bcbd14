#include "net/host_lobby.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/simulation_files.h"
#include "gameplay/random.h"
#include "net/match_link.h"
#include "net/network_state.h"
#include "net/session_news.h"
#include "net/versus_rules.h"

namespace {

constexpr int32_t kPingsIntervalMs = 1000;  // how often the host tells the guests every round trip

// The host's Start: the match's number, the generator's state now and every name go to each
// guest with its own place, and all begin. The guests here now are the match's players.
void HostStarts(NetworkState& net, Game& game) {
  net.session.Compact();
  Packet start;
  start.kind = PacketKind::Start;
  start.start.match = ++net.hostLobby.matchesStarted;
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

// Host: the joined guests still downloading the arena, named for a line ("Gina", "Gina and Gus"):
// empty when all are ready.
std::string GuestsNotReady(NetworkState& net) {
  std::vector<std::string> waiting;
  for (int player = 1; player < kMaxPlayers; ++player) {
    if (net.session.peers[player] != nullptr && !net.session.ready[player]) waiting.push_back(net.session.names[player]);
  }
  return NameList(waiting);
}

}  // namespace

void SendRules(NetworkState& net, const Game& game, int player) {
  Packet rules;
  rules.kind = PacketKind::Rules;
  rules.rules = game.settings.versus;
  if (player < 0) {
    net.session.Send(rules);
  } else {
    net.session.SendTo(player, rules);
  }
}

void WaitingLobby(NetworkState& net, Game& game) {
  SetLobbyLine(net, game, "Waiting for a player on port " + std::to_string(net.session.port));
}

void GuestGone(NetworkState& net, Game& game, int player, const std::string& name, GoneReason reason) {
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

void RelayHash(NetworkState& net, int from, const Packet& packet) {
  for (int guest = 1; guest < net.lockstep.playerCount; ++guest) {
    if (guest != from && !net.lockstep.dropped[guest]) net.session.SendTo(guest, packet);
  }
}

void SendArena(NetworkState& net, Game& game, int player, uint64_t checksum) {
  ArenaSender& sender = net.hostLobby.senders[player];
  if (checksum != net.session.arena.checksum || net.session.ready[player] || sender.opened) return;
  std::string error;
  if (!sender.Open(net.hostLobby.levelPath, checksum, &error)) PrintLine(error);
  Tell(net, game, SessionNews::ArenaSending, Facts(net, game, player));
}

void PumpArena(NetworkState& net) {
  for (int player = 1; player < kMaxPlayers; ++player) {
    Packet packet;
    const size_t window = ArenaWindow(net.session.RoundTripMs(player));
    while (net.session.Backlog(player) < window && net.hostLobby.senders[player].Next(&packet)) {
      net.session.SendTo(player, packet);
    }
  }
}

void SharePings(NetworkState& net, int32_t nowMs) {
  if (!net.session.isHost || nowMs - net.hostLobby.pingsSentMs < kPingsIntervalMs) return;
  net.hostLobby.pingsSentMs = nowMs;
  net.session.Send(PingsPacket(net.session));
}

GameAnnouncement Announcement(NetworkState& net, const Game& game) {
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

bool HostArena(NetworkState& net, Game& game, const ArenaEntry& arena) {
  uint64_t checksum = 0;
  std::string error;
  if (arena.levelName.empty() || !SimulationChecksum(arena.path.c_str(), &checksum, &error)) {
    PrintLine("cannot play " + arena.levelName + " with another player: " + error);
    return false;
  }
  game.LoadChosenArena();
  net.hostLobby.levelPath = arena.path;
  net.session.arena.levelName = arena.levelName;
  net.session.arena.checksum = checksum;
  return true;
}

bool StartFromLobby(NetworkState& net, Game& game) {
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

bool ChangeRulesFromLobby(NetworkState& net, Game& game, unsigned char key) {
  if (net.over || !net.session.isHost || game.state != GameState::Menu || !ChangeRulesByKey(key, &game.settings.versus)) return false;
  SendRules(net, game, -1);
  SetLobbyLine(net, game, net.lobbyNews);
  PrintLine("the mode is now " + VersusRulesText(game.settings.versus));
  return true;
}
