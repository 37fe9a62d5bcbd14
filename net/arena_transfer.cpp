#include "net/arena_transfer.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <sstream>
#include <system_error>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/simulation_files.h"
#include "level/level.h"
#include "model/model.h"

namespace {

constexpr const char* kArenaFile = "arena.3ds";   // the downloaded arena's name in its cache folder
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

// The host's level name as a file name of the cache: its last component, of letters, digits,
// '.', '_' and '-' only, not hidden, ending in ".level" (so never the arena's own name).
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

uint32_t downloadsBegun = 0;  // this process's, for the temporary files' names

// The whole file into `bytes` when it holds at most `cap` bytes; false otherwise.
bool ReadCapped(const std::string& path, size_t cap, std::vector<uint8_t>* bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes->clear();
  uint8_t chunk[65536];
  size_t n = 0;
  bool fits = true;
  while (fits && (n = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
    fits = bytes->size() + n <= cap;
    if (fits) bytes->insert(bytes->end(), chunk, chunk + n);
  }
  const bool ok = fits && std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

bool HasChecksum(const std::string& levelPath, uint64_t checksum) {
  uint64_t found = 0;
  std::string ignored;
  return SimulationChecksum(levelPath.c_str(), &found, &ignored) && found == checksum;
}

// The kept level file: the downloaded arena's full path in place of the host's first token, then
// the host's words after it (the title). False when the host's level file is not text.
bool RewriteLevel(const std::vector<uint8_t>& level, const std::string& arenaPath, std::string* text) {
  size_t at = 0;
  for (uint8_t c : level) {
    if ((c < 0x20 || c > 0x7e) && c != '\t' && c != '\n' && c != '\r') return false;
  }
  while (at < level.size() && std::isspace(level[at])) ++at;
  const size_t tokenStart = at;
  while (at < level.size() && !std::isspace(level[at])) ++at;
  if (at == tokenStart) return false;
  *text = arenaPath + std::string(level.begin() + long(at), level.end());
  return true;
}

bool WriteWhole(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool wrote = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && wrote;
}

}  // namespace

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

bool ArenaSender::Open(const std::string& levelPath, uint64_t arenaChecksum, std::string* error) {
  checksum = arenaChecksum;
  opened = true;
  stream.clear();
  std::vector<uint8_t> arena;
  char arenaName[256];
  if (!ReadCapped(levelPath, kMaxLevelFileBytes, &stream) || stream.empty()) {
    *error = "cannot send the level file " + levelPath;
  } else if (!ReadArenaFileName(levelPath.c_str(), arenaName, sizeof(arenaName)) ||
             !ReadCapped(arenaName, kMaxArenaDownloadBytes - stream.size(), &arena) || arena.empty()) {
    *error = "cannot send the arena of " + levelPath + ": unreadable, empty or over 8 MB with its level file";
  } else {
    levelBytes = uint32_t(stream.size());
    stream.insert(stream.end(), arena.begin(), arena.end());
    return true;
  }
  stream.clear();
  return false;
}

bool ArenaSender::Next(Packet* packet) {
  if (!opened || ended) return false;
  const uint64_t chunkStart = uint64_t(nextChunk) * kArenaChunkBytes;
  // Nothing opened: an end before any offer tells the guest there is nothing to wait for.
  if (!offered && !stream.empty()) {
    packet->kind = PacketKind::ArenaOffer;
    packet->offer.checksum = checksum;
    packet->offer.levelBytes = levelBytes;
    packet->offer.arenaBytes = uint32_t(stream.size() - levelBytes);
    offered = true;
  } else if (chunkStart < stream.size()) {
    const size_t count = std::min<size_t>(kArenaChunkBytes, stream.size() - chunkStart);
    packet->kind = PacketKind::ArenaChunk;
    packet->chunk.index = nextChunk++;
    packet->chunk.bytes.assign(stream.begin() + long(chunkStart), stream.begin() + long(chunkStart + count));
  } else {
    packet->kind = PacketKind::ArenaEnd;
    packet->endBytes = uint32_t(stream.size());
    ended = true;
  }
  return true;
}

ArenaReceiver::~ArenaReceiver() {
  if (progress == ArenaProgress::Going) Abandon();
}

std::string ArenaReceiver::TempArena() const { return folder + "/" + kArenaFile + tempSuffix; }
std::string ArenaReceiver::TempLevel() const { return folder + "/" + levelFile + tempSuffix; }

bool ArenaReceiver::Begin(const std::string& cacheFolder, const std::string& levelName, uint64_t arenaChecksum,
                          int32_t nowMs, std::string* error) {
  if (progress == ArenaProgress::Going) Abandon();
  *this = ArenaReceiver();
  checksum = arenaChecksum;
  levelFile = SafeLevelFile(levelName);
  folder = CachedArenaFolder(cacheFolder, checksum);
  std::error_code failed;
  if (cacheFolder.empty() || (std::filesystem::create_directories(folder, failed), failed)) {
    *error = "cannot make the arena cache folder " + folder;
    return false;
  }
  tempSuffix = DownloadTempSuffix(getpid(), ++downloadsBegun);
  SweepArenaCache(cacheFolder);
  progress = ArenaProgress::Going;
  lastPacketMs = nowMs;
  return true;
}

ArenaProgress ArenaReceiver::Take(const Packet& packet, int32_t nowMs, std::string* error) {
  if (progress != ArenaProgress::Going) return progress;
  lastPacketMs = nowMs;
  switch (packet.kind) {
    case PacketKind::ArenaOffer: return TakeOffer(packet.offer, error);
    case PacketKind::ArenaChunk: return TakeChunk(packet.chunk, error);
    case PacketKind::ArenaEnd: return TakeEnd(packet.endBytes, error);
    default: return progress;
  }
}

ArenaProgress ArenaReceiver::CheckStall(int32_t nowMs, std::string* error) {
  if (progress == ArenaProgress::Going && nowMs - lastPacketMs >= int32_t(kArenaStallMs)) {
    return Fail("the host stopped sending its arena", error);
  }
  return progress;
}

ArenaProgress ArenaReceiver::TakeOffer(const ArenaOfferPacket& offer, std::string* error) {
  if (offered) return Fail("the host offered its arena twice", error);
  if (offer.checksum != checksum) return Fail("the host offered another arena than it plays", error);
  if (offer.levelBytes == 0 || offer.levelBytes > kMaxLevelFileBytes || offer.arenaBytes == 0 ||
      uint64_t(offer.levelBytes) + offer.arenaBytes > kMaxArenaDownloadBytes) {
    return Fail("the host's arena is empty or over 8 MB", error);
  }
  arenaFile = std::fopen(TempArena().c_str(), "wb");
  if (arenaFile == nullptr) return Fail("cannot write " + TempArena(), error);
  offered = true;
  levelBytes = offer.levelBytes;
  totalBytes = uint64_t(offer.levelBytes) + offer.arenaBytes;
  return progress;
}

ArenaProgress ArenaReceiver::TakeChunk(const ArenaChunkPacket& chunk, std::string* error) {
  if (!offered) return Fail("a chunk of the arena came before its offer", error);
  if (chunk.index != nextChunk) {
    return Fail("chunk " + std::to_string(chunk.index) + " of the arena came where " + std::to_string(nextChunk) +
                    " was due",
                error);
  }
  const uint64_t expected = std::min<uint64_t>(kArenaChunkBytes, totalBytes - receivedBytes);
  if (chunk.bytes.size() != expected) return Fail("the host sent more or other bytes than it offered", error);
  // The stream's front is the level file's, the rest the arena's.
  const size_t toLevel = size_t(std::min<uint64_t>(chunk.bytes.size(), levelBytes - std::min<uint64_t>(receivedBytes, levelBytes)));
  level.insert(level.end(), chunk.bytes.begin(), chunk.bytes.begin() + long(toLevel));
  const size_t toArena = chunk.bytes.size() - toLevel;
  if (toArena > 0 && std::fwrite(chunk.bytes.data() + toLevel, 1, toArena, arenaFile) != toArena) {
    return Fail("cannot write " + TempArena(), error);
  }
  receivedBytes += chunk.bytes.size();
  ++nextChunk;
  return progress;
}

ArenaProgress ArenaReceiver::TakeEnd(uint32_t endBytes, std::string* error) {
  if (!offered && endBytes == 0) return Fail("the host cannot send its arena", error);
  if (!offered || receivedBytes != totalBytes || endBytes != totalBytes) {
    return Fail("the arena's download was cut off after " + std::to_string(receivedBytes) + " of " +
                    std::to_string(totalBytes) + " bytes",
                error);
  }
  return Keep(error);
}

// Every byte came: the arena is checked where it lies, under its temporary name, and only then
// given its own; the level file naming it comes last, so that a level file in the cache always
// names a whole, checked arena.
ArenaProgress ArenaReceiver::Keep(std::string* error) {
  const bool closed = std::fclose(arenaFile) == 0;
  arenaFile = nullptr;
  if (!closed) return Fail("cannot write " + TempArena(), error);
  uint64_t got = 0;
  std::string ignored;
  if (!SimulationChecksumOfArena(TempArena().c_str(), &got, &ignored) || got != checksum) {
    return Fail("the downloaded arena failed its checksum", error);
  }
  Loader3ds scene;
  if (!scene.Load(TempArena().c_str())) return Fail("the downloaded arena cannot be read", error);
  const std::string texture = MissingTexture(scene);
  if (!texture.empty()) return Fail("the arena needs the texture " + texture + ", which this game lacks", error);
  const std::string arenaPath = folder + "/" + kArenaFile;
  std::string text;
  if (!RewriteLevel(level, arenaPath, &text)) return Fail("the host's level file is not a level file", error);
  std::error_code failed;
  std::filesystem::rename(TempArena(), arenaPath, failed);
  if (failed || !WriteWhole(TempLevel(), text)) return Fail("cannot write the arena cache in " + folder, error);
  std::filesystem::rename(TempLevel(), folder + "/" + levelFile, failed);
  if (failed) return Fail("cannot write the arena cache in " + folder, error);
  levelPath = folder + "/" + levelFile;
  progress = ArenaProgress::Done;
  return progress;
}

ArenaProgress ArenaReceiver::Fail(const std::string& reason, std::string* error) {
  Abandon();
  *error = reason;
  return progress;
}

void ArenaReceiver::Abandon() {
  if (arenaFile != nullptr) std::fclose(arenaFile);
  arenaFile = nullptr;
  std::error_code ignored;
  if (!folder.empty() && !tempSuffix.empty()) {
    std::filesystem::remove(TempArena(), ignored);
    std::filesystem::remove(TempLevel(), ignored);
  }
  progress = ArenaProgress::Failed;
}

float ArenaReceiver::Fraction() const { return totalBytes == 0 ? 0.0f : float(double(receivedBytes) / double(totalBytes)); }
