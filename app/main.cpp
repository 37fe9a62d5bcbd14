// Program entry: the level file from the first argument, then the toolkit's main loop.
#include <GL/freeglut.h>
#include <ode/ode.h>

#include <iostream>

#include "app/game.h"
#include "app/replay.h"

int main(int argc, char** argv) {
  ReplayOptions replay;
  if (!TakeReplayOptions(&argc, argv, &replay)) return 2;
  // A recording to play is checked whole, with its level and arena, before any window opens.
  if (replay.mode == ReplayMode::Play || replay.mode == ReplayMode::Timedemo) {
    if (!PrepareReplay(replay, nullptr)) return 2;
  } else if (replay.mode == ReplayMode::Record) {
    if (!PrepareReplay(replay, argc > 1 ? argv[1] : "sample.level")) return 2;
  }

  glutInit(&argc, argv);
  const char* levelFile = "sample.level";
  if (replay.mode == ReplayMode::Play || replay.mode == ReplayMode::Timedemo) {
    levelFile = RecordedLevelFile();
  } else if (argc > 1) {
    levelFile = argv[1];
  } else {
    std::cerr << "Usage - vexbolt sample.level" << std::endl;
  }
  dInitODE2(0);
  Game& game = Game::Instance();
  if (!game.Init(levelFile)) {
    std::cerr << "Error Initializing game." << std::endl;
    return 1;
  }
  if (replay.mode != ReplayMode::None) StartReplay(game);
  glutMainLoop();
  glutSetCursor(GLUT_CURSOR_INHERIT);  // the loop returned: give the pointer back
  return 0;
}
