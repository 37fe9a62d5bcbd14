/*
 * Converts a match recording between its bytes and a Recording, and writes one to disk record by
 * record. Reading takes the whole file into memory, parses the header, then loops over tagged
 * records, checking each payload's length before decoding it. The encoders mirror the parser field
 * by field, so both sides of a layout have to change together. A failed parse can leave the output
 * partly filled, so it is to be used only after a true result.
 */
#include "app/recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr char kMagic[4] = {'V', 'X', 'R', 'C'};
constexpr size_t kMaxLevelName = 99;  // Game::levelFileName holds 99 characters
// With the format's 31 words this is 31 * 4 + 2 = 126 bytes, the two extra being front and rear.
constexpr size_t kRandomStateBytes = kRandomWords * 4 + 2;

void PutU16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(uint8_t(v));
  out->push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  // Low half first: 0x12345678 goes out as 78 56 34 12.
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

  // Asked before the reads below, which do not check for themselves. Subtracting from size cannot
  // overflow, as at + n could, because at stays within size.
  bool Has(size_t n) const { return size - at >= n; }
  uint32_t U8() { return data[at++]; }
  uint32_t U16() {
    uint32_t v = data[at] | uint32_t(data[at + 1]) << 8;
    at += 2;
    return v;
  }
  uint32_t U32() {
    // Read in a statement of its own, since the order of two calls within one expression is not
    // fixed.
    uint32_t lo = U16();
    return lo | U16() << 16;
  }
  uint64_t U64() {
    uint64_t lo = U32();
    return lo | uint64_t(U32()) << 32;
  }
};

// Payload length of each record kind, or 0 for an unknown tag.
size_t PayloadSize(uint8_t tag) {
  // No kind has an empty payload, which leaves 0 free to mean unknown. A new kind needs a row
  // here, a case in ParseRecording and one in EncodeRecord.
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
  // Covers the name and the 8-byte checksum together, so U64 below needs no check of its own.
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
  // A pointer can lie left of or above the window, so only Motion may be negative: -5 passes as a
  // position but not as a width.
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

}  // namespace

uint64_t Fnv1a(const void* data, size_t size, uint64_t hash) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    // Xor before multiply is what makes it FNV-1a; swapping them changes the checksums. Passing
    // one call's result as the next call's hash gives the hash of the joined bytes.
    hash ^= bytes[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

bool ParseRecording(const uint8_t* data, size_t size, Recording* out, std::string* error) {
  *out = Recording();
  Reader in{data, size};
  if (!ParseHeader(in, out, error)) return false;
  // Set by Match and cleared by Hash. A second Match without a Hash between is accepted; a Frame
  // or Hash outside a match is not.
  bool inMatch = false;
  // Shared by frames and ticks and kept across matches, so the readings may repeat but not fall
  // over the whole file.
  uint32_t lastClock = 0;
  // Ending exactly between records is success, even with no record at all; a single leftover byte
  // is taken as a tag and fails.
  while (in.Has(1)) {
    const size_t start = in.at;
    const uint8_t tag = uint8_t(in.U8());
    const size_t payload = PayloadSize(tag);
    if (payload == 0) return Fail(error, "unknown record", start);
    if (!in.Has(payload)) return Fail(error, "truncated record", start);
    Record record;
    record.kind = RecordKind(tag);
    switch (record.kind) {
      case RecordKind::Match: {
        // It follows the event that started the match.
        if (out->records.empty()) return Fail(error, "match start before any event", start);
        RandomState state;
        if (!ParseRandomState(in, &state)) return Fail(error, "bad generator state", start);
        record.a = int32_t(out->matchStarts.size());
        out->matchStarts.push_back(state);
        inMatch = true;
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
        if (record.kind == RecordKind::Frame && !inMatch) return Fail(error, "frame outside a match", start);
        // The toolkit's clock is an int and never runs backwards.
        if (clock > uint32_t(INT32_MAX) || clock < lastClock) return Fail(error, "bad clock reading", start);
        lastClock = clock;
        record.a = int32_t(clock);
        break;
      }
      case RecordKind::Look: {
        record.a = int32_t(in.U32());
        record.b = int32_t(in.U8());
        float sensitivity;
        // record.a holds the float's bits, not its value. The negated test below also refuses NaN,
        // for which both comparisons are false.
        std::memcpy(&sensitivity, &record.a, sizeof(sensitivity));
        // The range the settings accept.
        if (!(sensitivity >= 0.01f && sensitivity <= 100.0f) || record.b > 1) {
          return Fail(error, "bad look settings", start);
        }
        break;
      }
      case RecordKind::Hash:
        if (!inMatch) return Fail(error, "match hash outside a match", start);
        record.hash = in.U64();
        inMatch = false;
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
  // fread returns 0 at the end and on failure alike; ferror tells them apart, and it must be asked
  // before the close.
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
    case RecordKind::Match:
      // matchStart must not be null for a Match record; the other kinds ignore it.
      for (uint32_t word : matchStart->words) PutU32(out, word);
      out->push_back(matchStart->front);
      out->push_back(matchStart->rear);
      return;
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
  // No O_TRUNC: the contents must survive until they have been judged.
  const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return FailOpen(error, "cannot create the file");
  // Checked on the file opened, not on the name, so the one judged is the one truncated.
  char magic[sizeof(kMagic)];
  // pread leaves the file offset at 0, where the header is to start. An empty or new file gives
  // got 0; a failed read gives -1 and counts as not replaceable.
  const ssize_t got = pread(fd, magic, sizeof(magic), 0);
  const bool ours = got == ssize_t(sizeof(magic)) && std::memcmp(magic, kMagic, sizeof(magic)) == 0;
  const bool replaceable = got == 0 || ours;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !replaceable) {
    close(fd);
    return FailOpen(error, notOurs);
  }
  // fdopen does not truncate, even with "wb", hence ftruncate first. Once fdopen succeeds the
  // stream owns fd, so only the failure path closes it.
  if (ftruncate(fd, 0) != 0 || (file = fdopen(fd, "wb")) == nullptr) {
    close(fd);
    return FailOpen(error, "cannot create the file");
  }
  std::vector<uint8_t> header;
  EncodeHeader(levelFileName, checksum, &header);
  std::fwrite(header.data(), 1, header.size(), file);
  // Hands the header to the system at once, so even a run without records leaves a file that
  // parses.
  Flush();
  return true;
}

void RecordingWriter::Write(const Record& record, const RandomState* matchStart) {
  std::vector<uint8_t> bytes;
  EncodeRecord(record, matchStart, &bytes);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  // Key, pointer and other events may wait in the stream's buffer for the next of these, which
  // spares a flush per event. Needs a successful Open, as file is null before it.
  if (record.kind == RecordKind::Frame || record.kind == RecordKind::Tick || record.kind == RecordKind::Hash) Flush();
}

void RecordingWriter::Flush() { std::fflush(file); }
