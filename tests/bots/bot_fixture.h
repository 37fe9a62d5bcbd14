#pragma once
// Matches of bots alone on a shipped arena, headless, on the tick clock: who wins, and whether a
// bot ever stood in one place too long.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/game.h"
#include "gameplay/bot.h"
#include "gameplay/random.h"
#include "model/model.h"
#include "tests/app/game_fixture.h"

// Where a bot stood still, alive, longer than the limit: "Bot Ada near (10, 15, 3) from 12.0 s".
struct StuckBot {
  std::string name;
  float at[3] = {};
  float since = 0;
};

struct BotOutcome {
  int winner = kNoPlayer;   // players order; kNoPlayer for a draw
  std::vector<StuckBot> stuck;
};

class BotMatchTest : public GameTest {
 protected:
  static constexpr float kStillRadius = 10.0f;  // moving less than this counts as one place
  static constexpr float kStuckSeconds = 5.0f;

  void SetUp() override {
    GameTest::SetUp();
    game.state = GameState::Menu;
  }
  void TearDown() override {
    for (Model& model : ModelLibrary::Instance().models) model.Clear();
    GameTest::TearDown();
  }

  // A shipped arena and the game's models, from the run folder. Call inside ASSERT_NO_FATAL_FAILURE.
  void LoadShippedArena(const std::string& levelFile) {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
    ASSERT_EQ(chdir(VEXBOLT_RUN_DIR), 0);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(game.level.LoadWithoutGl(levelFile.c_str())) << levelFile;
    game.maxPickups = uint32_t(game.level.GetWayPoints().size() / 3);
    // The bombs' boxes are sized by their models; nothing is drawn.
    for (int slot = 0; slot < 2; ++slot) {
      Model& model = ModelLibrary::Instance().models[slot];
      ASSERT_TRUE(model.scene.Load(ModelLibrary::FileName(slot)));
      model.MeasureExtents();
    }
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(chdir(here), 0);
    ASSERT_FALSE(game.level.GetWayPoints().empty()) << levelFile;
  }

  // A versus match of the bots of `skills` alone, from the generator seeded with `seed`.
  void StartBots(const std::vector<BotSkill>& skills, unsigned seed, const VersusRules& rules) {
    game.versus.Begin(rules, int(skills.size()));
    SeedRandom(seed);
    testing::internal::CaptureStdout();
    game.StartLockstepMatch(0, 0, nullptr, skills);
    testing::internal::GetCapturedStdout();
  }

  // Ticks the match until it ends or `maxTicks` have run, watching every bot for standing still.
  BotOutcome Play(uint32_t maxTicks) {
    BotOutcome outcome;
    struct Anchor {
      float at[3] = {};
      float since = 0;
      bool reported = false;
    };
    std::vector<Anchor> anchors(game.players.size());
    const PlayerInput none[kMaxPlayers] = {};
    testing::internal::CaptureStdout();
    while (game.state == GameState::Playing && game.matchTicks < maxTicks) {
      game.RunTick(game.matchTicks, none);
      for (size_t i = 0; i < game.players.size(); ++i) {
        const Player* player = game.players[i];
        Anchor& anchor = anchors[i];
        const dReal* p = Position(player);
        const float dx = float(p[0]) - anchor.at[0], dy = float(p[1]) - anchor.at[1], dz = float(p[2]) - anchor.at[2];
        if (player->dead || dx * dx + dy * dy + dz * dz > kStillRadius * kStillRadius) {
          for (int axis = 0; axis < 3; ++axis) anchor.at[axis] = float(p[axis]);
          anchor.since = game.gameClock;
          anchor.reported = false;
        } else if (!anchor.reported && game.gameClock - anchor.since > kStuckSeconds) {
          anchor.reported = true;
          outcome.stuck.push_back({player->name, {anchor.at[0], anchor.at[1], anchor.at[2]}, anchor.since});
        }
      }
    }
    testing::internal::GetCapturedStdout();
    const std::vector<int> standings = game.versus.Standings();
    if (game.state == GameState::End) {
      outcome.winner = game.versus.winner;
    } else if (game.versus.scores[standings[0]].score > game.versus.scores[standings[1]].score) {
      outcome.winner = standings[0];
    }
    return outcome;
  }
};

inline std::string Describe(const StuckBot& stuck) {
  return stuck.name + " near (" + std::to_string(int(stuck.at[0])) + ", " + std::to_string(int(stuck.at[1])) + ", " +
         std::to_string(int(stuck.at[2])) + ") from " + std::to_string(stuck.since) + " s";
}
