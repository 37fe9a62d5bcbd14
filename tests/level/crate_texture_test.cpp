// Resources that a match makes must not outlive it: a long session restarts matches many times.
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/game.h"
#include "gameplay/crate.h"
#include "tests/render/gl_context.h"

// Each match's first crate makes the shared crate texture; the crates' release must also release
// its GL texture, or every restart leaves one texture (with its mipmaps) behind.
TEST(MatchResources, CrateTextureGoesWithTheCrates) {
  REQUIRE_GL();
  if (chdir(VEXBOLT_RUN_DIR) != 0) GTEST_SKIP() << "no run folder " VEXBOLT_RUN_DIR " (build target run_folder)";
  Game& game = Game::Instance();
  if (game.world == nullptr) game.CreateWorld();
  game.level.crateX = {0, 40};
  game.level.crateY = {10, 10};
  game.level.crateZ = {0, 0};
  for (int match = 0; match < 3; ++match) {
    SCOPED_TRACE(match);
    game.level.CreateBodies();
    ASSERT_NE(crateTexture, nullptr);
    const GLuint name = crateTexture->textureId;
    ASSERT_NE(name, 0u) << "textures/crate.tif did not load";
    EXPECT_TRUE(glIsTexture(name));
    game.level.DestroyCrates();
    EXPECT_EQ(crateTexture, nullptr);
    EXPECT_FALSE(glIsTexture(name)) << "the crate texture of match " << match << " is still alive";
  }
}
