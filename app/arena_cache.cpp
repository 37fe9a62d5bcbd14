#include "app/arena_cache.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <system_error>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/settings.h"
#include "app/simulation_files.h"
#include "level/arena_list.h"

namespace {

// A file being written, never loaded, is named with this after its own name, then the writing
// process's id, its start and its count of downloads: guests on one machine share the cache, and
// may fetch one arena at once.
constexpr const char* kTempSuffix = ".part-";
constexpr size_t kArenaFolderDigits = 16;  // an arena's folder in the cache: its checksum in hex

// The start of process `pid` in clock ticks since the boot, field 22 of its /proc stat line; 0 when
// it cannot be read. With its id it names one process for good: the kernel gives an id again, never
// with the same start.
uint64_t ProcessStart(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return 0;
  char line[2048];
  const size_t size = std::fread(line, 1, sizeof(line) - 1, file);
  std::fclose(file);
  line[size] = '\0';
  // The command's name before the fields may hold spaces and parentheses: they are counted from
  // the last ')', which ends it; the state after it is field 3.
  const char* fields = std::strrchr(line, ')');
  if (fields == nullptr) return 0;
  std::istringstream rest(fields + 1);
  std::string field;
  for (int number = 3; number <= 22; ++number) {
    if (!(rest >> field)) return 0;
  }
  return std::strtoull(field.c_str(), nullptr, 10);
}

bool AllDigits(const std::string& text, size_t most) {
  if (text.empty() || text.size() > most) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}


// The writer of a temporary file, read from its name: true for a name a download gives, the
// arena's or a level file's name, then the suffix with the id, the start and the count, or the id
// and the count alone, as earlier builds named them (`start` 0: unknown). Any other name is none
// of the cache's business.
bool TempWriter(const std::string& name, pid_t* pid, uint64_t* start) {
  const size_t at = name.rfind(kTempSuffix);
  if (at == std::string::npos) return false;
  const std::string base = name.substr(0, at);
  if (base != kArenaFile && SafeLevelFile(base) != base) return false;
  std::vector<std::string> numbers;
  std::istringstream rest(name.substr(at + std::strlen(kTempSuffix)));
  for (std::string number; std::getline(rest, number, '-');) numbers.push_back(number);
  if (numbers.size() != 2 && numbers.size() != 3) return false;
  for (const std::string& number : numbers) {
    if (!AllDigits(number, 19)) return false;
  }
  const unsigned long long id = std::strtoull(numbers[0].c_str(), nullptr, 10);
  if (id == 0 || id > unsigned(std::numeric_limits<pid_t>::max())) return false;
  *pid = pid_t(id);
  *start = numbers.size() == 3 ? std::strtoull(numbers[1].c_str(), nullptr, 10) : 0;
  return true;
}

// True when the process that wrote under this id and start has ended: no process has the id, or
// the one that has it started at another time (the id was given again). A writer whose start is
// unknown is taken for alive while its id is.
bool WriterGone(pid_t pid, uint64_t start) {
  if (kill(pid, 0) != 0 && errno == ESRCH) return true;
  const uint64_t now = start == 0 ? 0 : ProcessStart(pid);
  return now != 0 && now != start;
}

// The names in `folder`, in order; none when it cannot be read.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code failed;
  for (std::filesystem::directory_iterator entry(folder, failed), end; !failed && entry != end;
       entry.increment(failed)) {
    names.push_back(entry->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool ArenaFolderName(const std::string& name) {
  if (name.size() != kArenaFolderDigits) return false;
  for (char c : name) {
    if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'a' || c > 'f')) return false;
  }
  return true;
}

bool HasChecksum(const std::string& levelPath, uint64_t checksum) {
  uint64_t found = 0;
  std::string ignored;
  return SimulationChecksum(levelPath.c_str(), &found, &ignored) && found == checksum;
}

}  // namespace

std::string SafeLevelFile(const std::string& levelName) {
  const size_t slash = levelName.rfind('/');
  std::string name = slash == std::string::npos ? levelName : levelName.substr(slash + 1);
  bool safe = !name.empty() && name[0] != '.';
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') safe = false;
  }
  if (!safe) name = "arena";
  return EndsWith(name, ".level") ? name : name + ".level";
}

std::string ArenaCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/vexbolt/arenas";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/vexbolt/arenas";
  return "";
}

std::string CachedArenaFolder(const std::string& cacheFolder, uint64_t checksum) {
  char digits[17];
  std::snprintf(digits, sizeof(digits), "%016" PRIx64, checksum);
  return cacheFolder + "/" + digits;
}

std::string FindArena(const std::vector<std::string>& candidates, const std::string& cacheFolder, uint64_t checksum) {
  for (const std::string& candidate : candidates) {
    if (HasChecksum(candidate, checksum)) return candidate;
  }
  if (cacheFolder.empty()) return "";
  SweepArenaCache(cacheFolder);
  const std::string folder = CachedArenaFolder(cacheFolder, checksum);
  for (const std::string& name : NamesIn(folder)) {
    if (EndsWith(name, ".level") && HasChecksum(folder + "/" + name, checksum)) return folder + "/" + name;
  }
  return "";
}

std::string DownloadTempSuffix(pid_t pid, uint32_t count) {
  return kTempSuffix + std::to_string(pid) + "-" + std::to_string(ProcessStart(pid)) + "-" + std::to_string(count);
}

void SweepArenaCache(const std::string& cacheFolder) {
  struct stat about;
  std::vector<std::string> stale;
  for (const std::string& folderName : NamesIn(cacheFolder)) {
    const std::string folder = cacheFolder + "/" + folderName;
    // lstat, not stat: a link is never followed out of the cache.
    if (!ArenaFolderName(folderName) || lstat(folder.c_str(), &about) != 0 || !S_ISDIR(about.st_mode)) continue;
    for (const std::string& name : NamesIn(folder)) {
      const std::string path = folder + "/" + name;
      pid_t pid = 0;
      uint64_t start = 0;
      if (TempWriter(name, &pid, &start) && lstat(path.c_str(), &about) == 0 && S_ISREG(about.st_mode) &&
          about.st_uid == geteuid() && WriterGone(pid, start)) {
        stale.push_back(path);
      }
    }
  }
  for (const std::string& path : stale) unlink(path.c_str());
}

std::vector<std::string> ArenaCandidates(const std::string& first, const Settings& settings) {
  std::vector<std::string> paths;
  for (const ArenaEntry& entry : ListArenas(first, LevelPath(settings, first), ".", PlayerArenaFolder())) {
    if (!entry.path.empty()) paths.push_back(entry.path);
  }
  return paths;
}
