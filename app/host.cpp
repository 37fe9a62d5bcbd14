/*
 * Fills a Host with GLUT's calls and std::exit, or with the same calls on a counted clock that
 * moves only when idleFrame is called.
 */
#include "app/host.h"

#include <GL/freeglut.h>

#include <cassert>
#include <cstdlib>
#include <memory>

namespace {
int GlutElapsedMs() { return glutGet(GLUT_ELAPSED_TIME); }
void GlutPostRedisplay() { glutPostRedisplay(); }
void GlutWarpPointer(int x, int y) { glutWarpPointer(x, y); }
void GlutFullScreen() { glutFullScreen(); }
void GlutReshapeWindow(int w, int h) { glutReshapeWindow(w, h); }
void ExitProcess(int status) { std::exit(status); }
}  // namespace

Host GlutHost() {
  return Host{GlutElapsedMs, GlutPostRedisplay, GlutWarpPointer, GlutFullScreen, GlutReshapeWindow, ExitProcess, {}};
}

Host FixedFrameHost(int32_t stepMs) {
  assert(stepMs >= 1 && stepMs <= kMaxFixedFrameMs);
  Host host = GlutHost();
  // Shared by the two calls, and by every copy of the host a mode keeps.
  auto nowMs = std::make_shared<int32_t>(0);
  // With stepMs 16 this reads 0 until the first idleFrame call, then 16, then 32.
  host.elapsedMs = [nowMs] { return *nowMs; };
  host.idleFrame = [nowMs, stepMs] { *nowMs += stepMs; };
  return host;
}
