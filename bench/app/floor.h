#pragma once
// What the floor programs share: the game's window, and the peak resident memory printed after
// 300 frames, the figure tools/bench.sh reads.
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

constexpr int kFloorFrames = 300;

inline long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// After each shown frame: at the last one, prints the peak and ends the program.
inline void FloorFrameShown() {
  static int frames = 0;
  if (++frames < kFloorFrames) return;
  std::printf("peak resident memory: %.1f MB\n", PeakResidentKb() / 1024.0);
  std::fflush(stdout);
  std::exit(0);
}

inline void (*floorDraw)() = nullptr;  // what the floor draws each frame; none for the bare window

inline void FloorDisplay() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (floorDraw != nullptr) floorDraw();
  glutSwapBuffers();
  FloorFrameShown();
}

inline void FloorIdle() { glutPostRedisplay(); }

// An 800x600 double-buffered window with a depth buffer, as the game's, set up by `init` and
// cleared, drawn by `draw` and swapped continuously; then the toolkit's loop. Either may be null.
inline void RunFloorWindow(int argc, char** argv, const char* title, void (*init)(), void (*draw)()) {
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
  glutInitWindowSize(800, 600);
  glutCreateWindow(title);
  if (init != nullptr) init();
  floorDraw = draw;
  glutDisplayFunc(FloorDisplay);
  glutIdleFunc(FloorIdle);
  glutMainLoop();
}
