// Preloaded into the unchanged game by tools/bench.sh: at the first buffer swap (the first frame
// shown) writes the wall-clock time, the process's CPU time so far and the time since the kernel
// started the process (so loading the program and its libraries counts), all in milliseconds, to
// the file named by VEXBOLT_FIRST_FRAME_FILE, so start-up is timed without output of the game's.
#include <GL/glx.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <unistd.h>

namespace {

// Milliseconds since the kernel started this process: its start time in clock ticks since boot
// (field 22 of /proc/self/stat) against the boot-time clock.
long long MsSinceProcessStart() {
  FILE* stat = std::fopen("/proc/self/stat", "r");
  if (stat == nullptr) return -1;
  char text[1024] = {};
  size_t got = std::fread(text, 1, sizeof text - 1, stat);
  std::fclose(stat);
  text[got] = '\0';
  // Fields after the command name, which may hold spaces, start after its closing parenthesis.
  const char* field = std::strrchr(text, ')');
  if (field == nullptr) return -1;
  unsigned long long startTicks = 0;
  if (std::sscanf(field + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                  &startTicks) != 1) {
    return -1;
  }
  timespec boot{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  long long nowMs = static_cast<long long>(boot.tv_sec) * 1000 + boot.tv_nsec / 1000000;
  return nowMs - static_cast<long long>(startTicks * 1000 / sysconf(_SC_CLK_TCK));
}

}  // namespace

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
    std::fprintf(file, "%lld %lld %lld\n", static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000,
                 static_cast<long long>(cpu.tv_sec) * 1000 + cpu.tv_nsec / 1000000,
                 MsSinceProcessStart());
    std::fclose(file);
  }
}
