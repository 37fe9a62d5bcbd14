#pragma once
// The toolkit calls the game makes outside drawing. The game uses GLUT's; tests put their own
// in place to drive time exactly and to run the game logic without a window.

struct Host {
  int (*elapsedMs)();                    // milliseconds since start (glutGet GLUT_ELAPSED_TIME)
  void (*postRedisplay)();               // glutPostRedisplay
  void (*warpPointer)(int x, int y);     // glutWarpPointer
  void (*fullScreen)();                  // glutFullScreen
  void (*reshapeWindow)(int w, int h);   // glutReshapeWindow
  void (*exitProcess)(int status);       // exit
};

// The GLUT implementations.
Host GlutHost();
