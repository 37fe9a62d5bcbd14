#pragma once
// The toolkit calls the game makes outside drawing. The game uses GLUT's; tests put their own
// in place to drive time exactly and to run the game logic without a window, and a mode its own
// bound to its state (playback's clock is the recording's).
#include <cstdint>
#include <functional>

struct Host {
  std::function<int()> elapsedMs;                 // milliseconds since start (glutGet GLUT_ELAPSED_TIME)
  std::function<void()> postRedisplay;            // glutPostRedisplay
  std::function<void(int x, int y)> warpPointer;  // glutWarpPointer
  std::function<void()> fullScreen;               // glutFullScreen
  std::function<void(int w, int h)> reshapeWindow;  // glutReshapeWindow
  std::function<void(int status)> exitProcess;    // exit
  std::function<void()> idleFrame;                // each idle frame, before the mode's; may be empty
};

constexpr int32_t kMaxFixedFrameMs = 100;  // the longest step --fixed-frame-ms takes

// The GLUT implementations.
Host GlutHost();
// GLUT's, but on a clock of its own: it reads 0 at the start and moves on by exactly `stepMs`
// (1..kMaxFixedFrameMs) at each idle frame, however long the frame took, so that a match plays
// alike under any load.
Host FixedFrameHost(int32_t stepMs);
