#pragma once
// The host's choice of mode and limits as words (in the lobby line), the lobby keys that change it
// and the round trips on the scoreboard; as bytes it is app/versus_bytes.h's.
#include <cstddef>
#include <string>

#include "gameplay/versus.h"
#include "app/versus_bytes.h"
#include "net/protocol.h"

class Session;
class Versus;

// "Co-op", or "Versus: first to 10 or 5:00, robots off".
std::string VersusRulesText(const VersusRules& rules);

// `line` with the mode after it ("... - Versus: first to 10 ..."); `line` alone while the mode is
// not known (a guest before its first match) or the line is empty.
std::string LobbyLineWithMode(const std::string& line, const VersusRules* rules);

// The host's lobby keys: m switches co-op and versus; in versus r switches the robots, + and -
// step the score limit by 1, ] and [ the time limit by a minute, each within its range. True when
// `key` changed `rules`.
bool ChangeRulesByKey(unsigned char key, VersusRules* rules);
// The lobby's line naming those keys for the mode in `rules`.
std::string RulesKeysText(const VersusRules& rules);

// Each player's round trip for the scoreboard: this side's own link to it where there is one (the
// host to each guest, a guest to the host), else `heard`, the host's last pings packet (all 0 on
// the host, or before one came).
void NoteVersusPings(const Session& session, const uint16_t heard[], Versus* versus);
// Host: the pings packet of the round trips it measures now, each at most kMaxShownPingMs.
Packet PingsPacket(const Session& session);
