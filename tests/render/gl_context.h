#pragma once
// A GL context for tests: one GLUT window per test process, drawn into its back buffer.
#include <GL/freeglut.h>

#include <cstdlib>

constexpr int kTestWindowWidth = 800;
constexpr int kTestWindowHeight = 600;

// False when there is no X display; the caller then skips.
inline bool EnsureGlContext() {
  static int window = 0;
  if (window != 0) return true;
  if (std::getenv("DISPLAY") == nullptr) return false;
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

#define REQUIRE_GL()                                                   \
  do {                                                                 \
    if (!EnsureGlContext()) GTEST_SKIP() << "no X display (DISPLAY unset)"; \
  } while (0)
