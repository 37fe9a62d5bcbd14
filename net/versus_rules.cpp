#include "net/versus_rules.h"

#include <cstdio>

#include "net/session.h"

std::string VersusRulesText(const VersusRules& rules) {
  if (!rules.on) return "Co-op";
  char text[80];
  std::snprintf(text, sizeof(text), "Versus: first to %d or %d:%02d, robots %s", int(rules.scoreLimit),
                int(rules.timeLimit / 60), int(rules.timeLimit % 60), rules.robots ? "on" : "off");
  return text;
}

std::string LobbyLineWithMode(const std::string& line, const VersusRules* rules) {
  if (rules == nullptr || line.empty()) return line;
  return line + " - " + VersusRulesText(*rules);
}

namespace {

constexpr int32_t kTimeLimitStep = 60;  // seconds a lobby key adds or takes

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

}  // namespace

bool ChangeRulesByKey(unsigned char key, VersusRules* rules) {
  const VersusRules before = *rules;
  if (key == 'm') rules->on = !rules->on;
  if (!before.on) return rules->on != before.on;
  switch (key) {
    case 'r': rules->robots = !rules->robots; break;
    case '+':
    case '=': rules->scoreLimit = Clamp(rules->scoreLimit + 1, 1, kMaxScoreLimit); break;
    case '-': rules->scoreLimit = Clamp(rules->scoreLimit - 1, 1, kMaxScoreLimit); break;
    case ']': rules->timeLimit = Clamp(rules->timeLimit + kTimeLimitStep, 1, kMaxTimeLimit); break;
    // Never down to nothing: a limit under a minute stays as the settings file set it.
    case '[': if (rules->timeLimit > kTimeLimitStep) rules->timeLimit -= kTimeLimitStep; break;
    default: break;
  }
  return rules->on != before.on || rules->robots != before.robots || rules->scoreLimit != before.scoreLimit ||
         rules->timeLimit != before.timeLimit;
}

std::string RulesKeysText(const VersusRules& rules) {
  if (!rules.on) return "M: versus";
  return "M: co-op, R: robots on/off, + / -: score limit, [ / ]: time limit";
}

void NoteVersusPings(const Session& session, const uint16_t heard[], Versus* versus) {
  for (int i = 0; i < kMaxPlayers; ++i) {
    const ENetPeer* peer = session.peers[i];
    versus->pingMs[i] = peer != nullptr ? int32_t(peer->roundTripTime) : int32_t(heard[i]);
  }
}

Packet PingsPacket(const Session& session) {
  Packet pings;
  pings.kind = PacketKind::Pings;
  for (int i = 0; i < kMaxPlayers; ++i) {
    const ENetPeer* peer = session.peers[i];
    const uint32_t ms = peer != nullptr ? peer->roundTripTime : 0;
    pings.pingMs[i] = uint16_t(ms < kMaxShownPingMs ? ms : kMaxShownPingMs);
  }
  return pings;
}
