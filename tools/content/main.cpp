// Lays out the game's run folder: level file, arena, entity models, textures and sounds; or
// draws the desktop icon.
// Everything is synthesized here, with fixed seeds, so every run writes the same bytes.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tools/content/content.h"

namespace {

bool MakeDir(const std::string& path) {
  if (mkdir(path.c_str(), 0755) == 0) return true;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--icons") {
    if (!MakeDir(argv[2])) {
      std::fprintf(stderr, "content: cannot create folder %s\n", argv[2]);
      return 1;
    }
    return GenerateIcons(argv[2]) ? 0 : 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: vexbolt-content RUN_FOLDER\n       vexbolt-content --icons ICON_FOLDER\n");
    return 2;
  }
  std::string dir = argv[1];
  for (const char* sub : {"", "/resources", "/textures", "/sounds"}) {
    if (!MakeDir(dir + sub)) {
      std::fprintf(stderr, "content: cannot create folder %s%s\n", dir.c_str(), sub);
      return 1;
    }
  }
  bool ok = GenerateTextures(dir);
  ok = GenerateSounds(dir) && ok;
  ok = GenerateModels(dir) && ok;
  ok = GenerateArena(dir) && ok;
  if (!ok) return 1;
  std::printf("content: run folder ready in %s\n", dir.c_str());
  return 0;
}
