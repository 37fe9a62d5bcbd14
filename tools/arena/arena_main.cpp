// vexbolt-arena SOURCE.arena [OUTDIR]: compiles a text arena into its 3DS file and level file.
// Every fault is one line "SOURCE:LINE:COLUMN: message" and exit status 2, with nothing written.
#include <ode/ode.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "level/arena_list.h"
#include "level/level.h"
#include "tools/arena/arena_build.h"
#include "tools/arena/arena_source.h"
#include "tools/content/arena_parts.h"
#include "tools/level/level_checks.h"

namespace {

constexpr int kFaultStatus = 2;
constexpr size_t kMaxSourceBytes = 1 << 20;
constexpr size_t kMaxArenaName = 255;  // the level file's first token

// Takes the list by value, so sorting leaves the caller's errors as they were. The sort is needed
// because faults are gathered pass by pass, not in file order; being stable, it keeps faults at
// the same line and column in the order they were found.
void Report(const std::string& file, std::vector<ArenaError> errors) {
  std::stable_sort(errors.begin(), errors.end(), [](const ArenaError& a, const ArenaError& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  for (const ArenaError& e : errors) std::fprintf(stderr, "%s:%d:%d: %s\n", file.c_str(), e.line, e.column, e.message.c_str());
}

// The arena's file stem: the source's name without folder and ".arena", made of safe characters.
bool Stem(const std::string& path, std::string& stem) {
  const size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string suffix = ".arena";
  // The `<=` also refuses a file called just ".arena", whose stem would be empty.
  // "maps/pit_2.arena" gives the base "pit_2.arena" and the stem "pit_2".
  if (base.size() <= suffix.size() || base.compare(base.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  stem = base.substr(0, base.size() - suffix.size());
  for (char ch : stem) {
    // Dots, spaces and slashes all fail here, so "a.b.arena" is refused and the stem can go
    // unchanged into the output paths and the level file.
    const bool safe = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_';
    if (!safe) return false;
  }
  return stem.size() <= 40;
}

// The size is checked after the whole file has been read, so on a false return `text` may already
// hold the contents.
bool ReadSource(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return text.size() <= kMaxSourceBytes;
}

// Makes each leading part of the path in turn: "a/b" makes "a", then "a/b". Starting at 1 keeps
// the root slash of an absolute path from yielding an empty part.
bool MakeFolders(const std::string& path) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    struct stat st;
    // mkdir fails on a folder that already exists, which is fine; the stat tells that case from a
    // plain file in the way or a real failure.
    if (mkdir(part.c_str(), 0755) != 0 && !(stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) return false;
  }
  return true;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the expression so that the file is closed even after a short write. Its
  // result counts too, because buffered bytes may reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

// The level checks, run on the arena as the game would read it, each warning pointed at the
// plan cell behind it.
bool CheckArena(const std::vector<uint8_t>& bytes, const ArenaSource& source, const MarkerCells& cells,
                std::vector<ArenaError>& errors) {
  char scratch[] = "/tmp/vexbolt-arena.XXXXXX";
  const int fd = mkstemp(scratch);
  if (fd < 0) {
    errors.push_back({source.planLine, 1, "cannot make a scratch file to check the arena"});
    return false;
  }
  // mkstemp is used only to reserve a unique name; WriteBytes opens the file again by that name.
  close(fd);
  Level level;
  const bool written = WriteBytes(scratch, bytes);
  const bool read = written && level.model.scene.Load(scratch);
  // Removed before the result is looked at, so that neither outcome leaves the scratch file
  // behind.
  std::remove(scratch);
  if (!read) {
    errors.push_back({source.planLine, 1, "the compiled arena cannot be read back"});
    return false;
  }
  level.BuildCollision();
  level.PlaceObjects();
  LevelCheck check;
  CheckLevel(level, check);
  for (const LevelWarning& w : check.warnings) {
    // A warning's index counts within its own kind, matching the order of the lists in
    // MarkerCells. A warning with no cell to show, or an index past its list, is reported at the
    // `plan:` line, column 1.
    const PlanCell* cell = nullptr;
    if (w.subject == CheckSubject::Crate && w.index < cells.crates.size()) cell = cells.crates[w.index];
    if (w.subject == CheckSubject::WayPoint && w.index < cells.wayPoints.size()) cell = cells.wayPoints[w.index];
    if (w.subject == CheckSubject::Start) cell = cells.start;
    if (w.subject == CheckSubject::OtherStart && w.index < cells.otherStarts.size()) cell = cells.otherStarts[w.index];
    const bool marker = cell != nullptr;
    errors.push_back({marker ? cell->line : source.planLine, marker ? cell->column : 1,
                      (marker ? "marker inside a wall: " : "") + w.text});
  }
  return check.warnings.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "Usage - vexbolt-arena SOURCE.arena [OUTDIR]\n");
    return kFaultStatus;
  }
  const std::string sourcePath = argv[1];
  std::string stem, text;
  if (!Stem(sourcePath, stem)) {
    Report(sourcePath, {{1, 1, "the source must be named NAME.arena, NAME of letters, digits, '-' and '_'"}});
    return kFaultStatus;
  }
  if (!ReadSource(sourcePath, text)) {
    Report(sourcePath, {{1, 1, "cannot read the source (or it is larger than 1 MB)"}});
    return kFaultStatus;
  }
  ArenaSource source;
  std::vector<ArenaError> errors;
  // Placement is checked only after a faultless parse, since a failed one may have stopped before
  // any cells were read.
  if (!ParseArena(text, source, errors) || !CheckPlacement(source, errors)) {
    Report(sourcePath, errors);
    return kFaultStatus;
  }
  MarkerCells cells;
  const std::vector<uint8_t> bytes = Build3ds(BuildArena(source, cells));
  // ODE has to be running while the level's collision is built and checked. The Level is local to
  // CheckArena, so it is destroyed before dCloseODE.
  dInitODE2(0);
  const bool clean = CheckArena(bytes, source, cells, errors);
  dCloseODE();
  if (!clean) {
    Report(sourcePath, errors);
    return kFaultStatus;
  }

  // The game reads a level's arena from its working folder, the data folder: an arena compiled
  // there is named relative to it, a player's own arena by its full path.
  const std::string outDir = argc == 3 ? argv[2] : PlayerArenaFolder();
  // From here on a failure concerns the output folder and not the source, so it exits with 1 and
  // names no line or column.
  if (outDir.empty()) {
    std::fprintf(stderr, "vexbolt-arena: no OUTDIR given and neither XDG_DATA_HOME nor HOME is set\n");
    return 1;
  }
  const std::string arenaFile = "resources/" + stem + ".3ds";
  const std::string named = argc == 3 ? arenaFile : outDir + "/" + arenaFile;
  // With an OUTDIR the name is at most 10 + 40 + 4 = 54 characters, so only the player's own
  // folder can make it too long.
  if (named.size() > kMaxArenaName) {
    std::fprintf(stderr, "vexbolt-arena: %s is longer than a level file can name\n", named.c_str());
    return 1;
  }
  // Making "resources" makes outDir on the way. The level file comes last, so it is not written
  // when the arena it names could not be.
  if (!MakeFolders(outDir + "/resources") || !WriteBytes(outDir + "/" + arenaFile, bytes) ||
      !WriteLevelFile(outDir + "/" + stem + ".level", named, source.name)) {
    std::fprintf(stderr, "vexbolt-arena: cannot write into %s\n", outDir.c_str());
    return 1;
  }
  std::printf("%s/%s.level: \"%s\", %zu crates, %zu waypoints\n", outDir.c_str(), stem.c_str(), source.name.c_str(),
              cells.crates.size(), cells.wayPoints.size());
  return 0;
}
