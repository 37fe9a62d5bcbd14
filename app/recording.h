#pragma once
// Match recordings: the file format, its reader over bytes and its writer. A recording holds the
// level, a checksum of its arena, and everything the toolkit handed the game (input events in
// arrival order, the clock reading of every playing frame) with the generator's state at each
// match's start; replayed through the same handlers it gives the same matches.
//
// Little-endian binary. Header: "VXRC", version (u16), level name length (u8, 1..99), the name,
// checksum (u64): version 2 of the files that steer the simulation (SimulationChecksum), version 1
// of the arena's 3DS file alone. Then records, each a tag byte and its payload; the file may end
// after any whole record (a recording cut short by a crash).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gameplay/random.h"

constexpr uint16_t kRecordingVersion = 2;        // the version written
constexpr uint16_t kOldestRecordingVersion = 1;  // still played: its checksum covers the arena alone
// The window system's sizes and pointer positions are 16-bit: a recorded window side lies in
// 0..kMaxWindowCoordinate and a pointer coordinate within +-kMaxWindowCoordinate.
constexpr int32_t kMaxWindowCoordinate = 32767;

enum class RecordKind : uint8_t {
  Match = 'M',    // generator state (31 x u32, u8 front, u8 rear) from before the previous record's
                  // event, which started a match
  KeyDown = 'K',  // u8 key
  KeyUp = 'U',    // u8 key
  Special = 'S',  // i32 key
  Motion = 'P',   // i32 x, i32 y: passive pointer motion
  Button = 'B',   // u8 button, u8 state
  Reshape = 'R',  // i32 width, i32 height
  Frame = 'F',    // u32 clock reading in ms: one frame update while playing
  Tick = 'T',     // u32 clock reading in ms outside a match, every 100 ms or more: the pace of menus
  Hash = 'H',     // u64 match hash, written when the match ended
  Look = 'L',     // f32 mouse sensitivity (its bits as u32), u8 invert: the look settings from here
                  // on; a recording without one was made with 1 and no invert
};

struct Record {
  RecordKind kind = RecordKind::Frame;
  int32_t a = 0;       // key, x, button, width, clock or sensitivity (u32/f32 stored as its bits); Match: index
                       // into Recording::matchStarts
  int32_t b = 0;       // y, button state, height or invert
  uint64_t hash = 0;   // Hash only
};

struct Recording {
  uint16_t version = kRecordingVersion;
  std::string levelFileName;
  uint64_t checksum = 0;  // of the files the version covers (see the header above)
  std::vector<RandomState> matchStarts;  // one per Match record, in file order
  std::vector<Record> records;
};

// FNV-1a 64 over the bytes, continuing from `hash`.
uint64_t Fnv1a(const void* data, size_t size, uint64_t hash = 0xcbf29ce484222325ull);

// Reads a whole recording; false with a one-line reason in `error` when the bytes are not one.
bool ParseRecording(const uint8_t* data, size_t size, Recording* out, std::string* error);
// Reads the file at `path` into `out`; false with a one-line reason.
bool ReadRecordingFile(const char* path, Recording* out, std::string* error);

// The bytes of the header and of one record, as the writer puts them in the file.
void EncodeHeader(const std::string& levelFileName, uint64_t checksum, std::vector<uint8_t>* out,
                  uint16_t version = kRecordingVersion);
void EncodeRecord(const Record& record, const RandomState* matchStart, std::vector<uint8_t>* out);

// Appends records to a file as they come; flushed at every frame, tick and hash, so a killed game
// still leaves every frame up to its end.
class RecordingWriter {
 public:
  virtual ~RecordingWriter();
  // Creates the file, or replaces one that is empty or one of our recordings; any other file is
  // the player's and is left untouched. False with a one-line reason.
  bool Open(const char* path, const std::string& levelFileName, uint64_t checksum, std::string* error);
  void Write(const Record& record, const RandomState* matchStart = nullptr);
  void Flush();

  FILE* file = nullptr;  // null until Open succeeds
};
