#include "net/versus_rules.h"

#include <cstdio>

#include "net/session.h"

bool ReadVersusRules(ByteReader& in, VersusRules* rules) {
  uint8_t versus = 0, robots = 0;
  uint16_t scoreLimit = 0;
  uint32_t timeLimit = 0;
  if (!in.U8(&versus) || !in.U8(&robots) || !in.U16(&scoreLimit) || !in.U32(&timeLimit)) return false;
  if (versus > 1 || robots > 1 || timeLimit > uint32_t(kMaxTimeLimit)) return false;
  *rules = VersusRules{versus == 1, robots == 1, int32_t(scoreLimit), int32_t(timeLimit)};
  return ValidVersusRules(*rules);
}

void WriteVersusRules(ByteWriter& out, const VersusRules& rules) {
  out.U8(rules.on ? 1 : 0);
  out.U8(rules.robots ? 1 : 0);
  out.U16(uint16_t(rules.scoreLimit));
  out.U32(uint32_t(rules.timeLimit));
}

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

void NoteVersusPings(const Session& session, Versus* versus) {
  for (int i = 0; i < kMaxPlayers; ++i) {
    const ENetPeer* peer = session.peers[i];
    versus->pingMs[i] = peer != nullptr ? int32_t(peer->roundTripTime) : 0;
  }
}
