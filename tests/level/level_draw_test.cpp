// The arena, its lights, crates and pickups as drawn, read back from a hidden window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>

#include "app/game.h"
#include "gameplay/crate.h"
#include "gameplay/pickup.h"
#include "level/level.h"
#include "model/model.h"
#include "tests/level/level_fixture.h"
#include "tests/render/gl_context.h"

namespace {

struct Pixel {
  int r, g, b;
};

Pixel ReadPixel(int x, int y) {
  unsigned char rgb[3];
  glFinish();
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  return {rgb[0], rgb[1], rgb[2]};
}

// Looks straight down the world y axis at a square of `half` units around the origin, drawn into
// a `size` pixel square viewport: world x to the right, world z downwards.
void LookDown(float half, int size) {
  glViewport(0, 0, size, size);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-half, half, -half, half, -1000, 1000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotatef(90, 1, 0, 0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Every test starts from GL's own lighting state, whatever an earlier test enabled.
class LevelDraw : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_GL();
    for (int i = 0; i < maxLevelLights; ++i) glDisable(GL_LIGHT0 + i);
    const GLfloat glDefaultAmbient[4] = {0.2f, 0.2f, 0.2f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, glDefaultAmbient);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
  }

  // A small white floor (ambient and diffuse 1, no specular) with the given light objects.
  void LoadFloor(const std::vector<LightDesc>& lights) {
    SceneDesc scene;
    MaterialDesc white;
    white.name = "White";
    for (int i = 0; i < 3; ++i) {
      white.ambient[i] = 1;
      white.diffuse[i] = 1;
      white.specular[i] = 0;
    }
    scene.materials.push_back(white);
    scene.meshes.push_back(Floor(1, 0, "White"));
    scene.lights = lights;
    const std::string levelFile = WriteLevel(folder, scene);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(level.Load(levelFile.c_str()));
    testing::internal::GetCapturedStdout();
  }

  TempFolder folder;
  Level level;
};

TEST_F(LevelDraw, WithoutLightsOnlyTheDimAmbientLightShows) {
  LoadFloor({Light("WP1", 0, 0, 0), Light("Box1", 50, 50, 50)});
  EXPECT_EQ(level.lightCount, 0);
  for (int i = 0; i < maxLevelLights; ++i) EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i)) << i;
  LookDown(4, 64);
  level.Draw();
  const Pixel p = ReadPixel(32, 32);
  // 0.1 global ambient times the material's ambient 1: 25.5 of 255, one step of rounding either way.
  EXPECT_NEAR(p.r, 25.5, 1);
  EXPECT_NEAR(p.g, 25.5, 1);
  EXPECT_NEAR(p.b, 25.5, 1);
}

TEST_F(LevelDraw, LightObjectBecomesAnAttenuatedGlLight) {
  // File (0, 0, 50) is world (0, 50, 0): straight above the floor.
  LoadFloor({Light("Light01", 0, 0, 50, 1, 0.5f, 0)});
  ASSERT_EQ(level.lightCount, 1);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
  GLfloat value[4];
  glGetLightfv(GL_LIGHT0, GL_DIFFUSE, value);
  EXPECT_FLOAT_EQ(value[0], 1);
  EXPECT_FLOAT_EQ(value[1], 0.5f);
  EXPECT_FLOAT_EQ(value[2], 0);
  glGetLightfv(GL_LIGHT0, GL_SPECULAR, value);
  EXPECT_FLOAT_EQ(value[1], 0.5f);
  glGetLightfv(GL_LIGHT0, GL_CONSTANT_ATTENUATION, value);
  EXPECT_FLOAT_EQ(value[0], 1);
  glGetLightfv(GL_LIGHT0, GL_LINEAR_ATTENUATION, value);
  EXPECT_FLOAT_EQ(value[0], 0.01f);

  LookDown(4, 64);
  level.Draw();
  // The position went to GL under the view: world (0, 50, 0) is 50 units towards the eye.
  glGetLightfv(GL_LIGHT0, GL_POSITION, value);
  EXPECT_NEAR(value[0], 0, 1e-4);
  EXPECT_NEAR(value[1], 0, 1e-4);
  EXPECT_NEAR(value[2], 50, 1e-4);
  EXPECT_FLOAT_EQ(value[3], 1);
  // Ambient 0.1 plus the diffuse colour over 1 + 0.01 x 50 at the floor (the corners are a
  // hair farther and less square-on: within one step).
  const Pixel p = ReadPixel(32, 32);
  EXPECT_NEAR(p.r, 255 * (0.1 + 1 / 1.5), 2);
  EXPECT_NEAR(p.g, 255 * (0.1 + 0.5 / 1.5), 2);
  EXPECT_NEAR(p.b, 255 * 0.1, 2);
}

// Pixels along a row or a column of the viewport that are not background.
int LitRun(int size, int fixed, bool alongRow) {
  std::vector<unsigned char> rgb(size_t(size) * size * 3);
  glFinish();
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  int count = 0;
  for (int i = 0; i < size; ++i) {
    const int x = alongRow ? i : fixed, y = alongRow ? fixed : i;
    count += rgb[(size_t(y) * size + x) * 3] > 128;
  }
  return count;
}

class LevelDrawWorld : public LevelDraw {
 protected:
  void SetUp() override {
    LevelDraw::SetUp();
    if (IsSkipped()) return;
    Game::Instance().CreateWorld();
  }
  void TearDown() override {
    Game& game = Game::Instance();
    if (!game.world) return;
    level.DestroyCrates();
    game.ClearMatch();
  }
};

TEST_F(LevelDrawWorld, CrateIsDrawnAsItsBodyIsTurned) {
  // A crate 10 units right of and 5 units below the centre of the picture; 1 pixel per unit.
  LoadFloor({Light("Box1", -10, 5, 8)});
  level.CreateBodies();
  ASSERT_EQ(level.crates.size(), 1u);
  const Crate* crate = level.crates[0];
  const GLfloat fullAmbient[4] = {1, 1, 1, 1};
  struct Case {
    float degrees;  // about the vertical axis
    int acrossX, acrossZ;
  };
  const Case cases[] = {{0, 13, 19}, {90, 19, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 1, 0, c.degrees * M_PI / 180);
    dBodySetRotation(crate->body, r);
    LookDown(50, 100);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, fullAmbient);
    level.Draw();
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    // World z grows downwards in the picture; GL rows count upwards.
    const int column = 50 + 10, row = 50 - 5;
    EXPECT_NEAR(LitRun(100, row, true), c.acrossX, 1);
    EXPECT_NEAR(LitRun(100, column, false), c.acrossZ, 1);
  }
}

TEST_F(LevelDrawWorld, EachPickupKindShowsItsItemInABlueBox) {
  if (chdir(VEXBOLT_RUN_DIR) != 0) GTEST_SKIP() << "no run folder " VEXBOLT_RUN_DIR " (build target run_folder)";
  testing::internal::CaptureStdout();
  ModelLibrary::Instance().LoadAll();
  testing::internal::GetCapturedStdout();
  const GLfloat fullAmbient[4] = {1, 1, 1, 1};
  std::vector<std::vector<unsigned char>> pictures;
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    Pickup* pickup = new Pickup();
    const float position[3] = {0, 4, 0};
    pickup->Init(position, kind);
    Game::Instance().pickups.push_back(pickup);
    LookDown(5, 100);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, fullAmbient);  // lit by the ambient colours alone
    pickup->Draw();
    std::vector<unsigned char> rgb(100 * 100 * 3);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 100, 100, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    // At 10 pixels per unit the 4-unit box covers the middle 40 pixels and is blue at its edge.
    const unsigned char* edge = &rgb[(50 * 100 + 32) * 3];
    EXPECT_GT(edge[2], edge[0]);
    EXPECT_GT(edge[2], 30);
    const unsigned char* outside = &rgb[(50 * 100 + 27) * 3];
    EXPECT_EQ(outside[2], 0);
    pictures.push_back(rgb);
  }
  // The item inside differs from kind to kind.
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
  EXPECT_NE(pictures[0], pictures[2]);
}

}  // namespace
