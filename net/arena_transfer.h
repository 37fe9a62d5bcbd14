#pragma once
// The host's arena sent to a guest that lacks it: the host's level file and the arena it names,
// as one stream of chunks after an offer, kept by the guest in a cache folder per checksum. The
// guest checks every packet of the stream against what came before, writes to temporary names,
// and keeps the files only once the arena's checksum and textures passed; anything else leaves
// nothing behind. The bomb models are the game's own and are never sent; textures neither.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/types.h>

#include "app/arena_cache.h"
#include "net/protocol.h"

constexpr uint32_t kArenaStallMs = 5000;  // a download with no chunk for this long is given up
// A download keeps a round trip's worth of chunks on their way at this rate (4 Mbit/s, a home
// line's upload), never fewer than kMinArenaWindow, as on a LAN, and never more than
// kMaxArenaWindow, so that the host's reliable queues never hold a whole arena.
constexpr uint32_t kArenaLinkBytesPerSecond = 512 * 1024;
constexpr size_t kMinArenaWindow = 32;
constexpr size_t kMaxArenaWindow = 256;

// The chunks of one guest's download ENet may hold at once, queued or unacknowledged, over a link of
// `roundTripMs`: the bandwidth-delay product at kArenaLinkBytesPerSecond, within kMinArenaWindow..kMaxArenaWindow.
// ENet sends of them what its own window lets through, which shrinks as the round trip grows
// past its usual and grows back while acknowledgements come in time.
size_t ArenaWindow(uint32_t roundTripMs);

// Host: one guest's download, packet by packet: the offer, the chunks, the end.
class ArenaSender {
 public:
  // Reads the level file at `levelPath` and the arena it names. False with `error` when either
  // cannot be read, or they pass kMaxLevelFileBytes or kMaxArenaDownloadBytes: nothing is offered.
  bool Open(const std::string& levelPath, uint64_t arenaChecksum, std::string* error);
  // The next packet to send; false before Open and once the end went. After an Open that failed,
  // the end alone.
  bool Next(Packet* packet);
  // The share of the stream sent, 0..1; 0 before the offer.
  float Fraction() const;

  uint64_t checksum = 0;
  uint32_t levelBytes = 0;      // the stream's first levelBytes are the level file's
  std::vector<uint8_t> stream;  // the level file's bytes, then the arena's
  uint32_t nextChunk = 0;       // the index of the next chunk to send
  bool opened = false;          // Open was called: there is something (an end at least) to send
  bool offered = false;         // the offer went
  bool ended = false;           // the end went
};

enum class ArenaProgress { Going, Done, Failed };

// Guest: one download into the cache.
class ArenaReceiver {
 public:
  virtual ~ArenaReceiver();
  // Starts a download of the arena `checksum`, played under the host's `levelName`, into its folder
  // of `cacheFolder`, made as needed; the cache was swept by the lookup that missed it (FindArena).
  // False with `error` when the folder cannot be made.
  bool Begin(const std::string& cacheFolder, const std::string& levelName, uint64_t checksum, int32_t nowMs,
             std::string* error);
  // Takes one packet of the download (offer, chunk, end; others are no business of it). Failed,
  // with `error` and the temporary files gone, when the packet breaks the stream: another checksum,
  // an offer past the cap, a chunk out of order, twice, of the wrong size or past the offer, an end
  // before every byte; or when the files fail the checksum or name a texture the game lacks. Done,
  // with levelPath set, once the files are kept.
  ArenaProgress Take(const Packet& packet, int32_t nowMs, std::string* error);
  // Failed when no packet came for kArenaStallMs while it was going.
  ArenaProgress CheckStall(int32_t nowMs, std::string* error);
  // Gives the download up (the host is gone): the temporary files go.
  void Abandon();
  // The share of the offered bytes received, 0..1; 0 before the offer.
  float Fraction() const;

  ArenaProgress progress = ArenaProgress::Failed;  // Going from Begin to Done or Failed
  std::string folder;       // the arena's cache folder
  std::string levelFile;    // the level file's name there: the host's name made safe
  std::string levelPath;    // the kept level file, once Done
  uint64_t checksum = 0;
  bool offered = false;
  uint32_t levelBytes = 0;  // the offer's
  uint64_t totalBytes = 0;  // the offer's level and arena bytes together
  uint64_t receivedBytes = 0;
  uint32_t nextChunk = 0;
  std::vector<uint8_t> level;  // the level file's bytes as they come
  std::string tempSuffix;      // this download's temporary files' ending, after their names
  int32_t lastPacketMs = 0;

 private:
  ArenaProgress TakeOffer(const ArenaOfferPacket& offer, std::string* error);
  ArenaProgress TakeChunk(const ArenaChunkPacket& chunk, std::string* error);
  ArenaProgress TakeEnd(uint32_t endBytes, std::string* error);
  ArenaProgress Keep(std::string* error);
  ArenaProgress Fail(const std::string& reason, std::string* error);
  std::string TempArena() const;
  std::string TempLevel() const;

  FILE* arenaFile = nullptr;  // the temporary arena file while the arena's bytes come
};
