/*
 * Builds the menu's list of arenas from a chosen level and two folders. ListArenas has AddFolder
 * gather candidates by name alone, sorts them, then lets RegularFile drop whatever is no regular
 * file or was already met. Titles come last, so a dropped candidate is never opened for one.
 * Nothing is kept between calls: each one reads the folders and files afresh.
 */
#include "level/arena_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

const std::string kLevelSuffix = ".level";
constexpr size_t kMaxTitle = 40;       // what the arena compiler allows for a name
constexpr size_t kMaxTitleLine = 512;  // a longer first line is no compiled level's

// The strict size test refuses a bare ".level" and keeps the subtraction from wrapping on shorter
// names.
bool IsLevelName(const std::string& name) {
  return name.size() > kLevelSuffix.size() &&
         name.compare(name.size() - kLevelSuffix.size(), kLevelSuffix.size(), kLevelSuffix) == 0;
}

// "maps/pit.level" gives "pit"; a name without the suffix loses only its folders.
std::string WithoutSuffix(const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  return IsLevelName(base) ? base.substr(0, base.size() - kLevelSuffix.size()) : base;
}

// The file's identity, so that one file reached by two names is listed once.
struct FileId {
  dev_t device;
  ino_t inode;
  bool operator==(const FileId& other) const { return device == other.device && inode == other.inode; }
};

// stat follows symbolic links, so a link carries its target's identity and counts as the same
// file. `id` is written only on success.
bool RegularFile(const std::string& path, FileId* id) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *id = FileId{st.st_dev, st.st_ino};
  return true;
}

struct Found {
  std::string fileName;  // sorts the list
  int folder;            // 0 the data folder, 1 the player's
  ArenaEntry entry;
};

void AddFolder(const std::string& folder, int order, bool nameByPath, std::vector<Found>* found) {
  if (folder.empty()) return;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* item = readdir(dir)) {
    // Copied, since the next readdir may overwrite the entry.
    const std::string fileName = item->d_name;
    if (!IsLevelName(fileName)) continue;
    const std::string path = folder + "/" + fileName;
    const std::string name = nameByPath ? path : fileName;
    found->push_back(Found{fileName, order, ArenaEntry{name, path, ""}});
  }
  closedir(dir);
}

}  // namespace

std::string PlayerArenaFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/vexbolt/arenas";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return "";
  return std::string(home) + "/.local/share/vexbolt/arenas";
}

std::string ArenaTitle(const std::string& path, const std::string& fallback) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return fallback;
  // The line that holds the arena's name: leading blank lines skipped, as the loader does.
  std::string line;
  int c = std::fgetc(file);
  while (c != EOF && std::isspace(c)) c = std::fgetc(file);
  // A line cut at the limit is still used, as far as it was read.
  while (c != EOF && c != '\n' && line.size() < kMaxTitleLine) {
    line += static_cast<char>(c);
    c = std::fgetc(file);
  }
  std::fclose(file);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  // The first gap ends the arena's name: "pit.3ds  The Pit" gives "The Pit". A single word or an
  // empty line has no gap and gives the fallback.
  size_t at = line.find_first_of(" \t\r\v\f");
  if (at != std::string::npos) at = line.find_first_not_of(" \t\r\v\f", at);
  if (at == std::string::npos) return fallback;
  std::string title;
  // Only what the menu's font can draw, and no more than fits under the entries.
  for (size_t i = at; i < line.size() && title.size() < kMaxTitle; ++i) {
    // isprint is undefined for negative values, hence the unsigned char. Bytes are judged singly,
    // so a character of several unprintable bytes becomes several '?'.
    const unsigned char ch = static_cast<unsigned char>(line[i]);
    title += std::isprint(ch) ? static_cast<char>(ch) : '?';
  }
  return title;
}

std::string LevelTitle(const std::string& path, const std::string& levelName) {
  return ArenaTitle(path, WithoutSuffix(levelName));
}

std::vector<ArenaEntry> ListArenas(const std::string& firstName, const std::string& firstPath,
                                   const std::string& dataFolder, const std::string& playerFolder) {
  std::vector<Found> found;
  AddFolder(dataFolder, 0, false, &found);
  AddFolder(playerFolder, 1, true, &found);
  // readdir promises no order; the folder breaks ties between equal file names, so the order is
  // the same on every run.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.fileName != b.fileName ? a.fileName < b.fileName : a.folder < b.folder;
  });

  // Listed even when its file is missing, so the result is never empty; its title is then its bare
  // name.
  std::vector<ArenaEntry> arenas{ArenaEntry{firstName, firstPath, ""}};
  std::vector<FileId> seen;
  FileId id;
  if (RegularFile(firstPath, &id)) seen.push_back(id);
  for (const Found& f : found) {
    if (!RegularFile(f.entry.path, &id)) continue;
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
    seen.push_back(id);
    arenas.push_back(f.entry);
  }
  for (ArenaEntry& arena : arenas) arena.title = LevelTitle(arena.path, arena.levelName);
  return arenas;
}
