// Frames drawn per second by the real game in its window, first in the menu, then in a match in
// which the player throws a bomb every half second (and is kept alive); also the time the frame
// update takes in that match and the process's peak resident memory. For comparison, the match
// goes on with anisotropic filtering at the implementation maximum on every texture, which the
// game leaves off on Mesa's software renderers.
//   frame_rate_bench [LEVEL [SECONDS]]   (run in the run folder; SECONDS per phase, default 5)
#include <GL/freeglut.h>
#include <ode/ode.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/game.h"
#include "gameplay/player.h"

namespace {

constexpr int kWarmUpMs = 1000;

enum class Phase { MenuWarmUp, Menu, MatchWarmUp, Match, AnisotropicWarmUp, Anisotropic };

struct Bench {
  int phaseMs = 5000;
  Phase phase = Phase::MenuWarmUp;
  int phaseStartMs = 0;
  long frames = 0;
  double updateSeconds = 0;
  long updates = 0;
  int lastThrowMs = 0;
  double menuFps = 0;
  double menuCpuMs = 0;
  double phaseCpuStart = 0;
};

Bench bench;

// CPU time of the whole process, the renderer's threads included: on a busy machine frames per
// second fall with the share of the cores the process gets, CPU time per frame does not.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

double CpuMsPerFrame() {
  return (ProcessCpuSeconds() - bench.phaseCpuStart) * 1000.0 / (bench.frames > 0 ? bench.frames : 1);
}

long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

void CountingDisplay() {
  Game::Instance().Display();
  ++bench.frames;
}

void StartPhase(Phase phase, int now) {
  bench.phase = phase;
  bench.phaseStartMs = now;
  bench.frames = 0;
  bench.updates = 0;
  bench.updateSeconds = 0;
  bench.phaseCpuStart = ProcessCpuSeconds();
}

void ThrowNow(Game& game, int now) {
  if (now - bench.lastThrowMs < 500) return;
  bench.lastThrowMs = now;
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN);
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_UP);
}

// Sets the anisotropy of every texture object to the implementation maximum. Texture names are
// small consecutive numbers, and the game makes a few dozen.
void SetMaximumAnisotropyEverywhere() {
  GLfloat maximum = 1;
  glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
  for (GLuint name = 1; name < 4096; ++name) {
    if (!glIsTexture(name)) continue;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, maximum);
  }
}

void BenchIdle() {
  Game& game = Game::Instance();
  const int now = glutGet(GLUT_ELAPSED_TIME);
  const int inPhase = now - bench.phaseStartMs;
  // Robots must not end the match being measured: no blast takes this much health in one frame.
  const bool keepAlive = game.state == GameState::Playing && game.player != nullptr;
  if (keepAlive) {
    game.player->health = 1000000;
    ThrowNow(game, now);
  }
  const auto before = std::chrono::steady_clock::now();
  game.Update();
  bench.updateSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
  if (keepAlive && game.player != nullptr) {
    game.player->health = 100;
    game.hud.targetHealth = 100;
  }
  ++bench.updates;

  switch (bench.phase) {
    case Phase::MenuWarmUp:
      if (inPhase >= kWarmUpMs) StartPhase(Phase::Menu, now);
      break;
    case Phase::Menu:
      if (inPhase < bench.phaseMs) break;
      bench.menuFps = bench.frames * 1000.0 / inPhase;
      bench.menuCpuMs = CpuMsPerFrame();
      game.menuSelection = 0;
      game.Keyboard('\r');  // Enter on the start entry
      StartPhase(Phase::MatchWarmUp, now);
      break;
    case Phase::MatchWarmUp:
      if (inPhase >= kWarmUpMs) StartPhase(Phase::Match, now);
      break;
    case Phase::Match:
      if (inPhase < bench.phaseMs) break;
      std::printf("frames per second, menu:  %.1f (%.1f ms of CPU per frame)\n", bench.menuFps, bench.menuCpuMs);
      std::printf("frames per second, match: %.1f (%.1f ms of CPU per frame; %ld frames in %.1f s)\n",
                  bench.frames * 1000.0 / inPhase, CpuMsPerFrame(), bench.frames, inPhase / 1000.0);
      std::printf("frame update in the match: %.3f ms per frame (%zu robots)\n",
                  bench.updateSeconds * 1000.0 / (bench.updates > 0 ? bench.updates : 1), game.robots.size());
      std::printf("peak resident memory: %.1f MB\n", PeakResidentKb() / 1024.0);
      std::fflush(stdout);
      if (game.state != GameState::Playing) std::exit(1);
      SetMaximumAnisotropyEverywhere();
      StartPhase(Phase::AnisotropicWarmUp, now);
      break;
    case Phase::AnisotropicWarmUp:
      if (inPhase >= kWarmUpMs) StartPhase(Phase::Anisotropic, now);
      break;
    case Phase::Anisotropic:
      if (inPhase < bench.phaseMs) break;
      std::printf("frames per second, match with the maximum anisotropy everywhere: %.1f (%.1f ms of CPU per frame)\n",
                  bench.frames * 1000.0 / inPhase, CpuMsPerFrame());
      std::fflush(stdout);
      std::exit(game.state == GameState::Playing ? 0 : 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  glutInit(&argc, argv);
  const char* levelFile = argc > 1 ? argv[1] : "sample.level";
  if (argc > 2) bench.phaseMs = std::atoi(argv[2]) * 1000;
  // "bots": Start plays versus against three hard bots, with limits the phases never reach.
  const bool withBots = argc > 3 && std::strcmp(argv[3], "bots") == 0;
  dInitODE2(0);
  Game& game = Game::Instance();
  if (!game.Init(levelFile)) {
    std::fprintf(stderr, "frame_rate_bench: the game did not start\n");
    return 1;
  }
  if (withBots) {
    game.settings.bots = kMaxBots;
    game.settings.botSkill = BotSkill::Hard;
    game.settings.versus.on = true;
    game.settings.versus.scoreLimit = kMaxScoreLimit;
    game.settings.versus.timeLimit = kMaxTimeLimit;
  }
  // The game's own callbacks, wrapped to count drawn frames and time the frame update.
  glutDisplayFunc(CountingDisplay);
  glutIdleFunc(BenchIdle);
  StartPhase(Phase::MenuWarmUp, glutGet(GLUT_ELAPSED_TIME));
  glutMainLoop();
  return 0;
}
