#include "net/network_mode.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/simulation.h"
#include "app/test_seams.h"
#include "level/arena_list.h"
#include "net/guest_lobby.h"
#include "net/host_lobby.h"
#include "net/invite_code.h"
#include "net/match_link.h"
#include "net/session_news.h"
#include "net/versus_rules.h"

namespace {


// The signal that asks the process to end (0: none); the handler only sets it, the idle callback
// acts on it.
volatile std::sig_atomic_t quitSignal = 0;

// The arena the menu has chosen, which a session started from it plays.
const ArenaEntry& ChosenArena(const Game& game) {
  return game.arenas[game.arenaChoice < game.arenas.size() ? game.arenaChoice : 0];
}

// A session started after another one ended: nothing of the last one carries over.
void ForgetLastSession(NetworkMode& net, Game& game) {
  net.session.Close();
  net.lockstep = Lockstep();
  net.rollback = Rollback();
  net.inMatch = false;
  net.over = false;
  net.dropNotice.clear();
  net.hashedParts.clear();
  net.hostLobby.Forget();
  net.guestLobby.Forget();
  game.lobbyProgress = -1;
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

void SomeoneJoined(NetworkMode& net, Game& game, const SessionEvent& event) {
  if (net.session.isHost) {
    net.hostLobby.senders[event.player] = ArenaSender();
    SendRules(net, game, event.player);
    Tell(net, game, SessionNews::Greeted, Facts(net, game, event.player, event.name));
  } else {
    GuestGetsArena(net, game);
  }
}

void ReceivePacket(NetworkMode& net, Game& game, int from, const Packet& packet) {
  switch (packet.kind) {
    case PacketKind::Start:
      // A newer match replaces whatever this side still does of the last one, stuck or ended.
      if (net.session.isHost || !net.guestLobby.arenaReady || packet.start.match <= net.lockstep.match) return;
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
      if (net.session.isHost && net.hostLobby.senders[from].opened) net.hostLobby.senders[from] = ArenaSender();
      if (net.session.isHost) Tell(net, game, SessionNews::Joined, Facts(net, game, from));
      return;
    case PacketKind::Pings:
      // For the scoreboard alone: nothing of the match reads it.
      if (!net.session.isHost) std::copy(packet.pingMs, packet.pingMs + kMaxPlayers, net.guestLobby.heardPings);
      return;
    case PacketKind::Rules:
      if (net.session.isHost) return;
      net.guestLobby.rules = packet.rules;
      net.guestLobby.rulesKnown = true;
      PrintLine("the host's mode: " + VersusRulesText(packet.rules));
      return;
    case PacketKind::Roster:
      if (!net.session.isHost) HearRoster(net, packet.roster);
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

void HandleEvent(NetworkMode& net, Game& game, const SessionEvent& event) {
  const bool gone = event.kind == SessionEventKind::Left || event.kind == SessionEventKind::Dropped;
  if (gone && net.guestLobby.receiver.progress == ArenaProgress::Going) {
    RefuseArena(net, game, "the host was gone before the whole arena came");
    return;
  }
  if (gone && net.session.isHost) net.hostLobby.senders[event.player] = ArenaSender();
  switch (event.kind) {
    case SessionEventKind::Joined:
      SomeoneJoined(net, game, event);
      return;
    case SessionEventKind::Refused:
      if (net.session.isHost) {
        net.hostLobby.senders[event.player] = ArenaSender();  // a guest of another build, gone: the session printed why
        return;
      }
      if (net.guestLobby.exitOnRefusal) {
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

// The process is about to end: a download going is given up with its files (nothing destroys the
// mode at the exit), and the other side hears the quit.
void LeaveBeforeExit(NetworkMode& net) {
  net.guestLobby.receiver.Abandon();
  net.hostLobby.portMap.Stop();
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

void NetIdle(NetworkMode& net, Game& game) {
  if (quitSignal != 0) {
    QuitOnSignal(net, game);
    return;
  }
  const int32_t nowMs = game.host.elapsedMs();
  if (!net.over) {
    // Guests join only while the host waits in its lobby.
    net.session.lobbyOpen = Simulation(game).InMenu();
    std::vector<SessionEvent> events;
    net.session.Service(net.inMatch ? net.lockstep.nextTick : 0, &events);
    for (const SessionEvent& event : events) HandleEvent(net, game, event);
  }
  if (!net.over && net.session.isHost) net.hostLobby.responder.Service(uint32_t(nowMs), Announcement(net, game));
  if (!net.over && net.session.isHost) PumpArena(net);
  if (!net.over && net.session.isHost) PollRouterPort(net);
  if (!net.over && net.guestLobby.receiver.progress == ArenaProgress::Going) CheckArenaStall(net, game);
  const int overdue = net.inMatch ? RunMatch(net, game, nowMs) : -1;
  if (overdue >= 0) OtherDropped(net, game, overdue, std::string(net.names[overdue]));
  CheckDesync(net, game);
  if (!net.over && !Simulation(game).Playing()) ShareRoster(net, game, nowMs);
  if (net.inMatch) {
    UpdateNotice(net, game, nowMs);
    SharePings(net, nowMs);
    NoteVersusPings(net.session, net.guestLobby.heardPings, &game.versus);
  }
  // The game's own frame: a redisplay, or, once the session is over, a one-player match's frame.
  game.Update();
}

void NetDisplay(NetworkMode& net, Game& game) {
  game.Display();
  if (net.inMatch && Simulation(game).Playing()) ++net.framesDrawn;
}

// Leaving on purpose: a download going is given up, the other side is told, and this side plays
// alone from here on.
void Leave(NetworkMode& net, Game& game) {
  if (net.over) return;
  net.guestLobby.receiver.Abandon();
  game.lobbyProgress = -1;
  const SessionFacts facts = Facts(net, game, 0);
  net.session.Leave();
  net.hostLobby.responder.Close();
  net.hostLobby.portMap.Stop();
  net.over = true;
  Tell(net, game, SessionNews::YouLeft, facts);
}

bool QuitKey(unsigned char key) { return key == kEscape || key == 'q'; }

// The session is over: the keys are the one-player game's, once the match still on the screen
// (played on alone) is done with. Quitting it stops it as in a session; Enter leaves its end
// screen for good, so that Start in the menu plays alone.
void KeyAlone(NetworkMode& net, Game& game, unsigned char key) {
  if (net.inMatch && Simulation(game).Playing() && QuitKey(key)) {
    StopMatch(net, game);
    return;
  }
  if (net.inMatch && Simulation(game).Ended() && key == kEnter) net.inMatch = false;
  game.Keyboard(key);
}

void NetKeyboard(NetworkMode& net, Game& game, unsigned char key) {
  if (net.over) {
    KeyAlone(net, game, key);
    return;
  }
  if (Simulation(game).Playing() && net.inMatch && QuitKey(key)) {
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
  if (TestSeamsOfRun().protocolVersion >= 0) hello.protocolVersion = uint16_t(TestSeamsOfRun().protocolVersion);
  hello.programVersion = VEXBOLT_VERSION;
  hello.name = PlayerNameInUse(settings);
  if (host) hello.fingerprint = TakeFingerprint(game);
  return hello;
}

void OnQuitSignal(int signal) { quitSignal = signal; }

uint16_t JoinPort(const Settings& settings) { return settings.joinPort != 0 ? settings.joinPort : settings.port; }

// Once the session is open: the hello of the arena chosen in the menu, the lobby's first line,
// discovery answered (host), and the network game the running mode. False after one line.
bool BeginSession(NetworkMode& net, Game& game, const Settings& settings) {
  const ArenaEntry& arena = ChosenArena(game);
  if (settings.hostGame && !HostArena(net, game, arena)) return false;
  if (!settings.hostGame) net.guestLobby.arenaCandidates = ArenaCandidates(game.levelFileName, settings);
  // A session of the command line lists no arenas, so its level's title is read here.
  net.arena = arena.title.empty() ? LevelTitle(arena.path, arena.levelName) : arena.title;
  net.session.local = LocalHello(game, settings, settings.hostGame);
  // The session's deadlines and refusal lines go by the host's clock, as the rest of the mode does.
  net.session.clock = [&game] { return uint32_t(game.host.elapsedMs()); };
  if (settings.hostGame) {
    WaitingLobby(net, game);
    PrintLine("hosting " + arena.levelName + " on port " + std::to_string(net.session.port));
    // A second host on this machine finds the discovery port taken: it plays on, unlisted.
    net.hostLobby.responder.Open(DiscoveryPort());
    OpenRouterPort(net);
  } else {
    SetLobbyLine(net, game, "Connecting to " + settings.joinAddress + ":" + std::to_string(JoinPort(settings)));
  }
  if (net.modeSet) return true;
  net.modeSet = true;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, OnQuitSignal);
  game.SetMode(&net);
  return true;
}

}  // namespace

bool OpenNetworkSession(NetworkMode& net, Settings& settings) {
  net.session.maxPlayers = settings.maxPlayers;
  if (settings.hostGame) return net.session.Host(settings.port);
  std::string error;
  if (LooksLikeInviteCode(settings.joinAddress) &&
      !ParseInviteCode(settings.joinAddress, &settings.joinAddress, &settings.joinPort, &error)) {
    PrintLine(error);
    return false;
  }
  return net.session.Join(settings.joinAddress, JoinPort(settings));
}

bool StartNetworkGame(NetworkMode& net, Game& game, const Settings& settings) {
  net.guestLobby.exitOnRefusal = !settings.hostGame;
  return BeginSession(net, game, settings);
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

namespace {

// The players of `roster` as the lobby lists them, `roster.you` this machine's.
std::vector<LobbyPlayer> RosterPlayers(const RosterPacket& roster) {
  std::vector<LobbyPlayer> players;
  for (size_t i = 0; i < roster.players.size(); ++i) {
    const RosterEntry& entry = roster.players[i];
    LobbyPlayer player;
    player.name = entry.name;
    player.host = entry.host;
    player.bot = entry.bot;
    player.pingMs = entry.host ? -1 : int32_t(entry.pingMs);
    player.you = i == roster.you;
    player.download = entry.downloading ? float(entry.percent) / 100.0f : -1.0f;
    players.push_back(player);
  }
  return players;
}

// A guest before the host's first roster: the host and itself, as the session knows them; the
// arena's title is the host's to tell.
RosterPacket GuestRosterSoFar(const NetworkState& net) {
  RosterPacket roster;
  RosterEntry host;
  host.name = net.session.names[0];
  host.host = true;
  RosterEntry own;
  own.name = net.session.local.name;
  own.downloading = !net.guestLobby.arenaReady;
  roster.players = {host, own};
  roster.you = 1;
  return roster;
}

}  // namespace

LobbyView DescribeLobby(NetworkMode& net, const Game& game) {
  LobbyView lobby;
  lobby.live = !net.over && net.session.host != nullptr;
  if (!lobby.live) return lobby;
  lobby.host = net.session.isHost;
  lobby.joined = net.session.Connected();
  lobby.port = net.session.port;
  lobby.news = net.lobbyNews;
  lobby.rules = lobby.host ? game.settings.versus : net.guestLobby.rules;
  lobby.rulesKnown = lobby.host || net.guestLobby.rulesKnown;
  lobby.bots = game.settings.bots;
  lobby.botSkill = BotSkillsFor(game.settings.botSkills, 1)[0];
  lobby.internet = net.hostLobby.internet;
  lobby.download = net.guestLobby.receiver.progress == ArenaProgress::Going ? net.guestLobby.receiver.Fraction() : -1;
  const RosterPacket roster = lobby.host                  ? HostRoster(net, game)
                              : net.guestLobby.rosterKnown ? net.guestLobby.roster
                              : lobby.joined               ? GuestRosterSoFar(net)
                                                           : RosterPacket();
  lobby.arena = roster.arenaTitle;
  lobby.players = RosterPlayers(roster);
  return lobby;
}

void CloseFromLobby(NetworkMode& net, Game& game) { Leave(net, game); }

void NetworkMode::Idle(Game& game) { NetIdle(*this, game); }

void NetworkMode::Display(Game& game) { NetDisplay(*this, game); }

void NetworkMode::Keyboard(Game& game, unsigned char key) { NetKeyboard(*this, game, key); }

void NetworkMode::Close(Game& game) { NetClose(*this, game); }

// Said in a tick RunDueTicks runs (the players' deaths), which closes the match there; a match
// StopMatch stops is closed there already.
void NetworkMode::MatchEnded(Game& game) {
  if (inMatch && Simulation(game).LockstepMatch()) matchEnded = true;
}
