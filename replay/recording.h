#pragma once
// Match recordings: the file format, its reader over bytes and its writer. A recording holds the
// level, a checksum of its arena, and everything the toolkit handed the game (input events in
// arrival order, the clock reading of every playing frame) with the generator's state at each
// match's start; replayed through the same handlers it gives the same matches.
//
// Little-endian binary. Header: "VXRC", version (u16), level name length (u8, 1..99), the name,
// checksum (u64): versions 2 and 3 of the files that steer the simulation (SimulationChecksum),
// version 1 of the arena's 3DS file alone. Then records, each a tag byte and its payload; the file
// may end after any whole record (a recording cut short by a crash). Version 3 adds the records of
// a network match (its start and its ticks, each with every player's input); such a match holds
// nothing else until its hash. Version 4 names the arena each network match plays, which need not
// be the header's (a guest plays its host's), and adds to a network match's start its mode and limits.
// Version 5 names the bots the menu's Start plays with, and their match's mode and limits. Version
// 6 gives each bot its own skill, and a network match's start its bots.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/network_match_log.h"
#include "app/player_input.h"
#include "gameplay/bot.h"
#include "gameplay/random.h"
#include "gameplay/versus.h"

constexpr uint16_t kRecordingVersion = 6;        // the version written
constexpr uint16_t kLockstepRecordingVersion = 3;  // the first with network matches
constexpr uint16_t kArenaRecordingVersion = 4;     // the first naming a network match's arena
constexpr uint16_t kVersusRecordingVersion = 4;    // the first whose network matches carry their mode
constexpr uint16_t kBotsRecordingVersion = 5;      // the first naming the bots of a match
constexpr uint16_t kBotSkillsRecordingVersion = 6;  // the first with a skill per bot and network bots
constexpr uint16_t kOldestRecordingVersion = 1;  // still played: its checksum covers the arena alone
// The window system's sizes and pointer positions are 16-bit: a recorded window side lies in
// 0..kMaxWindowCoordinate and a pointer coordinate within +-kMaxWindowCoordinate.
constexpr int32_t kMaxWindowCoordinate = 32767;
// Bytes of a player's name kept in a network match's start; the writer cuts longer names.
constexpr size_t kMaxRecordedName = 32;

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
  LockstepMatch = 'N',  // version 3: a network match starts: u8 player count (1..kMaxPlayers), u8 local
                        // player's index, each player's name (u8 length 0..kMaxRecordedName, its
                        // bytes), the generator state as in Match; from version 4 then u8 versus
                        // (0 co-op, 1), u8 robots (0, 1), u16 score limit, u32 time limit (seconds);
                        // from version 6 then u8 bot count (0..kMaxBots, players and bots at most
                        // kMaxPlayers) and each bot's skill (u8), the bots playing after the players
  LockstepTick = 'I',   // version 3: u32 tick (0, 1, 2... within its match), then each player's input
                        // (kPlayerInputSize bytes) in players order
  Arena = 'A',          // version 4, before a LockstepMatch: the arena that match plays: u8 level name
                        // length (1..99), the level file's name as the game found it, its checksum as
                        // the header's
  Bots = 'O',           // version 5, outside a match: from here on the menu's Start plays with bots: u8 count
                        // (1..kMaxBots), u8 skill (0 easy, 1 normal, 2 hard) of every bot (from
                        // version 6 one for each bot, in bot order), then the mode and limits as a
                        // network match's start has them
};

// The bots a Bots record names, and the rules of their matches.
struct RecordedBots {
  std::vector<BotSkill> skills;  // one per bot, in bot order: 1..kMaxBots
  VersusRules rules;
};

// A network match's start as recorded.
struct LockstepStart {
  int32_t playerCount = 1;           // 1..kMaxPlayers
  int32_t localIndex = 0;            // 0..playerCount-1: the player whose view is shown
  std::string names[kMaxPlayers];    // players order; at most kMaxRecordedName bytes each
  RandomState random = {};           // the generator's state the match starts with
  VersusRules versus;                // the mode and limits; co-op before version 4
  std::vector<BotSkill> botSkills;   // the match's bots after its players; none before version 6
};

struct Record {
  RecordKind kind = RecordKind::Frame;
  int32_t a = 0;       // key, x, button, width, clock or sensitivity (u32/f32 stored as its bits); Match: index
                       // into Recording::matchStarts; LockstepMatch: index into Recording::lockstepStarts;
                       // Arena: index into Recording::arenas; Bots: index into Recording::bots;
                       // LockstepTick: the tick
  int32_t b = 0;       // y, button state, height or invert; LockstepTick: index into Recording::inputs
                       // of its first player's input, the others following
  uint64_t hash = 0;   // Hash only
};

struct Recording {
  uint16_t version = kRecordingVersion;
  std::string levelFileName;
  uint64_t checksum = 0;  // of the files the version covers (see the header above)
  std::vector<RandomState> matchStarts;  // one per Match record, in file order
  std::vector<LockstepStart> lockstepStarts;  // one per LockstepMatch record, in file order
  std::vector<RecordedArena> arenas;     // one per Arena record, in file order
  std::vector<RecordedBots> bots;        // one per Bots record, in file order
  std::vector<PlayerInput> inputs;       // every LockstepTick's inputs, in file order
  std::vector<Record> records;
};

// Reads a whole recording; false with a one-line reason in `error` when the bytes are not one.
bool ParseRecording(const uint8_t* data, size_t size, Recording* out, std::string* error);
// Reads the file at `path` into `out`; false with a one-line reason.
bool ReadRecordingFile(const char* path, Recording* out, std::string* error);

// The bytes of the header and of one record, as the writer puts them in the file.
void EncodeHeader(const std::string& levelFileName, uint64_t checksum, std::vector<uint8_t>* out,
                  uint16_t version = kRecordingVersion);
void EncodeRecord(const Record& record, const RandomState* matchStart, std::vector<uint8_t>* out);
void EncodeArena(const RecordedArena& arena, std::vector<uint8_t>* out);
void EncodeBots(const RecordedBots& bots, std::vector<uint8_t>* out);
void EncodeLockstepStart(const LockstepStart& start, std::vector<uint8_t>* out);
void EncodeLockstepTick(uint32_t tick, const PlayerInput inputs[], int playerCount, std::vector<uint8_t>* out);

// Appends records to a file as they come; flushed at every frame, tick (of a menu or of a network
// match) and hash, so a killed game still leaves every frame up to its end.
class RecordingWriter {
 public:
  virtual ~RecordingWriter();
  // Creates the file, or replaces one that is empty or one of our recordings; any other file is
  // the player's and is left untouched. False with a one-line reason.
  bool Open(const char* path, const std::string& levelFileName, uint64_t checksum, std::string* error);
  void Write(const Record& record, const RandomState* matchStart = nullptr);
  void WriteArena(const RecordedArena& arena);
  void WriteBots(const RecordedBots& bots);
  void WriteLockstepStart(const LockstepStart& start);
  void WriteLockstepTick(uint32_t tick, const PlayerInput inputs[], int playerCount);
  // The bytes of a header or record, flushed when asked.
  void Append(const std::vector<uint8_t>& bytes, bool flush);
  void Flush();

  FILE* file = nullptr;  // null until Open succeeds
};
