#pragma once
// The toolkit calls the game makes outside drawing. The game uses GLUT's; tests put their own
// in place to drive time exactly and to run the game logic without a window, and a mode its own
// bound to its state (playback's clock is the recording's).
#include <functional>

struct Host {
  std::function<int()> elapsedMs;                 // milliseconds since start (glutGet GLUT_ELAPSED_TIME)
  std::function<void()> postRedisplay;            // glutPostRedisplay
  std::function<void(int x, int y)> warpPointer;  // glutWarpPointer
  std::function<void()> fullScreen;               // glutFullScreen
  std::function<void(int w, int h)> reshapeWindow;  // glutReshapeWindow
  std::function<void(int status)> exitProcess;    // exit
};

// The GLUT implementations.
Host GlutHost();
