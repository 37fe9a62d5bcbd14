// The floor for start-up and memory: one 800x600 double-buffered window with a depth buffer that
// clears and swaps, nothing else. tools/bench.sh times its first shown frame with the same probe
// as the game's and reads the peak resident memory it prints after 300 frames.
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kFrames = 300;
int frames = 0;

long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

void Display() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glutSwapBuffers();
  if (++frames < kFrames) return;
  std::printf("peak resident memory: %.1f MB\n", PeakResidentKb() / 1024.0);
  std::fflush(stdout);
  std::exit(0);
}

void Idle() { glutPostRedisplay(); }

}  // namespace

int main(int argc, char** argv) {
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
  glutInitWindowSize(800, 600);
  glutCreateWindow("Vexbolt floor");
  glutDisplayFunc(Display);
  glutIdleFunc(Idle);
  glutMainLoop();
  return 0;
}
