// What bots cost and whether they keep moving, headless, on the tick clock. For each arena named:
// the tick of a versus match of four players that give no input, beside the same match with three
// of them bots: the bots' own part of a tick (their three inputs made), the whole tick, and the
// ratio of the bots' part to the tick without them. Then, with --soak SECONDS, a match of three bots
// of each skill and an idle player on each arena for that long, counting the times a living bot
// stood within 10 units for over 5 s. Run from tools/bench.sh.
//   bot_bench [--soak SECONDS] LEVEL...
#include <ode/ode.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/game.h"
#include "gameplay/bot.h"
#include "gameplay/player.h"
#include "gameplay/random.h"
#include "model/model.h"

namespace {

constexpr uint32_t kWarmUpTicks = 600;  // 10 s: the bots are about and bombs fly
constexpr uint32_t kTimedTicks = 3600;  // one minute of match time
constexpr float kStillRadius = 10.0f;
constexpr float kStuckSeconds = 5.0f;

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

void Nothing() {}
void NothingXY(int, int) {}
void NoExit(int) {}
int Zero() { return 0; }

bool LoadArena(Game& game, const char* level) {
  if (!game.level.LoadWithoutGl(level)) return false;
  game.maxPickups = uint32_t(game.level.GetWayPoints().size() / 3);
  return true;
}

// A versus match with robots of one idle player and the bots of `skills`.
void Start(Game& game, const std::vector<BotSkill>& skills, unsigned seed) {
  VersusRules rules;
  rules.on = true;
  rules.timeLimit = kMaxTimeLimit;
  rules.scoreLimit = kMaxScoreLimit;
  const int people = 4 - int(skills.size());
  game.versus.Begin(rules, 4);
  SeedRandom(seed);
  const std::string names[4] = {"One", "Two", "Three", "Four"};
  game.StartLockstepMatch(people, 0, names, skills);
}

struct TickFigures {
  double tickMs = 0;  // mean of the whole tick
  double botsMs = 0;  // mean of the bots' inputs within it
};

// Times `kTimedTicks` ticks after the warm-up; the bots' part by making their inputs once more from
// the same state, the generator put back.
TickFigures TimeTicks(Game& game) {
  const PlayerInput none[kMaxPlayers] = {};
  while (game.matchTicks < kWarmUpTicks && game.state == GameState::Playing) game.RunTick(game.matchTicks, none);
  TickFigures figures;
  uint32_t timed = 0;
  std::vector<Bot> scratch;
  for (; timed < kTimedTicks && game.state == GameState::Playing; ++timed) {
    scratch = game.bots;
    const RandomState random = SaveRandom();
    Clock::time_point start = Clock::now();
    for (Bot& bot : scratch) BotInput(game, bot);
    figures.botsMs += MsSince(start);
    RestoreRandom(random);
    start = Clock::now();
    game.RunTick(game.matchTicks, none);
    figures.tickMs += MsSince(start);
  }
  if (timed > 0) {
    figures.tickMs /= timed;
    figures.botsMs /= timed;
  }
  return figures;
}

// Stands of a living bot within kStillRadius for over kStuckSeconds in `ticks` ticks.
int CountStuck(Game& game, uint32_t ticks) {
  struct Anchor {
    float at[3] = {};
    float since = 0;
    bool counted = false;
  };
  std::vector<Anchor> anchors(game.players.size());
  const PlayerInput none[kMaxPlayers] = {};
  int stuck = 0;
  while (game.matchTicks < ticks && game.state == GameState::Playing) {
    game.RunTick(game.matchTicks, none);
    for (const Bot& bot : game.bots) {
      const Player* player = game.players[size_t(bot.player)];
      Anchor& anchor = anchors[size_t(bot.player)];
      const dReal* p = dBodyGetPosition(player->body);
      float d2 = 0;
      for (int axis = 0; axis < 3; ++axis) d2 += (float(p[axis]) - anchor.at[axis]) * (float(p[axis]) - anchor.at[axis]);
      if (player->dead || d2 > kStillRadius * kStillRadius) {
        for (int axis = 0; axis < 3; ++axis) anchor.at[axis] = float(p[axis]);
        anchor.since = game.gameClock;
        anchor.counted = false;
      } else if (!anchor.counted && game.gameClock - anchor.since > kStuckSeconds) {
        anchor.counted = true;
        ++stuck;
        std::fprintf(stderr, "stuck: %s at (%.0f, %.0f, %.0f) from %.1f s\n", player->name.c_str(), anchor.at[0],
                     anchor.at[1], anchor.at[2], anchor.since);
      }
    }
  }
  return stuck;
}

}  // namespace

int main(int argc, char** argv) {
  int soakSeconds = 0;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--soak") == 0) {
    soakSeconds = std::atoi(argv[2]);
    first = 3;
  }
  if (first >= argc || chdir(VEXBOLT_RUN_DIR) != 0) {
    std::fprintf(stderr, "usage: bot_bench [--soak SECONDS] LEVEL... (levels of the run folder %s)\n", VEXBOLT_RUN_DIR);
    return 1;
  }
  dInitODE2(0);
  Game& game = Game::Instance();
  game.host = Host{Zero, Nothing, NothingXY, Nothing, NothingXY, NoExit, {}};
  game.CreateWorld();
  // The match's own lines are not the bench's: the standard output goes nowhere until the figures.
  std::fflush(stdout);
  const int out = dup(STDOUT_FILENO);
  const int nowhere = open("/dev/null", O_WRONLY);
  if (out < 0 || nowhere < 0 || dup2(nowhere, STDOUT_FILENO) < 0) return 1;
  close(nowhere);
  // The bombs' boxes are sized by their models; nothing is drawn.
  for (int slot = 0; slot < 2; ++slot) {
    Model& model = ModelLibrary::Instance().models[slot];
    if (model.scene.Load(ModelLibrary::FileName(slot))) model.MeasureExtents();
  }
  std::vector<std::string> lines;
  int stuckInAll = 0;
  for (int i = first; i < argc; ++i) {
    const bool loaded = chdir(VEXBOLT_RUN_DIR) == 0 && LoadArena(game, argv[i]);
    // Without a window nothing may reach GL: from the root the crates find no texture to upload.
    if (!loaded || chdir("/") != 0) {
      lines.push_back(std::string("arena ") + argv[i] + ": cannot be loaded");
      continue;
    }
    char line[320];
    const size_t triangles = game.level.collisionIndices.size() / 3;
    Start(game, {}, 7);
    const TickFigures alone = TimeTicks(game);
    Start(game, {BotSkill::Hard, BotSkill::Hard, BotSkill::Hard}, 7);
    const TickFigures bots = TimeTicks(game);
    std::snprintf(line, sizeof(line),
                  "bots %s (%zu triangles, %zu waypoints): three bots %.4f ms per tick, tick with them %.4f ms, "
                  "tick without them %.4f ms, ratio %.3f",
                  argv[i], triangles, game.level.wayPoints.size(), bots.botsMs, bots.tickMs, alone.tickMs,
                  alone.tickMs > 0 ? bots.botsMs / alone.tickMs : 0.0);
    lines.push_back(line);
    if (soakSeconds > 0) {
      Start(game, {BotSkill::Easy, BotSkill::Normal, BotSkill::Hard}, 11);
      const Clock::time_point start = Clock::now();
      const int stuck = CountStuck(game, uint32_t(soakSeconds) * kTicksPerSecond);
      stuckInAll += stuck;
      std::snprintf(line, sizeof(line), "soak %s: %d s of match time in %.1f s, %d stuck", argv[i], soakSeconds,
                    MsSince(start) / 1000, stuck);
      lines.push_back(line);
    }
  }
  std::fflush(stdout);
  dup2(out, STDOUT_FILENO);
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return stuckInAll == 0 ? 0 : 3;
}
