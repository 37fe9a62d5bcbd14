#pragma once
// A small arena for lockstep matches without a window: a floor with a crate and six waypoints close
// to the start (two robots that see the players and throw at them), and a match started on it
// from a fixed generator state.
#include <gtest/gtest.h>

#include <string>

#include "app/game.h"
#include "gameplay/random.h"
#include "tests/app/game_fixture.h"
#include "tests/level/level_fixture.h"

class LockstepArenaTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    game.state = GameState::Menu;
  }

  void LoadArena() {
    SceneDesc scene;
    scene.meshes.push_back(Floor(3000));
    for (int i = 0; i < 6; ++i) {
      // File axes: world (x, y, z) is the file's (-x, z, y).
      const float x = 60.0f + 25.0f * float(i % 3), z = i < 3 ? -40.0f : 40.0f;
      scene.lights.push_back(Light("WP" + std::to_string(i + 1), -x, z, 15));
    }
    scene.lights.push_back(Light("Box1", -70, 0, 8.5f));
    ForgetArena();
    ASSERT_TRUE(::LoadArena(game.level, folder, scene));
    game.maxPickups = uint32_t(game.level.GetWayPoints().size() / 3);
  }

  void Start(int playerCount, int localIndex) {
    static const std::string kNames[kMaxPlayers] = {"Host", "Guest", "Third", "Fourth"};
    SeedRandom(11);
    testing::internal::CaptureStdout();
    game.StartLockstepMatch(playerCount, localIndex, kNames);
    testing::internal::GetCapturedStdout();
  }

  TempFolder folder;
};
