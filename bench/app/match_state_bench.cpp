// The cost of saving the match's state, putting it back and running one tick, on the sample arena
// with its robots: a two-player match on the fixed tick clock, the players throwing as the build's
// fingerprint match scripts them, timed once bombs fly. Needs DISPLAY (the arena and the bomb models
// load through GL); run from tools/bench.sh.
#include <GL/freeglut.h>
#include <ode/ode.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/game.h"
#include "app/match_state.h"
#include "model/model.h"
#include "app/fingerprint.h"

namespace {

constexpr uint32_t kWarmUpTicks = 120;  // bombs thrown and robots about before the timing
constexpr int kRounds = 200;

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Nothing() {}
void NothingXY(int, int) {}
void NoExit(int) {}
int Zero() { return 0; }

void Tick(Game& game, uint32_t tick) {
  const PlayerInput inputs[kMaxPlayers] = {ScriptedInput(0, tick), ScriptedInput(1, tick)};
  game.RunTick(tick, inputs);
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr || chdir(VEXBOLT_RUN_DIR) != 0) {
    std::fprintf(stderr, "match_state_bench: needs DISPLAY and the run folder %s\n", VEXBOLT_RUN_DIR);
    return 1;
  }
  dInitODE2(0);
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
  glutInitWindowSize(64, 64);
  glutCreateWindow("match_state_bench");
  glutHideWindow();
  ModelLibrary::Instance().LoadAll();
  Game& game = Game::Instance();
  game.host = Host{Zero, Nothing, NothingXY, Nothing, NothingXY, NoExit, {}};
  game.CreateWorld();
  game.LoadLevel("sample.level");
  // The match's own lines (robot damage) are not the bench's: the standard output goes nowhere
  // until the figures.
  std::fflush(stdout);
  const int out = dup(STDOUT_FILENO);
  const int nowhere = open("/dev/null", O_WRONLY);
  if (out < 0 || nowhere < 0 || dup2(nowhere, STDOUT_FILENO) < 0) return 1;
  close(nowhere);
  StartFingerprintMatch(game);
  uint32_t tick = 0;
  while (tick < kWarmUpTicks) Tick(game, ++tick);

  MatchState state;
  double saveMs = 0, restoreMs = 0, tickMs = 0, worstTickMs = 0;
  for (int round = 0; round < kRounds; ++round) {
    Clock::time_point start = Clock::now();
    SaveMatchState(game, state);
    saveMs += MsSince(start);
    Tick(game, tick + 1);
    start = Clock::now();
    RestoreMatchState(game, state);
    restoreMs += MsSince(start);
    start = Clock::now();
    Tick(game, ++tick);
    const double ms = MsSince(start);
    tickMs += ms;
    worstTickMs = std::max(worstTickMs, ms);
  }
  std::fflush(stdout);
  std::cout.flush();
  dup2(out, STDOUT_FILENO);
  close(out);
  std::printf("bodies: %zu, robots: %zu\n", state.bodies.size(), game.robots.size());
  std::printf("save: %.4f ms\nrestore: %.4f ms\ntick: %.4f ms (worst %.4f ms)\n", saveMs / kRounds,
              restoreMs / kRounds, tickMs / kRounds, worstTickMs);
  return 0;
}
