/*
 * Lists, labels and steps the rules of a match for a menu. RuleRows decides which rows show, and
 * StepRule changes one and reports whether anything really changed.
 */
#include "app/rule_rows.h"

#include <cstdio>

namespace {

constexpr int32_t kTimeLimitStep = 60;  // seconds a step adds or takes

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

// Seconds are padded to two digits, minutes are not: 90 gives "1:30".
std::string Clock(int32_t seconds) {
  char text[32];
  std::snprintf(text, sizeof(text), "%d:%02d", int(seconds / 60), int(seconds % 60));
  return text;
}

}  // namespace

bool SameRules(const VersusRules& a, const VersusRules& b) {
  return a.on == b.on && a.robots == b.robots && a.scoreLimit == b.scoreLimit && a.timeLimit == b.timeLimit;
}

std::vector<RuleRow> RuleRows(const VersusRules& rules) {
  if (!rules.on) return {RuleRow::Mode};
  return {RuleRow::Mode, RuleRow::ScoreLimit, RuleRow::TimeLimit, RuleRow::Robots};
}

std::string RuleName(RuleRow row) {
  switch (row) {
    case RuleRow::Mode: return "Mode";
    case RuleRow::ScoreLimit: return "Score limit";
    case RuleRow::TimeLimit: return "Time limit";
    case RuleRow::Robots: return "Robots";
  }
  return "";
}

std::string RuleValue(RuleRow row, const VersusRules& rules) {
  switch (row) {
    case RuleRow::Mode: return rules.on ? "Versus" : "Co-op";
    case RuleRow::ScoreLimit: return std::to_string(rules.scoreLimit);
    case RuleRow::TimeLimit: return Clock(rules.timeLimit);
    case RuleRow::Robots: return rules.robots ? "on" : "off";
  }
  return "";
}

// A row hidden in co-op cannot be stepped. Mode and Robots flip whatever the step's sign, and for
// the score limit a step of 0 counts as up.
bool StepRule(RuleRow row, int step, VersusRules* rules) {
  if (row != RuleRow::Mode && !rules->on) return false;
  const VersusRules before = *rules;
  switch (row) {
    case RuleRow::Mode: rules->on = !rules->on; break;
    case RuleRow::Robots: rules->robots = !rules->robots; break;
    case RuleRow::ScoreLimit: rules->scoreLimit = Clamp(rules->scoreLimit + (step < 0 ? -1 : 1), 1, kMaxScoreLimit); break;
    case RuleRow::TimeLimit:
      if (step > 0) rules->timeLimit = Clamp(rules->timeLimit + kTimeLimitStep, 1, kMaxTimeLimit);
      // Steps down only from above one step, so the limit stays positive: 90 becomes 30, while 60
      // stays 60.
      if (step < 0 && rules->timeLimit > kTimeLimitStep) rules->timeLimit -= kTimeLimitStep;
      break;
  }
  // False when a limit was already at its end, as when stepping up from kMaxTimeLimit.
  return !SameRules(before, *rules);
}
