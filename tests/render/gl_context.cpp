#include "tests/render/gl_context.h"

#include <GL/freeglut.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>

bool EnsureGlContext() {
  static int window = 0;
  if (window != 0) return true;
  if (std::getenv("DISPLAY") == nullptr) return false;
  // An X server started without -noreset (xvfb-run's) resets whenever its last client leaves and
  // refuses whoever connects in that moment, which under ctest -j is often another test's end;
  // GLUT would then end the process. Connect with retries first, and keep that connection for
  // the process's life, so no reset can come between it and GLUT's own.
  static Display* holder = nullptr;
  for (int attempt = 0; holder == nullptr && attempt < 100; ++attempt) {
    holder = XOpenDisplay(nullptr);
    if (holder == nullptr) usleep(50 * 1000);
  }
  int argc = 1;
  char name[] = "render_tests";
  char* argv[] = {name, nullptr};
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
  glutInitWindowSize(kTestWindowWidth, kTestWindowHeight);
  window = glutCreateWindow("render tests");
  glutHideWindow();
  return true;
}

void UseOriginView() {
  glViewport(0, 0, 100, 100);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-50, 50, -50, 50, -50, 50);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}
