// vexbolt-level: loads a level the way the game does and tells an arena maker what a match
// would get from it and what would spoil one.
#include <GL/freeglut.h>
#include <ode/ode.h>

#include <cstdio>
#include <cstdlib>

#include "level/level.h"
#include "model/loader3ds.h"
#include "tools/level/level_checks.h"
#include "tools/level/level_map.h"

namespace {

// The game's loader needs a GL context for textures, the display list and the lights.
bool OpenHiddenWindow(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
  glutInitWindowSize(64, 64);
  glutCreateWindow("vexbolt-level");
  glutHideWindow();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "Usage - vexbolt-level LEVELFILE [MAP.png]\n");
    return 2;
  }
  dInitODE2(0);
  Level level;
  if (!level.ReadLevelFile(argv[1])) return 1;
  // The game says nothing about an unreadable arena; an arena maker wants to know.
  {
    Loader3ds probe;
    if (!probe.Load(level.modelFileName)) {
      std::fprintf(stderr, "Cannot read the arena \"%s\" named by %s\n", level.modelFileName, argv[1]);
      return 1;
    }
  }
  const bool withGl = OpenHiddenWindow(argc, argv);
  if (!(withGl ? level.Load(argv[1]) : level.LoadWithoutGl(argv[1]))) return 1;

  std::printf("Level file: %s\nArena: %s%s\n", argv[1], level.modelFileName,
              withGl ? "" : " (read without GL: textures not checked)");
  LevelCheck check;
  check.out = stdout;
  CheckLevel(level, check);
  const size_t warnings = check.warnings.size();
  std::printf("%zu warning%s\n", warnings, warnings == 1 ? "" : "s");

  int status = 0;
  if (argc == 3) {
    if (WriteLevelMap(level, check.markers, argv[2])) {
      std::printf("Map: %s\n", argv[2]);
    } else {
      status = 1;
    }
  }
  return status;
}
