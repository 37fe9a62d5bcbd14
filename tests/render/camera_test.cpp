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
