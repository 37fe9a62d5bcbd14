// Preloaded into the unchanged game by tools/bench.sh: at the first buffer swap (the first frame
// shown) writes the wall-clock time and the process's CPU time so far, both in milliseconds, to
// the file named by VEXBOLT_FIRST_FRAME_FILE, so start-up is timed without output of the game's.
#include <GL/glx.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  using Swap = void (*)(Display*, GLXDrawable);
  static Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
  static bool written = false;
  real(display, drawable);
  if (written) return;
  written = true;
  const char* path = std::getenv("VEXBOLT_FIRST_FRAME_FILE");
  if (path == nullptr) return;
  timespec now{}, cpu{};
  clock_gettime(CLOCK_REALTIME, &now);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  if (FILE* file = std::fopen(path, "w")) {
    std::fprintf(file, "%lld %lld\n", static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000,
                 static_cast<long long>(cpu.tv_sec) * 1000 + cpu.tv_nsec / 1000000);
    std::fclose(file);
  }
}
