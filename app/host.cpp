/*
 * Forwards each Host call to GLUT, or to std::exit, through plain wrappers; GlutHost names them in
 * the order Host declares its fields, since the aggregate is filled by position.
 */
#include "app/host.h"

#include <GL/freeglut.h>

#include <cstdlib>

namespace {
int GlutElapsedMs() { return glutGet(GLUT_ELAPSED_TIME); }
void GlutPostRedisplay() { glutPostRedisplay(); }
void GlutWarpPointer(int x, int y) { glutWarpPointer(x, y); }
void GlutFullScreen() { glutFullScreen(); }
void GlutReshapeWindow(int w, int h) { glutReshapeWindow(w, h); }
void ExitProcess(int status) { std::exit(status); }
}  // namespace

Host GlutHost() {
  return Host{GlutElapsedMs, GlutPostRedisplay, GlutWarpPointer, GlutFullScreen, GlutReshapeWindow, ExitProcess};
}
