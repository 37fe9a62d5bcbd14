#pragma once
// A GL context for tests: one GLUT window per test process, drawn into its back buffer.
#include <GL/freeglut.h>

constexpr int kTestWindowWidth = 800;
constexpr int kTestWindowHeight = 600;

// False when there is no X display; the caller then skips. The first call opens the window.
bool EnsureGlContext();

#define REQUIRE_GL()                                                   \
  do {                                                                 \
    if (!EnsureGlContext()) GTEST_SKIP() << "no X display (DISPLAY unset)"; \
  } while (0)

// A 100 x 100 pixel view of the cube within 50 units of the origin, looked at along -z with no
// other transform: a drawn point at (x, y) lands on pixel (x + 50, y + 50).
void UseOriginView();
