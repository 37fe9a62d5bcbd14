/*
 * Packs one player's tick input into a fixed ten-byte form and reads it back, rejecting bytes
 * outside the allowed bits or look range. Decoding fills a local value first, so a refused input
 * leaves the caller's untouched.
 */
#include "app/player_input.h"

#include <cmath>
#include <cstring>

#include "render/camera.h"

namespace {

void PutFloat(float value, uint8_t* out) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  for (int i = 0; i < 4; ++i) out[i] = uint8_t(bits >> (8 * i));
}

float GetFloat(const uint8_t* in) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= uint32_t(in[i]) << (8 * i);
  float value = 0;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

}  // namespace

void EncodePlayerInput(const PlayerInput& input, uint8_t out[kPlayerInputSize]) {
  out[0] = input.held;
  out[1] = input.actions;
  // Never a yaw the other side refuses: one refused input would stall the match for good.
  PutFloat(WrapAngle(input.yaw), out + 2);
  PutFloat(input.pitch, out + 6);
}

bool DecodePlayerInput(const uint8_t in[kPlayerInputSize], PlayerInput* input) {
  PlayerInput read;
  read.held = in[0];
  read.actions = in[1];
  read.yaw = GetFloat(in + 2);
  read.pitch = GetFloat(in + 6);
  if ((read.held & ~kHeldBits) != 0 || (read.actions & ~kActionBits) != 0) return false;
  // Finiteness is tested first because a NaN compares false and would pass the range check. The
  // 1e-3 leaves room for float rounding at the limits.
  if (!std::isfinite(read.yaw) || std::fabs(read.yaw) > kPi + 1e-3f) return false;
  if (!std::isfinite(read.pitch) || std::fabs(read.pitch) > kLookPitchLimit + 1e-3f) return false;
  *input = read;
  return true;
}

// Multiplied in 64 bits, as 32 would overflow after tick 4294967. Ticks 1, 2 and 60 give 16, 33
// and 1000 ms, so rounding never accumulates.
uint32_t TickClockMs(uint32_t tick) { return uint32_t(uint64_t(tick) * 1000 / kTicksPerSecond); }
