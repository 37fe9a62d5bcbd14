// Program entry: the player's settings and the level file from the command line, then the
// toolkit's main loop.
#include <GL/freeglut.h>
#include <ode/ode.h>

#include <iostream>

#include "app/game.h"
#include "app/settings.h"
#include "sound/sound_bank.h"

int main(int argc, char** argv) {
  Settings settings;
  int status = LoadSettings(argc, argv, settings);
  if (status >= 0) return status;
  glutInit(&argc, argv);
  const char* levelFile = "sample.level";
  if (!settings.levelFile.empty()) {
    levelFile = settings.levelFile.c_str();
  } else {
    std::cerr << "Usage - vexbolt sample.level" << std::endl;
  }
  dInitODE2(0);
  Game& game = Game::Instance();
  game.settings = settings;
  SoundBank::Instance().masterVolume = MasterVolume(settings);
  if (!game.Init(levelFile)) {
    std::cerr << "Error Initializing game." << std::endl;
    return 1;
  }
  if (settings.fullscreen) game.host.fullScreen();
  glutMainLoop();
  glutSetCursor(GLUT_CURSOR_INHERIT);  // the loop returned: give the pointer back
  return 0;
}
