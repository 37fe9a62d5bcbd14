// Program entry: the level file from the first argument, then the toolkit's main loop.
#include <GL/freeglut.h>
#include <ode/ode.h>

#include <iostream>

#include "app/game.h"

int main(int argc, char** argv) {
  glutInit(&argc, argv);
  const char* levelFile = "sample.level";
  if (argc > 1) {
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
  glutMainLoop();
  glutSetCursor(GLUT_CURSOR_INHERIT);  // the loop returned: give the pointer back
  return 0;
}
