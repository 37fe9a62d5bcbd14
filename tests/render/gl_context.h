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
