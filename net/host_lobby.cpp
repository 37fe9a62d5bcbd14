/*
 * Runs the host's lobby: it picks the arena, tells guests the rules and the roster, streams the
 * arena to those without it and starts the match. HostArena sets the path and checksum that
 * SendArena and PumpArena later work from, and StartFromLobby refuses until each connected guest
 * is ready. LobbyBots is the one place that decides how many bots fit, so the announcement, the
 * roster and the start packet agree. The router's answer is turned into text once, by RouterWords,
 * for both screen and console.
 */
#include "net/host_lobby.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/bytes.h"
#include "app/game.h"
#include "app/simulation.h"
#include "app/simulation_files.h"
#include "app/test_seams.h"
#include "gameplay/random.h"
#include "net/invite_code.h"
#include "net/match_link.h"
#include "net/network_state.h"
#include "net/session_news.h"
#include "net/versus_rules.h"

namespace {

constexpr int32_t kPingsIntervalMs = 1000;  // how often the host tells the guests every round trip

// The host's Start: the match's number, the generator's state now and every name go to each
// guest with its own place, and all begin. The guests here now are the match's players.
void HostStarts(NetworkState& net, Game& game) {
  // Must come before the count and the names are read: the loop below addresses the guests as 1 to
  // GuestCount(), which holds only when their places have no gaps.
  net.session.Compact();
  Packet start;
  start.kind = PacketKind::Start;
  // Raised before use, so each start has a new number. HearGone on a guest compares it to tell
  // word of this match from word of another.
  start.start.match = ++net.hostLobby.matchesStarted;
  start.start.random = SaveRandom();
  // People only: with two guests this is 3, and the bots travel apart in botSkills.
  start.start.playerCount = uint8_t(1 + net.session.GuestCount());
  start.start.versus = game.settings.versus;
  start.start.botSkills = LobbyBots(net, game);
  net.names[0] = net.session.local.name;
  for (int i = 1; i < kMaxPlayers; ++i) net.names[i] = net.session.names[i];
  for (int i = 0; i < kMaxPlayers; ++i) start.start.names[i] = net.names[i];
  for (int guest = 1; guest < start.start.playerCount; ++guest) {
    // One packet serves all guests, with only the place rewritten before each send. Afterwards it
    // still holds the last guest's place, which is why BeginMatch is given the host's own 0
    // separately.
    start.start.localIndex = uint8_t(guest);
    net.session.SendTo(guest, start);
  }
  BeginMatch(net, game, 0, start.start);
}

// Host: `player` is a guest the lobby lists, its hello passed.
bool InRoster(const Session& session, int player) {
  return session.peers[player] != nullptr && !session.names[player].empty();
}

// Who is ready and how far each download is: a change goes out at once, a ping's waits.
bool RosterStateChanged(const RosterPacket& a, const RosterPacket& b) {
  if (a.players.size() != b.players.size()) return true;
  for (size_t i = 0; i < a.players.size(); ++i) {
    if (a.players[i].downloading != b.players[i].downloading || a.players[i].percent != b.players[i].percent) return true;
  }
  return false;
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

// Names the local port, the one this machine listens on, and not the public one. Without a known
// LAN address it reads "to this machine".
std::string ForwardAdvice(const PortMapResult& result) {
  const std::string to = result.lanAddress.empty() ? "this machine" : result.lanAddress;
  return "Forward UDP " + std::to_string(result.localPort) + " to " + to + " on your router, or play on this network";
}

constexpr size_t kLobbyLineChars = 60;  // what a lobby line holds at its usual size in a small window
constexpr char kContinued[] = "   ";      // the start of a sentence's following lines

// What the router did in a player's words, a sentence the console prints whole, and the invite
// code where the internet reaches this side (else empty).
struct InternetWords {
  std::string said;
  std::string code;
};

InternetWords RouterWords(const PortMapResult& result) {
  const std::string address = result.publicAddress;
  const std::string port = std::to_string(result.publicPort);
  // Checked before the outcome, because behind a shared address even an opened port does not let
  // the internet in.
  if (result.addressKind == AddressKind::Shared) {
    return {"Internet: your public address " + address +
                " is shared by many (carrier-grade NAT): a game hosted here cannot be reached from the internet",
            ""};
  }
  switch (result.outcome) {
    case PortMapOutcome::Idle:
      // Both texts are empty, so InternetLines gives no lines and PollRouterPort prints nothing.
      return {};
    case PortMapOutcome::Looking:
      return {"Internet: asking your router to open UDP " + std::to_string(result.localPort), ""};
    case PortMapOutcome::NoRouter:
      return {"Internet: no router answered", ""};
    case PortMapOutcome::NotOpened:
      return {"Internet: the router did not open the port. " + ForwardAdvice(result), ""};
    case PortMapOutcome::Opened:
      // Opened is the only outcome that leaves the switch; the address kind then decides whether
      // the opened port is of use.
      break;
  }
  if (result.addressKind == AddressKind::Private) {
    return {"Internet: your router opened the port, but its address " + address +
                " is private: a router before it must forward UDP " + port + " too, or play on this network",
            ""};
  }
  if (result.addressKind == AddressKind::None) {
    return {"Internet: your router opened UDP " + port + " but gave no public address", ""};
  }
  return {"Internet: " + address + ":" + port + " - your router opened the port",
          "Invite code: " + InviteCode(address, result.publicPort) + " (for Join by code)"};
}

// Where a line of at most `room` characters of `text` ends: after the last ". ", ": " or ", "
// that fits, else at the last space that fits, else the whole word.
size_t LineBreak(const std::string& text, size_t room) {
  if (text.size() <= room) return text.size();
  size_t space = std::string::npos;
  // Starts at room itself, since a space just past the last character that fits still ends a full
  // line. A break after punctuation wins over a later plain space: "Internet: no router" with room
  // 15 meets the space at 12 first, remembers it, then returns 9, after the colon.
  for (size_t i = room; i > 0; --i) {
    if (text[i] != ' ') continue;
    const char before = text[i - 1];
    if (before == '.' || before == ':' || before == ',') return i;
    if (space == std::string::npos) space = i;
  }
  // With no space in reach the word is not cut: the line runs over room to the next space or to
  // the end of the text.
  return space != std::string::npos ? space : std::min(text.find(' ', room), text.size());
}

// `sentence` as lobby lines that fit a small window, its following lines indented.
void AddWrapped(const std::string& sentence, std::vector<ScreenLine>& lines) {
  std::string rest = sentence;
  while (!rest.empty()) {
    // Each pass removes at least one character, so the sizes are equal only on the first. An empty
    // sentence gives no lines at all.
    const bool first = rest.size() == sentence.size();
    // sizeof counts the closing null, hence the - 1: the indent is 3 characters, which leaves 57
    // of the 60 for each following line.
    const size_t room = kLobbyLineChars - (first ? 0 : sizeof(kContinued) - 1);
    const size_t end = LineBreak(rest, room);
    lines.push_back({(first ? "" : kContinued) + rest.substr(0, end), ScreenLineStyle::Note});
    // The + 1 skips the space the line broke at, so no following line starts with it.
    rest = end < rest.size() ? rest.substr(end + 1) : "";
  }
}

}  // namespace

std::vector<ScreenLine> InternetLines(const PortMapResult& result) {
  const InternetWords words = RouterWords(result);
  std::vector<ScreenLine> lines;
  AddWrapped(words.said, lines);
  // Not wrapped, so the code stays in one piece. Even with the longer code the line is 45
  // characters, within the 60.
  if (!words.code.empty()) lines.push_back({words.code, ScreenLineStyle::Note});
  return lines;
}

void OpenRouterPort(NetworkState& net) {
  // A test's lease of 0 means none was set, and the usual one applies.
  const uint32_t lease = TestSeamsOfRun().portLeaseSeconds != 0 ? TestSeamsOfRun().portLeaseSeconds : kPortLeaseSeconds;
  net.hostLobby.portMap.Start(net.session.port, lease);
}

void PollRouterPort(NetworkState& net) {
  if (!net.hostLobby.portMap.Poll(&net.hostLobby.internet)) return;
  const InternetWords words = RouterWords(net.hostLobby.internet);
  if (!words.said.empty()) PrintLine(words.said);
  if (!words.code.empty()) PrintLine(words.code);
}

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
  // The number of this guest's inputs the host holds, read before DropPlayer. If the host holds
  // 340, each guest that hears this passes 340 to its own DropPlayer, and all simulate the same
  // inputs.
  gone.gone.inputEnd = uint32_t(net.lockstep.inputs[player].size());
  const SessionFacts facts = Facts(net, game, player, name);
  net.lockstep.DropPlayer(player, gone.gone.inputEnd);
  net.session.Send(gone);
  Tell(net, game, reason == GoneReason::Left ? SessionNews::PlayerLeft : SessionNews::PlayerDropped, facts);
}

void RelayHash(NetworkState& net, int from, const Packet& packet) {
  for (int guest = 1; guest < net.lockstep.playerCount; ++guest) {
    // The sender has its own hash already, and a dropped player no longer compares. Index 0 is the
    // host, so the loop starts at 1.
    if (guest != from && !net.lockstep.dropped[guest]) net.session.SendTo(guest, packet);
  }
}

void SendArena(NetworkState& net, Game& game, int player, uint64_t checksum) {
  ArenaSender& sender = net.hostLobby.senders[player];
  // A request for another arena, from a guest that is ready, or after the sender was opened is
  // ignored, so a repeated request does not restart a download under way.
  if (checksum != net.session.arena.checksum || net.session.ready[player] || sender.opened) return;
  std::string error;
  if (!sender.Open(net.hostLobby.levelPath, checksum, &error)) PrintLine(error);
  Tell(net, game, SessionNews::ArenaSending, Facts(net, game, player));
}

void PumpArena(NetworkState& net) {
  for (int player = 1; player < kMaxPlayers; ++player) {
    Packet packet;
    const size_t window = ArenaWindow(net.session.RoundTripMs(player));
    // The backlog is tested first, so that Next does not hand out a chunk while the window is
    // full. Sending adds to the backlog, which ends the loop until a later call.
    while (net.session.Backlog(player) < window && net.hostLobby.senders[player].Next(&packet)) {
      net.session.SendTo(player, packet);
    }
  }
}

void SharePings(NetworkState& net, int32_t nowMs) {
  if (!net.session.isHost || nowMs - net.hostLobby.pingsSentMs < kPingsIntervalMs) return;
  // Set to now and not moved on by one interval, so a long pause is followed by one send and not a
  // burst. After a send at 5000 the next is due at 6000.
  net.hostLobby.pingsSentMs = nowMs;
  net.session.Send(PingsPacket(net.session));
}

GameAnnouncement Announcement(NetworkState& net, const Game& game) {
  GameAnnouncement announcement;
  announcement.protocolVersion = kProtocolVersion;
  announcement.gamePort = net.session.port;
  // The bots fill places: a listener sees the lobby as full as the match will be.
  announcement.players = uint8_t(1 + net.session.GuestCount() + int(LobbyBots(net, game).size()));
  announcement.maxPlayers = uint8_t(net.session.maxPlayers);
  announcement.hostName = net.session.local.name;
  announcement.arenaName = net.arena;
  announcement.versus = game.settings.versus.on;
  return announcement;
}

bool HostArena(NetworkState& net, Game& game, const ArenaEntry& arena) {
  uint64_t checksum = 0;
  std::string error;
  // The checksum is taken before anything is changed, so on failure the session keeps its former
  // arena and path.
  if (arena.levelName.empty() || !SimulationChecksum(arena.path.c_str(), &checksum, &error)) {
    PrintLine("cannot play " + arena.levelName + " with another player: " + error);
    return false;
  }
  // Takes no argument: the caller must already have made this entry the game's chosen arena, or
  // the loaded arena and the checksum would differ.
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
    // The facts carry every waiting guest's name as one text, in the place of a single player's.
    SessionFacts facts = Facts(net, game, 1, waiting);
    Tell(net, game, SessionNews::NotReady, facts);
    return false;
  }
  HostStarts(net, game);
  return true;
}

bool ChangeRulesFromLobby(NetworkState& net, Game& game, const VersusRules& rules) {
  if (net.over || !net.session.isHost || !Simulation(game).InMenu()) return false;
  if (SameRules(game.settings.versus, rules)) return false;
  // Set before SendRules, which reads the rules from the settings.
  game.settings.versus = rules;
  SendRules(net, game, -1);
  PrintLine("the mode is now " + VersusRulesText(game.settings.versus));
  return true;
}

std::vector<BotSkill> LobbyBots(const NetworkState& net, const Game& game) {
  // The places left after the host and the guests. With a limit of 4 and one guest that is 2, so a
  // setting of 3 bots gives 2. It can fall below 0, and is raised to 0 below because std::clamp
  // needs its upper bound no lower than its lower one.
  const int places = std::min(net.session.maxPlayers, kMaxPlayers) - 1 - net.session.GuestCount();
  return BotSkillsFor(game.settings.botSkills, std::clamp(std::min(game.settings.bots, kMaxBots), 0, std::max(places, 0)));
}

bool ChangeBotsFromLobby(NetworkState& net, Game& game, int count, BotSkill skill) {
  if (net.over || !net.session.isHost || !Simulation(game).InMenu()) return false;
  Settings& settings = game.settings;
  const std::vector<BotSkill> skills = {skill};
  if (settings.bots == count && BotSkillsFor(settings.botSkills, 1) == skills) return false;
  settings.bots = std::clamp(count, 0, kMaxBots);
  // One entry stands for all the bots: BotSkillsFor makes the list as long as LobbyBots asks. No
  // packet goes out here; ShareRoster sends at once when the number of roster entries changes.
  settings.botSkills = skills;
  PrintLine("the bots are now " + std::to_string(settings.bots) + (settings.bots > 0 ? std::string(" ") + SkillTraits(skill).name : ""));
  return true;
}

RosterPacket HostRoster(const NetworkState& net, const Game& game) {
  RosterPacket roster;
  roster.arenaTitle = FitText(net.arena, kLevelFieldSize);
  RosterEntry own;
  own.name = net.session.local.name;
  own.host = true;
  roster.players.push_back(own);
  for (int player = 1; player < kMaxPlayers; ++player) {
    // Also guards the ping line below, which reads through the peer pointer.
    if (!InRoster(net.session, player)) continue;
    RosterEntry guest;
    guest.name = net.session.names[player];
    // Capped before it is narrowed to 16 bits, so that a very long round trip does not wrap round
    // to a small one.
    guest.pingMs = uint16_t(std::min<uint32_t>(net.session.peers[player]->roundTripTime, kMaxShownPingMs));
    guest.downloading = !net.session.ready[player];
    // The fraction becomes a whole percent, rounded down: 0.379 gives 37.
    if (guest.downloading) guest.percent = uint8_t(100 * net.hostLobby.senders[player].Fraction());
    roster.players.push_back(guest);
  }
  const std::vector<BotSkill> bots = LobbyBots(net, game);
  for (size_t i = 0; i < bots.size(); ++i) {
    RosterEntry bot;
    bot.name = BotName(int(i));
    bot.bot = true;
    roster.players.push_back(bot);
  }
  return roster;
}

void ShareRoster(NetworkState& net, const Game& game, int32_t nowMs) {
  if (!net.session.isHost || net.session.host == nullptr) return;
  RosterPacket roster = HostRoster(net, game);
  RosterPacket& last = net.hostLobby.sharedRoster;
  // Compared before last is overwritten below; in the other order no change would be seen.
  const bool namesChanged = RosterNames(roster) != RosterNames(last);
  // A new name, ready state or percent goes out on the next call, while a changed ping waits.
  // After a send at 5000, a guest turning ready at 5200 is sent then, and a ping alone not before
  // 6000.
  if (!namesChanged && !RosterStateChanged(last, roster) && nowMs - net.hostLobby.rosterSentMs < kPingsIntervalMs) return;
  if (namesChanged) PrintLine("in the lobby: " + RosterNames(roster));
  last = roster;
  net.hostLobby.rosterSentMs = nowMs;
  Packet packet;
  packet.kind = PacketKind::Roster;
  // Entry i + 1 of the roster is the i-th guest present, as HostRoster lists them.
  uint8_t you = 1;
  for (int player = 1; player < kMaxPlayers; ++player) {
    if (!InRoster(net.session, player)) continue;
    // Counts the guests listed, not their places: with guests at 1 and 3 they get 1 and 2. This
    // holds only while the loop skips the same players as HostRoster, so both use InRoster.
    roster.you = you++;
    packet.roster = roster;
    net.session.SendTo(player, packet);
  }
}
