#pragma once
// The rules of a match (its mode, limits and robots) as rows a screen shows and Left and Right
// change: the network lobby's and Play with bots'.
#include <string>
#include <vector>

#include "gameplay/versus.h"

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
