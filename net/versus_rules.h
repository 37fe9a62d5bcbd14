#pragma once
// The host's choice of mode and limits as words and as the lobby's rows, the keys that change it
// and the round trips on the scoreboard; as bytes it is app/versus_bytes.h's.
#include <cstddef>
#include <string>
#include <vector>

#include "gameplay/versus.h"
#include "app/versus_bytes.h"
#include "net/protocol.h"

class Session;
class Versus;

// "Co-op", or "Versus: first to 10 or 5:00, robots off".
std::string VersusRulesText(const VersusRules& rules);

// True when every field of the two is the same.
bool SameRules(const VersusRules& a, const VersusRules& b);

// The lobby's rows of the rules: the mode alone in co-op, whose limits and robots do not apply.
enum class RuleRow { Mode, ScoreLimit, TimeLimit, Robots };
std::vector<RuleRow> RuleRows(const VersusRules& rules);
// A row's name and value: "Mode", "Versus"; "Time limit", "5:00".
std::string RuleName(RuleRow row);
std::string RuleValue(RuleRow row, const VersusRules& rules);
// Left (`step` -1) or Right (+1) on `row`: the mode and the robots switch, the score limit steps by
// 1 and the time limit by a minute, each within its range (a time limit never goes down to nothing:
// one under a minute stays as the settings file set it). True when `rules` changed; a row co-op
// does not show changes nothing.
bool StepRule(RuleRow row, int step, VersusRules* rules);

// The host's lobby keys of old, kept as shortcuts of StepRule: m the mode, r the robots, + and - the
// score limit, ] and [ the time limit. True when `key` changed `rules`.
bool ChangeRulesByKey(unsigned char key, VersusRules* rules);

// Each player's round trip for the scoreboard: this side's own link to it where there is one (the
// host to each guest, a guest to the host), else `heard`, the host's last pings packet (all 0 on
// the host, or before one came).
void NoteVersusPings(const Session& session, const uint16_t heard[], Versus* versus);
// Host: the pings packet of the round trips it measures now, each at most kMaxShownPingMs.
Packet PingsPacket(const Session& session);
