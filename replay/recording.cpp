#include "replay/recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

constexpr char kMagic[4] = {'V', 'X', 'R', 'C'};
constexpr size_t kMaxLevelName = 99;  // Game::levelFileName holds 99 characters
constexpr size_t kRandomStateBytes = kRandomWords * 4 + 2;

void PutU16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(uint8_t(v));
  out->push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  PutU16(out, v & 0xffff);
  PutU16(out, v >> 16);
}
void PutU64(std::vector<uint8_t>* out, uint64_t v) {
  PutU32(out, uint32_t(v));
  PutU32(out, uint32_t(v >> 32));
}

// Bounded little-endian reads: every read checks what the buffer still holds.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;

  bool Has(size_t n) const { return size - at >= n; }
  uint32_t U8() { return data[at++]; }
  uint32_t U16() {
    uint32_t v = data[at] | uint32_t(data[at + 1]) << 8;
    at += 2;
    return v;
  }
  uint32_t U32() {
    uint32_t lo = U16();
    return lo | U16() << 16;
  }
  uint64_t U64() {
    uint64_t lo = U32();
    return lo | uint64_t(U32()) << 32;
  }
  const uint8_t* Bytes(size_t n) {
    const uint8_t* bytes = data + at;
    at += n;
    return bytes;
  }
};

bool IsLockstepKind(uint8_t tag) {
  return RecordKind(tag) == RecordKind::LockstepMatch || RecordKind(tag) == RecordKind::LockstepTick;
}

// Payload length of each record kind (for a network match's records the part before the players'),
// or 0 for a tag unknown in `version`.
size_t PayloadSize(uint8_t tag, uint32_t version) {
  if (IsLockstepKind(tag) && version < kLockstepRecordingVersion) return 0;
  switch (RecordKind(tag)) {
    case RecordKind::Match: return kRandomStateBytes;
    case RecordKind::KeyDown:
    case RecordKind::KeyUp: return 1;
    case RecordKind::Special:
    case RecordKind::Frame:
    case RecordKind::Tick: return 4;
    case RecordKind::Motion:
    case RecordKind::Reshape:
    case RecordKind::Hash: return 8;
    case RecordKind::Button: return 2;
    case RecordKind::Look: return 5;
    case RecordKind::LockstepMatch: return 2;
    case RecordKind::LockstepTick: return 4;
  }
  return 0;
}

bool Fail(std::string* error, const std::string& reason, size_t at) {
  *error = reason + " at byte " + std::to_string(at);
  return false;
}

bool ParseHeader(Reader& in, Recording* out, std::string* error) {
  if (!in.Has(sizeof(kMagic)) || std::memcmp(in.data, kMagic, sizeof(kMagic)) != 0) {
    *error = "not a Vexbolt recording";
    return false;
  }
  in.at = sizeof(kMagic);
  if (!in.Has(2)) return Fail(error, "truncated header", in.at);
  const uint32_t version = in.U16();
  if (version < kOldestRecordingVersion || version > kRecordingVersion) {
    *error = "recording version " + std::to_string(version) + ", this program plays versions " +
             std::to_string(kOldestRecordingVersion) + " to " + std::to_string(kRecordingVersion);
    return false;
  }
  out->version = uint16_t(version);
  if (!in.Has(1)) return Fail(error, "truncated header", in.at);
  const size_t nameLength = in.U8();
  if (nameLength == 0 || nameLength > kMaxLevelName) return Fail(error, "bad level name length", in.at - 1);
  if (!in.Has(nameLength + 8)) return Fail(error, "truncated header", in.at);
  out->levelFileName.assign(reinterpret_cast<const char*>(in.data + in.at), nameLength);
  if (out->levelFileName.find('\0') != std::string::npos) return Fail(error, "NUL in the level name", in.at);
  in.at += nameLength;
  out->checksum = in.U64();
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

bool ParseRandomState(Reader& in, RandomState* state) {
  for (uint32_t& word : state->words) word = in.U32();
  state->front = uint8_t(in.U8());
  state->rear = uint8_t(in.U8());
  return ValidRandomState(*state);
}

void PutRandomState(const RandomState& state, std::vector<uint8_t>* out) {
  for (uint32_t word : state.words) PutU32(out, word);
  out->push_back(state.front);
  out->push_back(state.rear);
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

// The payload of a LockstepMatch record after its tag; the reason when it is bad.
const char* ParseLockstepStart(Reader& in, LockstepStart* start) {
  start->playerCount = int32_t(in.U8());
  start->localIndex = int32_t(in.U8());
  if (start->playerCount < 1 || start->playerCount > kMaxPlayers) return "bad player count";
  if (start->localIndex >= start->playerCount) return "bad local player";
  for (int i = 0; i < start->playerCount; ++i) {
    if (!in.Has(1)) return "truncated record";
    const size_t length = in.U8();
    if (length > kMaxRecordedName) return "bad player name length";
    if (!in.Has(length)) return "truncated record";
    start->names[i].assign(reinterpret_cast<const char*>(in.Bytes(length)), length);
  }
  if (!in.Has(kRandomStateBytes)) return "truncated record";
  if (!ParseRandomState(in, &start->random)) return "bad generator state";
  return nullptr;
}

// The players' inputs of a LockstepTick record, appended to `inputs`; the reason when they are bad.
const char* ParseTickInputs(Reader& in, int32_t players, std::vector<PlayerInput>* inputs) {
  if (!in.Has(size_t(players) * kPlayerInputSize)) return "truncated record";
  for (int32_t i = 0; i < players; ++i) {
    PlayerInput input;
    if (!DecodePlayerInput(in.Bytes(kPlayerInputSize), &input)) return "bad player input";
    inputs->push_back(input);
  }
  return nullptr;
}

// The checks and the payload of the records of a network match, and of the hash that ends any match.
const char* ParseMatchRecord(Reader& in, ParseState& state, Recording* out, Record* record) {
  switch (record->kind) {
    case RecordKind::LockstepMatch: {
      if (state.inMatch || state.inLockstep) return "network match start inside a match";
      LockstepStart start;
      if (const char* bad = ParseLockstepStart(in, &start)) return bad;
      record->a = int32_t(out->lockstepStarts.size());
      out->lockstepStarts.push_back(start);
      state.inLockstep = true;
      state.players = start.playerCount;
      state.nextTick = 0;
      return nullptr;
    }
    case RecordKind::LockstepTick: {
      if (!state.inLockstep) return "tick outside a network match";
      const uint32_t tick = in.U32();
      if (tick != state.nextTick) return "tick out of order";
      record->a = int32_t(tick);
      record->b = int32_t(out->inputs.size());
      if (const char* bad = ParseTickInputs(in, state.players, &out->inputs)) return bad;
      ++state.nextTick;
      return nullptr;
    }
    default:  // Hash
      if (!state.inMatch && !state.inLockstep) return "match hash outside a match";
      record->hash = in.U64();
      state.inMatch = state.inLockstep = false;
      return nullptr;
  }
}

}  // namespace

uint64_t Fnv1a(const void* data, size_t size, uint64_t hash) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

bool ParseRecording(const uint8_t* data, size_t size, Recording* out, std::string* error) {
  *out = Recording();
  Reader in{data, size};
  if (!ParseHeader(in, out, error)) return false;
  ParseState state;
  while (in.Has(1)) {
    const size_t start = in.at;
    const uint8_t tag = uint8_t(in.U8());
    const size_t payload = PayloadSize(tag, out->version);
    if (payload == 0) return Fail(error, "unknown record", start);
    if (!in.Has(payload)) return Fail(error, "truncated record", start);
    Record record;
    record.kind = RecordKind(tag);
    // A network match is its ticks alone: the game gets nothing else until the match has ended.
    const bool matchRecord = IsLockstepKind(tag) || record.kind == RecordKind::Hash;
    if (state.inLockstep && !matchRecord) return Fail(error, "record inside a network match", start);
    switch (record.kind) {
      case RecordKind::Match: {
        // It follows the event that started the match.
        if (out->records.empty()) return Fail(error, "match start before any event", start);
        RandomState random;
        if (!ParseRandomState(in, &random)) return Fail(error, "bad generator state", start);
        record.a = int32_t(out->matchStarts.size());
        out->matchStarts.push_back(random);
        state.inMatch = true;
        break;
      }
      case RecordKind::KeyDown:
      case RecordKind::KeyUp: record.a = int32_t(in.U8()); break;
      case RecordKind::Special: record.a = int32_t(in.U32()); break;
      case RecordKind::Motion:
      case RecordKind::Reshape:
        record.a = int32_t(in.U32());
        record.b = int32_t(in.U32());
        if (!InWindowRange(record)) {
          return Fail(error, record.kind == RecordKind::Motion ? "bad pointer position" : "bad window size", start);
        }
        break;
      case RecordKind::Button:
        record.a = int32_t(in.U8());
        record.b = int32_t(in.U8());
        break;
      case RecordKind::Frame:
      case RecordKind::Tick: {
        const uint32_t clock = in.U32();
        if (record.kind == RecordKind::Frame && !state.inMatch) return Fail(error, "frame outside a match", start);
        // The toolkit's clock is an int and never runs backwards.
        if (clock > uint32_t(INT32_MAX) || clock < state.lastClock) return Fail(error, "bad clock reading", start);
        state.lastClock = clock;
        record.a = int32_t(clock);
        break;
      }
      case RecordKind::Look: {
        record.a = int32_t(in.U32());
        record.b = int32_t(in.U8());
        float sensitivity;
        std::memcpy(&sensitivity, &record.a, sizeof(sensitivity));
        // The range the settings accept.
        if (!(sensitivity >= 0.01f && sensitivity <= 100.0f) || record.b > 1) {
          return Fail(error, "bad look settings", start);
        }
        break;
      }
      case RecordKind::Hash:
      case RecordKind::LockstepMatch:
      case RecordKind::LockstepTick:
        if (const char* bad = ParseMatchRecord(in, state, out, &record)) return Fail(error, bad, start);
        break;
    }
    out->records.push_back(record);
  }
  return true;
}

bool ReadRecordingFile(const char* path, Recording* out, std::string* error) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    *error = "cannot open the file";
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (readError) {
    *error = "cannot read the file";
    return false;
  }
  return ParseRecording(bytes.data(), bytes.size(), out, error);
}

void EncodeHeader(const std::string& levelFileName, uint64_t checksum, std::vector<uint8_t>* out,
                  uint16_t version) {
  out->insert(out->end(), kMagic, kMagic + sizeof(kMagic));
  PutU16(out, version);
  out->push_back(uint8_t(levelFileName.size()));
  out->insert(out->end(), levelFileName.begin(), levelFileName.end());
  PutU64(out, checksum);
}

void EncodeRecord(const Record& record, const RandomState* matchStart, std::vector<uint8_t>* out) {
  out->push_back(uint8_t(record.kind));
  switch (record.kind) {
    case RecordKind::Match: PutRandomState(*matchStart, out); return;
    case RecordKind::KeyDown:
    case RecordKind::KeyUp: out->push_back(uint8_t(record.a)); return;
    case RecordKind::Special:
    case RecordKind::Frame:
    case RecordKind::Tick: PutU32(out, uint32_t(record.a)); return;
    case RecordKind::Motion:
    case RecordKind::Reshape:
      PutU32(out, uint32_t(record.a));
      PutU32(out, uint32_t(record.b));
      return;
    case RecordKind::Button:
      out->push_back(uint8_t(record.a));
      out->push_back(uint8_t(record.b));
      return;
    case RecordKind::Hash: PutU64(out, record.hash); return;
    case RecordKind::Look:
      PutU32(out, uint32_t(record.a));
      out->push_back(uint8_t(record.b));
      return;
    // Their payloads are not in a Record: EncodeLockstepStart and EncodeLockstepTick write them.
    case RecordKind::LockstepMatch:
    case RecordKind::LockstepTick: assert(false); return;
  }
}

void EncodeLockstepStart(const LockstepStart& start, std::vector<uint8_t>* out) {
  out->push_back(uint8_t(RecordKind::LockstepMatch));
  out->push_back(uint8_t(start.playerCount));
  out->push_back(uint8_t(start.localIndex));
  for (int i = 0; i < start.playerCount; ++i) {
    const std::string& name = start.names[i];
    const size_t length = std::min(name.size(), kMaxRecordedName);
    out->push_back(uint8_t(length));
    out->insert(out->end(), name.begin(), name.begin() + long(length));
  }
  PutRandomState(start.random, out);
}

void EncodeLockstepTick(uint32_t tick, const PlayerInput inputs[], int playerCount, std::vector<uint8_t>* out) {
  out->push_back(uint8_t(RecordKind::LockstepTick));
  PutU32(out, tick);
  for (int i = 0; i < playerCount; ++i) {
    uint8_t bytes[kPlayerInputSize];
    EncodePlayerInput(inputs[i], bytes);
    out->insert(out->end(), bytes, bytes + kPlayerInputSize);
  }
}

RecordingWriter::~RecordingWriter() {
  if (file != nullptr) std::fclose(file);
}

bool RecordingWriter::Open(const char* path, const std::string& levelFileName, uint64_t checksum,
                           std::string* error) {
  const char* notOurs = "exists and is not a Vexbolt recording; it is left as it is";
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
