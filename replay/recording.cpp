#include "replay/recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstring>

#include "app/bytes.h"
#include "app/versus_bytes.h"

namespace {

constexpr char kMagic[4] = {'V', 'X', 'R', 'C'};
constexpr size_t kMaxLevelName = 99;  // Game::levelFileName holds 99 characters
constexpr size_t kRandomStateBytes = kRandomWords * 4 + 2;

bool Fail(std::string* error, const std::string& reason, size_t at) {
  *error = reason + " at byte " + std::to_string(at);
  return false;
}

constexpr const char* kTruncatedName = "truncated level name";

// A level file's name (u8 length 1..kMaxLevelName, its bytes) and its checksum (u64), as the header
// and an Arena record hold them; the reason when they are bad, and in `badAt` the byte it is at.
const char* ReadLevelName(ByteReader& in, std::string* name, uint64_t* checksum, size_t* badAt) {
  uint8_t length = 0;
  const uint8_t* bytes = nullptr;
  *badAt = in.Position();
  if (!in.U8(&length)) return kTruncatedName;
  if (length == 0 || length > kMaxLevelName) return "bad level name length";
  *badAt = in.Position();
  if (!in.View(length, &bytes) || !in.U64(checksum)) return kTruncatedName;
  name->assign(reinterpret_cast<const char*>(bytes), length);
  if (name->find('\0') != std::string::npos) return "NUL in the level name";
  return nullptr;
}

void PutLevelName(const std::string& name, uint64_t checksum, ByteWriter& out) {
  out.U8(uint8_t(name.size()));
  out.Bytes(reinterpret_cast<const uint8_t*>(name.data()), name.size());
  out.U64(checksum);
}

bool ParseHeader(ByteReader& in, Recording* out, std::string* error) {
  const uint8_t* magic = nullptr;
  if (!in.View(sizeof(kMagic), &magic) || std::memcmp(magic, kMagic, sizeof(kMagic)) != 0) {
    *error = "not a Vexbolt recording";
    return false;
  }
  uint16_t version = 0;
  if (!in.U16(&version)) return Fail(error, "truncated header", in.Position());
  if (version < kOldestRecordingVersion || version > kRecordingVersion) {
    *error = "recording version " + std::to_string(version) + ", this program plays versions " +
             std::to_string(kOldestRecordingVersion) + " to " + std::to_string(kRecordingVersion);
    return false;
  }
  out->version = version;
  size_t badAt = 0;
  if (const char* bad = ReadLevelName(in, &out->levelFileName, &out->checksum, &badAt)) {
    return Fail(error, bad == kTruncatedName ? "truncated header" : bad, badAt);
  }
  return true;
}

// What the window system can report: anything else would be a garbled file, and would overflow
// or run away in the handlers it is fed to.
bool InWindowRange(const Record& record) {
  const int32_t low = record.kind == RecordKind::Motion ? -kMaxWindowCoordinate : 0;
  auto inRange = [low](int32_t v) { return v >= low && v <= kMaxWindowCoordinate; };
  return inRange(record.a) && inRange(record.b);
}

bool FailOpen(std::string* error, const char* reason) {
  *error = reason;
  return false;
}

// A u32 or u8 field into a Record's int32 field, as its bits.
bool ReadI32(ByteReader& in, int32_t* out) {
  uint32_t value = 0;
  if (!in.U32(&value)) return false;
  *out = int32_t(value);
  return true;
}

bool ReadI8(ByteReader& in, int32_t* out) {
  uint8_t value = 0;
  if (!in.U8(&value)) return false;
  *out = value;
  return true;
}

bool ReadRandomState(ByteReader& in, RandomState* state) {
  for (uint32_t& word : state->words) {
    if (!in.U32(&word)) return false;
  }
  return in.U8(&state->front) && in.U8(&state->rear);
}

void PutRandomState(const RandomState& state, ByteWriter& out) {
  for (uint32_t word : state.words) out.U32(word);
  out.U8(state.front);
  out.U8(state.rear);
}

// Where the records read so far leave the file: which kind of match is open, and what a network
// match's next tick must be.
struct ParseState {
  bool inMatch = false;     // between a Match record and its Hash
  bool inLockstep = false;  // between a LockstepMatch record and its Hash
  int32_t players = 0;      // of the open network match
  uint32_t nextTick = 0;    // of the open network match
  uint32_t lastClock = 0;   // the last Frame or Tick clock reading
};

constexpr const char* kTruncated = "truncated record";

// `count` bots' skills, a byte each.
const char* ReadBotSkills(ByteReader& in, int32_t count, std::vector<BotSkill>* skills) {
  for (int32_t i = 0; i < count; ++i) {
    int32_t skill = 0;
    if (!ReadI8(in, &skill)) return kTruncated;
    if (skill >= kBotSkills) return "bad bot skill";
    skills->push_back(BotSkill(skill));
  }
  return nullptr;
}

void PutBotSkills(const std::vector<BotSkill>& skills, ByteWriter& out) {
  for (BotSkill skill : skills) out.U8(uint8_t(skill));
}

// The payload of a LockstepMatch record after its tag; the reason when it is bad.
const char* ParseLockstepStart(ByteReader& in, uint16_t version, LockstepStart* start) {
  if (!ReadI8(in, &start->playerCount) || !ReadI8(in, &start->localIndex)) return kTruncated;
  if (start->playerCount < 1 || start->playerCount > kMaxPlayers) return "bad player count";
  if (start->localIndex >= start->playerCount) return "bad local player";
  for (int i = 0; i < start->playerCount; ++i) {
    uint8_t length = 0;
    const uint8_t* name = nullptr;
    if (!in.U8(&length)) return kTruncated;
    if (length > kMaxRecordedName) return "bad player name length";
    if (!in.View(length, &name)) return kTruncated;
    start->names[i].assign(reinterpret_cast<const char*>(name), length);
  }
  if (!ReadRandomState(in, &start->random)) return kTruncated;
  if (!ValidRandomState(start->random)) return "bad generator state";
  if (version < kVersusRecordingVersion) return nullptr;
  if (in.Remaining() < kVersusRulesSize) return kTruncated;
  if (!ReadVersusRules(in, &start->versus)) return "bad match rules";
  if (version < kBotSkillsRecordingVersion) return nullptr;
  int32_t bots = 0;
  if (!ReadI8(in, &bots)) return kTruncated;
  if (bots > kMaxBots || start->playerCount + bots > kMaxPlayers) return "bad bot count";
  return ReadBotSkills(in, bots, &start->botSkills);
}

// The players' inputs of a LockstepTick record, appended to `inputs`; the reason when they are bad.
const char* ParseTickInputs(ByteReader& in, int32_t players, std::vector<PlayerInput>* inputs) {
  if (in.Remaining() < size_t(players) * kPlayerInputSize) return kTruncated;
  for (int32_t i = 0; i < players; ++i) {
    const uint8_t* bytes = nullptr;
    PlayerInput input;
    if (!in.View(kPlayerInputSize, &bytes)) return kTruncated;
    if (!DecodePlayerInput(bytes, &input)) return "bad player input";
    inputs->push_back(input);
  }
  return nullptr;
}

// Each record kind's reader: its payload into `record`, checked; the reason when it is bad.
using RecordReader = const char* (*)(ByteReader& in, ParseState& state, Recording* out, Record* record);

const char* ReadMatch(ByteReader& in, ParseState& state, Recording* out, Record* record) {
  // It follows the event that started the match.
  if (out->records.empty()) return "match start before any event";
  RandomState random;
  if (!ReadRandomState(in, &random)) return kTruncated;
  if (!ValidRandomState(random)) return "bad generator state";
  record->a = int32_t(out->matchStarts.size());
  out->matchStarts.push_back(random);
  state.inMatch = true;
  return nullptr;
}

const char* ReadKey(ByteReader& in, ParseState&, Recording*, Record* record) {
  return ReadI8(in, &record->a) ? nullptr : kTruncated;
}

const char* ReadSpecial(ByteReader& in, ParseState&, Recording*, Record* record) {
  return ReadI32(in, &record->a) ? nullptr : kTruncated;
}

const char* ReadPoint(ByteReader& in, ParseState&, Recording*, Record* record) {
  if (!ReadI32(in, &record->a) || !ReadI32(in, &record->b)) return kTruncated;
  if (!InWindowRange(*record)) return record->kind == RecordKind::Motion ? "bad pointer position" : "bad window size";
  return nullptr;
}

const char* ReadButton(ByteReader& in, ParseState&, Recording*, Record* record) {
  return ReadI8(in, &record->a) && ReadI8(in, &record->b) ? nullptr : kTruncated;
}

const char* ReadClock(ByteReader& in, ParseState& state, Recording*, Record* record) {
  uint32_t clock = 0;
  if (!in.U32(&clock)) return kTruncated;
  if (record->kind == RecordKind::Frame && !state.inMatch) return "frame outside a match";
  // The toolkit's clock is an int and never runs backwards.
  if (clock > uint32_t(INT32_MAX) || clock < state.lastClock) return "bad clock reading";
  state.lastClock = clock;
  record->a = int32_t(clock);
  return nullptr;
}

const char* ReadLook(ByteReader& in, ParseState&, Recording*, Record* record) {
  if (!ReadI32(in, &record->a) || !ReadI8(in, &record->b)) return kTruncated;
  float sensitivity;
  std::memcpy(&sensitivity, &record->a, sizeof(sensitivity));
  // The range the settings accept.
  if (!(sensitivity >= 0.01f && sensitivity <= 100.0f) || record->b > 1) return "bad look settings";
  return nullptr;
}

const char* ReadHash(ByteReader& in, ParseState& state, Recording*, Record* record) {
  if (!state.inMatch && !state.inLockstep) return "match hash outside a match";
  if (!in.U64(&record->hash)) return kTruncated;
  state.inMatch = state.inLockstep = false;
  return nullptr;
}

const char* ReadLockstepMatch(ByteReader& in, ParseState& state, Recording* out, Record* record) {
  if (state.inMatch || state.inLockstep) return "network match start inside a match";
  LockstepStart start;
  if (const char* bad = ParseLockstepStart(in, out->version, &start)) return bad;
  record->a = int32_t(out->lockstepStarts.size());
  out->lockstepStarts.push_back(start);
  state.inLockstep = true;
  state.players = start.playerCount;
  state.nextTick = 0;
  return nullptr;
}

const char* ReadArena(ByteReader& in, ParseState& state, Recording* out, Record* record) {
  if (state.inMatch) return "arena inside a match";  // a network match refuses it as any other record
  RecordedArena arena;
  size_t badAt = 0;  // a bad record is told at its start
  if (const char* bad = ReadLevelName(in, &arena.levelFileName, &arena.checksum, &badAt)) {
    return bad == kTruncatedName ? kTruncated : bad;
  }
  record->a = int32_t(out->arenas.size());
  out->arenas.push_back(arena);
  return nullptr;
}

const char* ReadBots(ByteReader& in, ParseState& state, Recording* out, Record* record) {
  if (state.inMatch || state.inLockstep) return "bots inside a match";
  RecordedBots bots;
  int32_t count = 0;
  if (!ReadI8(in, &count)) return kTruncated;
  if (count < 1 || count > kMaxBots) return "bad bot count";
  // Before a skill per bot, one skill served them all.
  if (const char* bad = ReadBotSkills(in, out->version < kBotSkillsRecordingVersion ? 1 : count, &bots.skills)) return bad;
  bots.skills = BotSkillsFor(bots.skills, count);
  if (in.Remaining() < kVersusRulesSize) return kTruncated;
  if (!ReadVersusRules(in, &bots.rules)) return "bad match rules";
  record->a = int32_t(out->bots.size());
  out->bots.push_back(bots);
  return nullptr;
}

const char* ReadLockstepTick(ByteReader& in, ParseState& state, Recording* out, Record* record) {
  if (!state.inLockstep) return "tick outside a network match";
  uint32_t tick = 0;
  if (!in.U32(&tick)) return kTruncated;
  if (tick != state.nextTick) return "tick out of order";
  record->a = int32_t(tick);
  record->b = int32_t(out->inputs.size());
  if (const char* bad = ParseTickInputs(in, state.players, &out->inputs)) return bad;
  ++state.nextTick;
  return nullptr;
}

// Each record kind's writer, from a Record (and the match's generator state for Match).
using RecordWriter = void (*)(const Record& record, const RandomState* matchStart, ByteWriter& out);

void WriteMatch(const Record&, const RandomState* matchStart, ByteWriter& out) { PutRandomState(*matchStart, out); }
void WriteA8(const Record& record, const RandomState*, ByteWriter& out) { out.U8(uint8_t(record.a)); }
void WriteA32(const Record& record, const RandomState*, ByteWriter& out) { out.U32(uint32_t(record.a)); }
void WritePoint(const Record& record, const RandomState*, ByteWriter& out) {
  out.U32(uint32_t(record.a));
  out.U32(uint32_t(record.b));
}
void WriteButton(const Record& record, const RandomState*, ByteWriter& out) {
  out.U8(uint8_t(record.a));
  out.U8(uint8_t(record.b));
}
void WriteLook(const Record& record, const RandomState*, ByteWriter& out) {
  out.U32(uint32_t(record.a));
  out.U8(uint8_t(record.b));
}
void WriteHash(const Record& record, const RandomState*, ByteWriter& out) { out.U64(record.hash); }

struct RecordRow {
  RecordKind kind;
  uint16_t firstVersion;  // the first recording version with the kind
  size_t payload;         // bytes after the tag; for a network match's records the part before the players'
  RecordReader read;
  RecordWriter write;     // none for a network match's records: EncodeArena, EncodeLockstepStart and
                          // EncodeLockstepTick
};

const RecordRow kRecordRows[] = {
    {RecordKind::Match, 1, kRandomStateBytes, ReadMatch, WriteMatch},
    {RecordKind::KeyDown, 1, 1, ReadKey, WriteA8},
    {RecordKind::KeyUp, 1, 1, ReadKey, WriteA8},
    {RecordKind::Special, 1, 4, ReadSpecial, WriteA32},
    {RecordKind::Motion, 1, 8, ReadPoint, WritePoint},
    {RecordKind::Button, 1, 2, ReadButton, WriteButton},
    {RecordKind::Reshape, 1, 8, ReadPoint, WritePoint},
    {RecordKind::Frame, 1, 4, ReadClock, WriteA32},
    {RecordKind::Tick, 1, 4, ReadClock, WriteA32},
    {RecordKind::Hash, 1, 8, ReadHash, WriteHash},
    {RecordKind::Look, 1, 5, ReadLook, WriteLook},
    {RecordKind::LockstepMatch, kLockstepRecordingVersion, 2, ReadLockstepMatch, nullptr},
    {RecordKind::LockstepTick, kLockstepRecordingVersion, 4, ReadLockstepTick, nullptr},
    {RecordKind::Arena, kArenaRecordingVersion, 1, ReadArena, nullptr},
    {RecordKind::Bots, kBotsRecordingVersion, 2 + kVersusRulesSize, ReadBots, nullptr},
};

// The row of a tag known in `version`, or none.
const RecordRow* FindRow(uint8_t tag, uint32_t version) {
  for (const RecordRow& row : kRecordRows) {
    if (uint8_t(row.kind) == tag) return version >= row.firstVersion ? &row : nullptr;
  }
  return nullptr;
}

bool IsLockstepKind(RecordKind kind) { return kind == RecordKind::LockstepMatch || kind == RecordKind::LockstepTick; }

void Append(const ByteWriter& writer, std::vector<uint8_t>* out) {
  out->insert(out->end(), writer.bytes.begin(), writer.bytes.end());
}

}  // namespace

bool ParseRecording(const uint8_t* data, size_t size, Recording* out, std::string* error) {
  *out = Recording();
  ByteReader in(data, size);
  if (!ParseHeader(in, out, error)) return false;
  ParseState state;
  while (!in.AtEnd()) {
    const size_t start = in.Position();
    uint8_t tag = 0;
    in.U8(&tag);
    const RecordRow* row = FindRow(tag, out->version);
    if (row == nullptr) return Fail(error, "unknown record", start);
    // The fixed part is all there before any of it is judged, so a cut record reads as cut.
    if (in.Remaining() < row->payload) return Fail(error, kTruncated, start);
    Record record;
    record.kind = row->kind;
    // A network match is its ticks alone: the game gets nothing else until the match has ended.
    const bool matchRecord = IsLockstepKind(record.kind) || record.kind == RecordKind::Hash;
    if (state.inLockstep && !matchRecord) return Fail(error, "record inside a network match", start);
    if (const char* bad = row->read(in, state, out, &record)) return Fail(error, bad, start);
    out->records.push_back(record);
  }
  return true;
}

bool ReadRecordingFile(const char* path, Recording* out, std::string* error) {
  std::vector<uint8_t> bytes;
  const FileRead read = ReadFileBytes(path, SIZE_MAX, &bytes);
  if (read != FileRead::Ok) {
    *error = read == FileRead::CannotOpen ? "cannot open the file" : "cannot read the file";
    return false;
  }
  return ParseRecording(bytes.data(), bytes.size(), out, error);
}

void EncodeHeader(const std::string& levelFileName, uint64_t checksum, std::vector<uint8_t>* out,
                  uint16_t version) {
  ByteWriter header;
  header.Bytes(reinterpret_cast<const uint8_t*>(kMagic), sizeof(kMagic));
  header.U16(version);
  PutLevelName(levelFileName, checksum, header);
  Append(header, out);
}

void EncodeRecord(const Record& record, const RandomState* matchStart, std::vector<uint8_t>* out) {
  const RecordRow* row = FindRow(uint8_t(record.kind), kRecordingVersion);
  assert(row != nullptr && row->write != nullptr);
  ByteWriter bytes;
  bytes.U8(uint8_t(record.kind));
  row->write(record, matchStart, bytes);
  Append(bytes, out);
}

void EncodeArena(const RecordedArena& arena, std::vector<uint8_t>* out) {
  ByteWriter bytes;
  bytes.U8(uint8_t(RecordKind::Arena));
  PutLevelName(arena.levelFileName, arena.checksum, bytes);
  Append(bytes, out);
}

void EncodeBots(const RecordedBots& bots, std::vector<uint8_t>* out) {
  ByteWriter bytes;
  bytes.U8(uint8_t(RecordKind::Bots));
  bytes.U8(uint8_t(bots.skills.size()));
  PutBotSkills(bots.skills, bytes);
  WriteVersusRules(bytes, bots.rules);
  Append(bytes, out);
}

void EncodeLockstepStart(const LockstepStart& start, std::vector<uint8_t>* out) {
  ByteWriter bytes;
  bytes.U8(uint8_t(RecordKind::LockstepMatch));
  bytes.U8(uint8_t(start.playerCount));
  bytes.U8(uint8_t(start.localIndex));
  for (int i = 0; i < start.playerCount; ++i) {
    const std::string& name = start.names[i];
    const size_t length = std::min(name.size(), kMaxRecordedName);
    bytes.U8(uint8_t(length));
    bytes.Bytes(reinterpret_cast<const uint8_t*>(name.data()), length);
  }
  PutRandomState(start.random, bytes);
  WriteVersusRules(bytes, start.versus);
  bytes.U8(uint8_t(start.botSkills.size()));
  PutBotSkills(start.botSkills, bytes);
  Append(bytes, out);
}

void EncodeLockstepTick(uint32_t tick, const PlayerInput inputs[], int playerCount, std::vector<uint8_t>* out) {
  ByteWriter bytes;
  bytes.U8(uint8_t(RecordKind::LockstepTick));
  bytes.U32(tick);
  for (int i = 0; i < playerCount; ++i) {
    uint8_t input[kPlayerInputSize];
    EncodePlayerInput(inputs[i], input);
    bytes.Bytes(input, kPlayerInputSize);
  }
  Append(bytes, out);
}

RecordingWriter::~RecordingWriter() {
  if (file != nullptr) std::fclose(file);
}

bool RecordingWriter::Open(const char* path, const std::string& levelFileName, uint64_t checksum,
                           std::string* error) {
  const char* notOurs = "exists and is not a Vexbolt recording; it is left as it is";
  if (file != nullptr) std::fclose(file);  // a writer opened again starts another file
  file = nullptr;
  struct stat st;
  // A folder, pipe or device is not opened at all: opening some of them blocks or acts.
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return FailOpen(error, notOurs);
  const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return FailOpen(error, "cannot create the file");
  // Checked on the file opened, not on the name, so the one judged is the one truncated.
  char magic[sizeof(kMagic)];
  const ssize_t got = pread(fd, magic, sizeof(magic), 0);
  const bool ours = got == ssize_t(sizeof(magic)) && std::memcmp(magic, kMagic, sizeof(magic)) == 0;
  const bool replaceable = got == 0 || ours;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !replaceable) {
    close(fd);
    return FailOpen(error, notOurs);
  }
  if (ftruncate(fd, 0) != 0 || (file = fdopen(fd, "wb")) == nullptr) {
    close(fd);
    return FailOpen(error, "cannot create the file");
  }
  std::vector<uint8_t> header;
  EncodeHeader(levelFileName, checksum, &header);
  Append(header, true);
  return true;
}

void RecordingWriter::Write(const Record& record, const RandomState* matchStart) {
  std::vector<uint8_t> bytes;
  EncodeRecord(record, matchStart, &bytes);
  Append(bytes, record.kind == RecordKind::Frame || record.kind == RecordKind::Tick || record.kind == RecordKind::Hash);
}

void RecordingWriter::WriteArena(const RecordedArena& arena) {
  std::vector<uint8_t> bytes;
  EncodeArena(arena, &bytes);
  Append(bytes, false);
}

void RecordingWriter::WriteBots(const RecordedBots& bots) {
  std::vector<uint8_t> bytes;
  EncodeBots(bots, &bytes);
  Append(bytes, false);
}

void RecordingWriter::WriteLockstepStart(const LockstepStart& start) {
  std::vector<uint8_t> bytes;
  EncodeLockstepStart(start, &bytes);
  Append(bytes, false);
}

void RecordingWriter::WriteLockstepTick(uint32_t tick, const PlayerInput inputs[], int playerCount) {
  std::vector<uint8_t> bytes;
  EncodeLockstepTick(tick, inputs, playerCount, &bytes);
  Append(bytes, true);
}

void RecordingWriter::Append(const std::vector<uint8_t>& bytes, bool flush) {
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  if (flush) Flush();
}

void RecordingWriter::Flush() { std::fflush(file); }
