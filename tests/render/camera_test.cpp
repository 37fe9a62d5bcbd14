// The camera's GL set-up: drawing takes nothing from the game's generator, and the eye jitter is
// the one the frame update drew.
#include "render/camera.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include "gameplay/random.h"
#include "tests/render/gl_context.h"

namespace {

void ModelView(float m[16]) { glGetFloatv(GL_MODELVIEW_MATRIX, m); }

TEST(CameraApply, UsesTheStoredJitterAndDrawsNothing) {
  REQUIRE_GL();
  Camera camera;
  camera.eye = Vec3{1, 2, 3};
  camera.center = Vec3{2, 2, 3};
  camera.shake = 0.5f;
  camera.jitter[0] = 1;
  camera.jitter[1] = 2;
  camera.jitter[2] = 3;
  SeedRandom(9);
  const int next = PeekRandom();

  camera.Apply();
  float applied[16];
  ModelView(applied);
  camera.Apply();  // a second drawing of the same frame (a redraw, a snapshot) looks the same
  float again[16];
  ModelView(again);
  EXPECT_EQ(PeekRandom(), next);

  glLoadIdentity();
  gluLookAt(1.5, 3, 4.5, 2, 2, 3, 0, 1, 0);  // eye + jitter x shake
  float expected[16];
  ModelView(expected);
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(applied[i], expected[i], 1e-6) << i;  // float rounding of the same computation
    EXPECT_EQ(again[i], applied[i]) << i;
  }
}

}  // namespace

namespace {

// The turns WrapAngle took off `angle` to give `wrapped`: a whole number when the wrap is exact.
double TurnsTaken(float angle, float wrapped) { return (double(angle) - double(wrapped)) / double(kTwoPi); }

}  // namespace

TEST(WrapAngle, BringsAnyAngleIntoRangeByWholeTurns) {
  // In range, and up to one turn out of it: the very bits the one-turn correction always gave,
  // which the recorded matches replay with.
  const float nearRange[] = {0.0f, -0.0f, 1e-30f, 1.0f, -2.5f, kPi, -kPi, 3.1415925f, 3.1415930f, -3.1415930f,
                             4.0f, -4.0f, 6.0f, 9.4f, -9.4f, kTwoPi, -kTwoPi};
  for (float angle : nearRange) {
    const float oneTurn = angle > kPi ? angle - kTwoPi : angle < -kPi ? angle + kTwoPi : angle;
    EXPECT_EQ(std::signbit(WrapAngle(angle)), std::signbit(oneTurn)) << angle;
    EXPECT_EQ(WrapAngle(angle), oneTurn) << angle;
  }
  // Many turns out, as a fast pointer or a high sensitivity makes them.
  const float far[] = {3 * kPi + 0.5f, -3 * kPi - 0.5f, 20.0f, -20.0f, 1234.5f, 6.7e5f, -6.7e5f, 3.0e38f, -3.0e38f};
  for (float angle : far) {
    const float wrapped = WrapAngle(angle);
    EXPECT_LE(std::fabs(wrapped), kPi) << angle;
    const double turns = TurnsTaken(angle, wrapped);
    EXPECT_EQ(turns, std::nearbyint(turns)) << angle;
  }
  // No number is no angle: the look goes back to straight ahead rather than out of range.
  for (float bad : {NAN, INFINITY, -INFINITY}) EXPECT_EQ(WrapAngle(bad), 0.0f) << bad;
}
