/*
 * Reads and writes the rules field by field, in an order both functions must share.
 */
#include "app/versus_bytes.h"

bool ReadVersusRules(ByteReader& in, VersusRules* rules) {
  uint8_t versus = 0, robots = 0;
  uint16_t scoreLimit = 0;
  uint32_t timeLimit = 0;
  if (!in.U8(&versus) || !in.U8(&robots) || !in.U16(&scoreLimit) || !in.U32(&timeLimit)) return false;
  if (versus > 1 || robots > 1 || timeLimit > uint32_t(kMaxTimeLimit)) return false;
  *rules = VersusRules{versus == 1, robots == 1, int32_t(scoreLimit), int32_t(timeLimit)};
  // `rules` is already overwritten when this answers false, so a caller must go by the result.
  return ValidVersusRules(*rules);
}

void WriteVersusRules(ByteWriter& out, const VersusRules& rules) {
  out.U8(rules.on ? 1 : 0);
  out.U8(rules.robots ? 1 : 0);
  out.U16(uint16_t(rules.scoreLimit));
  out.U32(uint32_t(rules.timeLimit));
}
