// Runs playing frames of a match without drawing, on a fixed 1/60 s clock through the host
// seam, and prints the time per frame. With DISPLAY set it loads the sample arena and the
// entity models from the run folder (both need a GL context); without it the match has only
// a flat floor and a ring of waypoints.
#include <GL/freeglut.h>
#include <ode/ode.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/game.h"
#include "gameplay/player.h"
#include "gameplay/robot.h"
#include "model/model.h"

namespace {

constexpr int kFrames = 1200;  // 20 s of play

int frameIndex = 0;
int BenchElapsedMs() { return 1000 + frameIndex * 1000 / 60; }
void Nothing() {}
void NothingXY(int, int) {}
void NoExit(int) {}

struct Figures {
  double meanMs = 0;
  double worstMs = 0;
  size_t robotsAtStart = 0;
  size_t robots = 0;  // at the end: killed robots are replaced, dead ones stay in the list
  size_t bombs = 0;
};

size_t BombCount(const Game& game) {
  size_t count = 0;
  for (const BombList& list : game.player->bombs) count += list.size();
  for (const Robot* robot : game.robots) {
    for (const BombList& list : robot->bombs) count += list.size();
  }
  return count;
}

// One match with at least `robotCount` robots (0: the level's own number).
Figures RunMatch(size_t robotCount) {
  Game& game = Game::Instance();
  game.state = GameState::Playing;
  game.StartMatch();
  while (game.robots.size() < robotCount && !game.level.GetWayPoints().empty()) game.SpawnRobot();
  if (game.level.triMeshGeom == nullptr) dCreatePlane(game.space, 0, 1, 0, 0);

  Figures figures;
  figures.robotsAtStart = game.robots.size();
  frameIndex = 0;
  double total = 0;
  size_t bombs = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    ++frameIndex;
    // The player stays alive and keeps throwing, so every frame is a playing frame with bombs.
    game.player->health = 100;
    if (frame % 130 == 0) {
      game.player->SelectWeapon(frame / 130 % 2);
      game.player->ThrowBomb(game.camera.yaw + 0.5f * float(frame / 130), -0.3f);
    }
    const auto start = std::chrono::steady_clock::now();
    game.Update();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    total += ms;
    figures.worstMs = std::max(figures.worstMs, ms);
    bombs = std::max(bombs, BombCount(game));
  }
  figures.meanMs = total / kFrames;
  figures.robots = game.robots.size();
  figures.bombs = bombs;
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  dInitODE2(0);
  const bool haveDisplay = std::getenv("DISPLAY") != nullptr;
  // The run folder's images would be uploaded to GL, so without a context it is not used.
  if (haveDisplay && chdir(VEXBOLT_RUN_DIR) != 0) std::fprintf(stderr, "no run folder %s\n", VEXBOLT_RUN_DIR);

  Game& game = Game::Instance();
  game.host = Host{BenchElapsedMs, Nothing, NothingXY, Nothing, NothingXY, NoExit, {}};
  if (haveDisplay) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
    glutInitWindowSize(64, 64);
    glutCreateWindow("gameplay_bench");
    glutHideWindow();
    ModelLibrary::Instance().LoadAll();
  }
  game.CreateWorld();
  if (haveDisplay) game.level.Load("sample.level");
  // Without the arena, robots still get somewhere to be: a ring of waypoints on the floor.
  const bool noWayPoints = game.level.wayPoints.empty();
  for (int i = 0; noWayPoints && i < 18; ++i) {
    WayPoint* point = new WayPoint();
    point->x = 150.0f * std::cos(float(i) * 0.349f);
    point->z = 150.0f * std::sin(float(i) * 0.349f);
    game.level.wayPoints.push_back(point);
  }
  game.maxPickups = uint32_t(game.level.GetWayPoints().size() / 3);
  std::printf("arena: %s, %zu waypoints, %zu crates per match\n", haveDisplay ? "sample.level" : "none (no DISPLAY): a floor and a ring of waypoints",
              game.level.GetWayPoints().size(), game.level.crateX.size());

  const size_t counts[] = {0, 8, 32, 128};
  for (size_t count : counts) {
    const Figures f = RunMatch(count);
    std::printf("robots %4zu (%4zu at the end): %8.3f ms per frame (worst %8.3f ms) over %d frames, up to %zu bombs\n",
                f.robotsAtStart, f.robots, f.meanMs, f.worstMs, kFrames, f.bombs);
  }
  return 0;
}
