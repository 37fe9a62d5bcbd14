/*
 * Moves a level file and the arena it names from a host to a guest as one byte stream, the level
 * file's bytes first, and keeps the result in the guest's cache. ArenaSender::Open loads the
 * stream and repeated Next calls turn it into an offer, chunks and an end. On the other side
 * ArenaReceiver::Begin comes first, then Take gets the packets in that same order while CheckStall
 * watches for silence. Received files stay under temporary names until the whole arena has been
 * checked; a failure at any step goes through Fail, which removes them.
 */
#include "net/arena_transfer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "app/arena_cache.h"
#include "app/bytes.h"
#include "app/simulation_files.h"
#include "level/level.h"
#include "model/model.h"

namespace {

uint32_t downloadsBegun = 0;  // this process's, for the temporary files' names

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
  // An empty or all-blank file has no token to replace. Otherwise " old.3ds My Title" becomes
  // arenaPath + " My Title": blanks before the token go, those after it stay.
  if (at == tokenStart) return false;
  *text = arenaPath + std::string(level.begin() + long(at), level.end());
  return true;
}

bool WriteWhole(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool wrote = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose stands first so that the file is closed even after a short write; its result counts
  // because buffered bytes may only reach the disk here.
  return std::fclose(file) == 0 && wrote;
}

}  // namespace

// Chunks to keep in flight: the bytes the link carries in one round trip, rounded up to whole
// chunks. One byte over a chunk gives 2; a round trip of 0 gives 0, which the clamp raises to
// kMinArenaWindow.
size_t ArenaWindow(uint32_t roundTripMs) {
  const uint64_t inFlight = uint64_t(kArenaLinkBytesPerSecond) * roundTripMs / 1000;
  return std::clamp<size_t>(size_t((inFlight + kArenaChunkBytes - 1) / kArenaChunkBytes), kMinArenaWindow, kMaxArenaWindow);
}

// On failure the stream is left empty but `opened` stays true, so Next still yields one ArenaEnd
// with 0 bytes, which the receiver reports as a host that cannot send.
bool ArenaSender::Open(const std::string& levelPath, uint64_t arenaChecksum, std::string* error) {
  checksum = arenaChecksum;
  opened = true;
  stream.clear();
  std::vector<uint8_t> arena;
  char arenaName[256];
  if (ReadFileBytes(levelPath.c_str(), kMaxLevelFileBytes, &stream) != FileRead::Ok || stream.empty()) {
    *error = "cannot send the level file " + levelPath;
  } else if (!ReadArenaFileName(levelPath.c_str(), arenaName, sizeof(arenaName)) ||
             ReadFileBytes(arenaName, kMaxArenaDownloadBytes - stream.size(), &arena) != FileRead::Ok || arena.empty()) {
    *error = "cannot send the arena of " + levelPath + ": unreadable, empty or over 8 MB with its level file";
  } else {
    levelBytes = uint32_t(stream.size());
    stream.insert(stream.end(), arena.begin(), arena.end());
    return true;
  }
  stream.clear();
  return false;
}

// A stream of 2.5 chunks gives the offer, chunks 0, 1 and a half-size 2, then the end; after that,
// as before Open, the result is false and the packet is untouched.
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

// Only a download still going has an open file and temporary files to drop; Keep and Fail have
// already settled the others.
ArenaReceiver::~ArenaReceiver() {
  if (progress == ArenaProgress::Going) Abandon();
}

// Temporary files lie in the same folder as the final ones, so Keep's renames never cross file
// systems.
std::string ArenaReceiver::TempArena() const { return folder + "/" + kArenaFile + tempSuffix; }
std::string ArenaReceiver::TempLevel() const { return folder + "/" + levelFile + tempSuffix; }

bool ArenaReceiver::Begin(const std::string& cacheFolder, const std::string& levelName, uint64_t arenaChecksum,
                          int32_t nowMs, std::string* error) {
  // Must precede the reset below, which would lose the open file and the names needed to delete
  // it.
  if (progress == ArenaProgress::Going) Abandon();
  *this = ArenaReceiver();
  checksum = arenaChecksum;
  levelFile = SafeLevelFile(levelName);
  folder = CachedArenaFolder(cacheFolder, checksum);
  std::error_code failed;
  // The error code decides, not the return value: create_directories also returns false when the
  // folder already exists.
  if (cacheFolder.empty() || (std::filesystem::create_directories(folder, failed), failed)) {
    *error = "cannot make the arena cache folder " + folder;
    return false;
  }
  tempSuffix = DownloadTempSuffix(getpid(), ++downloadsBegun);
  progress = ArenaProgress::Going;
  lastPacketMs = nowMs;
  return true;
}

// Once Done or Failed, further packets change nothing. While going, a packet of any kind restarts
// the stall clock, even one the switch ignores.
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

// Begin starts this clock too, so a host that never sends an offer also runs out of time. nowMs
// must come from the same clock as in Begin and Take.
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
  // A full chunk, or what is left for the last one. receivedBytes never passes totalBytes, so the
  // subtraction cannot wrap, and once all has come a chunk with any bytes is refused.
  const uint64_t expected = std::min<uint64_t>(kArenaChunkBytes, totalBytes - receivedBytes);
  if (chunk.bytes.size() != expected) return Fail("the host sent more or other bytes than it offered", error);
  // The stream's front is the level file's, the rest the arena's.
  const size_t toLevel = size_t(std::min<uint64_t>(chunk.bytes.size(), levelBytes - std::min<uint64_t>(receivedBytes, levelBytes)));
  // With levelBytes 1500 and chunks of 1000, say, the second chunk splits 500 to the level and 500
  // to the arena, and the third goes wholly to the arena. The inner min above keeps the unsigned
  // subtraction from wrapping once the level is complete.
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
  // Closing flushes the last bytes, which the checksum needs as it reads the file by name. The
  // pointer is nulled before any Fail, or Abandon would close it a second time.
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
  // Applies the same slot and folder rules as Model::LoadTextures, so an absent texture is found
  // now rather than when the model is built.
  const std::string texture = MissingTexture(scene);
  if (!texture.empty()) return Fail("the arena needs the texture " + texture + ", which this game lacks", error);
  const std::string arenaPath = folder + "/" + kArenaFile;
  std::string text;
  // Done before the first rename, so a refused level file leaves nothing under a final name. The
  // text already names the arena's final path.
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
  // With an empty suffix the temporary names would equal the final ones, and the removal would
  // delete kept files. Files not yet created are no problem, as the errors are ignored.
  if (!folder.empty() && !tempSuffix.empty()) {
    std::filesystem::remove(TempArena(), ignored);
    std::filesystem::remove(TempLevel(), ignored);
  }
  progress = ArenaProgress::Failed;
}

float ArenaReceiver::Fraction() const { return totalBytes == 0 ? 0.0f : float(double(receivedBytes) / double(totalBytes)); }

// Counts chunks handed out by Next, not those that arrived. The last one counts as full, so 3
// chunks of a 2.5-chunk stream would give 1.2 without the cap.
float ArenaSender::Fraction() const {
  if (stream.empty()) return 0.0f;
  return std::min(1.0f, float(double(nextChunk) * kArenaChunkBytes / double(stream.size())));
}
