#pragma once
// The host's side of a network session before and between its matches: who joins, the rules it
// tells them, the arena it sends them and the start it gives them.
#include <cstdint>
#include <string>
#include <vector>

#include "level/arena_list.h"
#include "net/discovery.h"
#include "net/portmap.h"
#include "net/protocol.h"
#include "render/hud.h"

class Game;
class NetworkState;

// Host: the rules as they stand go to `player`, or to every guest (-1).
void SendRules(NetworkState& net, const Game& game, int player);

// Host: the router is asked to open the session's port, in the background (a test may shorten
// the lease).
void OpenRouterPort(NetworkState& net);
// Host: the router's latest word into the lobby; each new word also goes to the console.
void PollRouterPort(NetworkState& net);
// What the lobby says of play over the internet: the router's word in a player's words, broken
// into lines that fit a small window, and the invite code once the internet reaches this side.
// None when nothing was asked. The console hears the same, a sentence a line.
std::vector<ScreenLine> InternetLines(const PortMapResult& result);

// Host: the lobby line while it waits for guests, naming its port.
void WaitingLobby(NetworkState& net, Game& game);

// Host: guest `player` is gone from the match, which plays on for the others. Its inputs the host
// holds are the ones that count, on every side; the guests hear so.
void GuestGone(NetworkState& net, Game& game, int player, const std::string& name, GoneReason reason);

// Host: a guest's hash goes on to every other guest, so that each compares all.
void RelayHash(NetworkState& net, int from, const Packet& packet);

// Host: guest `player` asked for the arena. One it cannot send is said with an end before any offer.
void SendArena(NetworkState& net, Game& game, int player, uint64_t checksum);

// Host: each guest's next chunks of the arena, as far as its link's window lets.
void PumpArena(NetworkState& net);

// Host: every player's round trip goes to the guests now and then, for their scoreboards only.
void SharePings(NetworkState& net, int32_t nowMs);

// What the host tells the menus looking for games.
GameAnnouncement Announcement(NetworkState& net, const Game& game);

// Host: the arena chosen in the menu, loaded for the fingerprint and named in the welcome; false
// after a line when it cannot be read.
bool HostArena(NetworkState& net, Game& game, const ArenaEntry& arena);

// The host's Enter in the lobby: the match starts for all; false while nobody has joined, or while
// a guest still downloads the arena (a line names who).
bool StartFromLobby(NetworkState& net, Game& game);
// The host's lobby changes the rules to `rules` in the game's settings: the guests hear them. False
// when nothing changes, or this side is no host in its lobby.
bool ChangeRulesFromLobby(NetworkState& net, Game& game, const VersusRules& rules);

// Host: the bots its next match plays with: the settings' (--bots, the lobby's row), as many as
// the places the players leave take, each its skill.
std::vector<BotSkill> LobbyBots(const NetworkState& net, const Game& game);
// The host's lobby changes its bots: `count` (0..kMaxBots) of them, every one of `skill`. The guests
// see them in the roster. False when nothing changes, or this side is no host in its lobby.
bool ChangeBotsFromLobby(NetworkState& net, Game& game, int count, BotSkill skill);

// Host: its lobby as every machine lists it, the host's player first, then each guest in joining
// order, then the bots, `you` 0 (the host's own: the parser takes no such roster; each guest's copy
// names its own).
RosterPacket HostRoster(const NetworkState& net, const Game& game);

// Host, outside a match: the roster goes to each guest when it changed (a name, a download's
// percent, who is ready) and once a second for the pings; a console line names the players when
// they change.
void ShareRoster(NetworkState& net, const Game& game, int32_t nowMs);
