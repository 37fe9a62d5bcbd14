#pragma once
// The first-person viewpoint at the player's centre, with the explosion shake.
#include <cmath>
#include <cstdint>

#include "model/scene.h"

// pi and 2 pi in float precision, as every angle of the game is wrapped with them.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// The pointer look goes no further up or down than 60 degrees.
constexpr float kLookPitchLimit = 1.0471976f;

// Any angle brought back into [-pi, pi] by whole turns; one that is no number becomes 0. An angle
// in range comes back with its very bits, and one at most a turn out with the bits of taking or
// adding one turn (the remainder is exact), so recorded matches replay alike.
inline float WrapAngle(float angle) {
  if (!std::isfinite(angle)) return 0;
  if (angle >= -kPi && angle <= kPi) return angle;
  // Adding 0 makes a whole number of turns +0, as taking one turn off always gave.
  return std::remainder(angle, kTwoPi) + 0.0f;
}

// Unit direction from yaw (about the vertical, 0 along +x toward +z) and pitch (positive up).
Vec3 LookDirection(float yaw, float pitch);

class Camera {
 public:
  virtual ~Camera() = default;
  // Loads projection and view into GL, with the eye jittered by `shake`.
  void Apply();
  // Draws the next frame's three jitter steps from the game's generator `nextRandom`; once per
  // playing frame.
  void DrawJitter(int (*nextRandom)());

  float fovY = 60.0f;   // degrees
  float zNear = 1.0f;
  float zFar = 500.0f;
  float aspect = 800.0f / 600.0f;  // of the picture drawn; set by Game::ReshapeView; always > 0
  Vec3 eye{0, 10, 30};
  Vec3 center{0, 0, 0};  // look-at point: eye + unit look direction
  Vec3 up{0, 1, 0};
  float yaw = 0;    // radians, within [-pi, pi]
  float pitch = 0;  // radians, within [-1.0471976, 1.0471976]
  float shake = 0;  // eye jitter per random step, decays 0.9 per frame
  int32_t jitter[3] = {};  // random steps 0..9 along x, y, z; written by DrawJitter
};
