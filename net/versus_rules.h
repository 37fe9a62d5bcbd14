#pragma once
// The host's choice of mode and limits as words and as the lobby's rows, the keys that change it
// and the round trips on the scoreboard; as bytes it is app/versus_bytes.h's.
#include <cstddef>
#include <string>
#include <vector>

#include "gameplay/versus.h"
#include "app/rule_rows.h"
#include "app/versus_bytes.h"
#include "net/protocol.h"

class Session;
class Versus;

// "Co-op", or "Versus: first to 10 or 5:00, robots off".
std::string VersusRulesText(const VersusRules& rules);

// The host's lobby keys of old, kept as shortcuts of StepRule: m the mode, r the robots, + and - the
// score limit, ] and [ the time limit. True when `key` changed `rules`.
bool ChangeRulesByKey(unsigned char key, VersusRules* rules);

// Each player's round trip for the scoreboard: this side's own link to it where there is one (the
// host to each guest, a guest to the host), else `heard`, the host's last pings packet (all 0 on
// the host, or before one came).
void NoteVersusPings(const Session& session, const uint16_t heard[], Versus* versus);
// Host: the pings packet of the round trips it measures now, each at most kMaxShownPingMs.
Packet PingsPacket(const Session& session);
