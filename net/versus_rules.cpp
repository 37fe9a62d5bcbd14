/*
 * Words the match rules for display, maps lobby keys to rule steps through StepRule, and moves
 * round-trip times between the session's peers, the scoreboard and the pings packet.
 */
#include "net/versus_rules.h"

#include "net/session.h"

std::string VersusRulesText(const VersusRules& rules) {
  if (!rules.on) return "Co-op";
  return "Versus: first to " + RuleValue(RuleRow::ScoreLimit, rules) + " or " + RuleValue(RuleRow::TimeLimit, rules) +
         ", robots " + RuleValue(RuleRow::Robots, rules);
}

bool ChangeRulesByKey(unsigned char key, VersusRules* rules) {
  const struct {
    unsigned char key;
    RuleRow row;
    int step;
  } keys[] = {{'m', RuleRow::Mode, 1},       {'r', RuleRow::Robots, 1},    {'+', RuleRow::ScoreLimit, 1},
              {'=', RuleRow::ScoreLimit, 1}, {'-', RuleRow::ScoreLimit, -1}, {']', RuleRow::TimeLimit, 1},
              {'[', RuleRow::TimeLimit, -1}};
  for (const auto& each : keys) {
    // Keys match by exact character, so 'M' does nothing; '=' acts as '+', sparing Shift where the
    // two share a key.
    if (each.key == key) return StepRule(each.row, each.step, rules);
  }
  return false;
}

void NoteVersusPings(const Session& session, const uint16_t heard[], Versus* versus) {
  for (int i = 0; i < kMaxPlayers; ++i) {
    const ENetPeer* peer = session.peers[i];
    // `heard` needs an entry for each slot without a peer.
    versus->pingMs[i] = peer != nullptr ? int32_t(peer->roundTripTime) : int32_t(heard[i]);
  }
}

Packet PingsPacket(const Session& session) {
  Packet pings;
  pings.kind = PacketKind::Pings;
  for (int i = 0; i < kMaxPlayers; ++i) {
    const ENetPeer* peer = session.peers[i];
    const uint32_t ms = peer != nullptr ? peer->roundTripTime : 0;
    // Capped before narrowing: a bare cast to 16 bits would turn 70000 into 4464.
    pings.pingMs[i] = uint16_t(ms < kMaxShownPingMs ? ms : kMaxShownPingMs);
  }
  return pings;
}
