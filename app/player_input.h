#pragma once
// One player's input for one tick of a lockstep match (two players over the network, or their
// recording played back): the movement keys held, where the player looks, and the actions taken
// since the previous tick. Live input, the network and recordings all hand the game this, so the
// same bytes travel in a packet and lie in a recording.
#include <cstddef>
#include <cstdint>

constexpr int kMaxPlayers = 4;          // the host's player first, then the guests' in joining order
constexpr uint32_t kTicksPerSecond = 60;

// Movement keys held during the tick.
enum HeldBit : uint8_t { kHoldForward = 1, kHoldBack = 2, kHoldLeft = 4, kHoldRight = 8 };
constexpr uint8_t kHeldBits = 0x0f;


// Actions taken since the previous tick, applied in this order: self-kill, hover toggle, weapon 1,
// weapon 2, weapon swap, throw.
enum ActionBit : uint8_t {
  kActionHover = 1,       // "z"
  kActionWeapon1 = 2,     // "1"
  kActionWeapon2 = 4,     // "2"
  kActionSwapWeapon = 8,  // right button
  kActionThrow = 16,      // left button pressed
  kActionSelfKill = 32,   // "p": the player's own end (out to watch in co-op; scored -1 in versus)
  // The player is gone from the match (the lockstep marks each tick past a dropped player's last
  // input): in versus it leaves the match; nothing in co-op, where it plays on without input.
  kActionGone = 64,
};
constexpr uint8_t kActionBits = 0x7f;

struct PlayerInput {
  uint8_t held = 0;     // HeldBit set
  uint8_t actions = 0;  // ActionBit set
  float yaw = 0;        // radians, -pi..pi
  float pitch = 0;      // radians, within +-60 degrees
};

constexpr size_t kPlayerInputSize = 10;  // held, actions, yaw and pitch as their f32 bits, little-endian

// The yaw goes out wrapped into [-pi, pi] (WrapAngle), whatever the caller holds.
void EncodePlayerInput(const PlayerInput& input, uint8_t out[kPlayerInputSize]);
// False when the bytes are no input: unknown bits, or a look that is not finite or out of range.
bool DecodePlayerInput(const uint8_t in[kPlayerInputSize], PlayerInput* input);

// The clock reading, in ms, the simulation gets at `tick` of a lockstep match: tick times, whatever
// the frame rate of either peer.
uint32_t TickClockMs(uint32_t tick);
