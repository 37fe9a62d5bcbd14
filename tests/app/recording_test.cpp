// The recording format: what the writer puts down the reader gives back, every kind of bad file
// is refused with its reason, and the replay flags are taken out of the command line.
#include "app/recording.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/replay.h"
#include "tests/temp_folder.h"

namespace {

// The fixed seed gives the same state on every run. The seven draws move the generator away from a
// freshly seeded state, so code that stored a new seed's state instead of the given one would fail
// the comparison in ExpectSame.
RandomState SomeState() {
  SeedRandom(42);
  for (int i = 0; i < 7; ++i) NextRandom();
  return SaveRandom();
}

// Fields left out are zero, and ExpectSame compares all four for each record, so the reader must
// also give zero for the fields a kind does not use.
Record Make(RecordKind kind, int32_t a = 0, int32_t b = 0, uint64_t hash = 0) {
  Record r;
  r.kind = kind;
  r.a = a;
  r.b = b;
  r.hash = hash;
  return r;
}

// Look carries its float in the integer field `a` as raw bits. memcpy keeps the bit pattern and
// respects the aliasing rules, where a plain conversion would turn 2.5f into 2; here 2.5f becomes
// 0x40200000.
int32_t FloatBits(float value) {
  int32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

// One match with every kind of record, as the recorder writes it.
std::vector<Record> EveryKind() {
  // The order matters as well as the kinds: a Frame is refused outside a match, so Match comes
  // before the first one, and the clocks rise through 2500, 2522 and 2600.
  // BadFilesAreRefusedWithTheirReason works out byte offsets from this order and from Look being
  // last, so moving, adding or removing a record means redoing those sums.
  return {Make(RecordKind::Reshape, 800, 600),   Make(RecordKind::Special, 101),
          Make(RecordKind::KeyDown, 13),         Make(RecordKind::Match, 0),
          Make(RecordKind::Frame, 2500),         Make(RecordKind::Motion, -32767, 32767),
          Make(RecordKind::Button, 2, 1),        Make(RecordKind::KeyUp, 255),
          Make(RecordKind::Frame, 2522),         Make(RecordKind::Hash, 0, 0, 0xfedcba9876543210ull),
          Make(RecordKind::Tick, 2600),          Make(RecordKind::KeyDown, 'q'),
          Make(RecordKind::Look, FloatBits(2.5f), 1)};
}

// The state goes along with each record, but it is the Match record that needs it; the tests that
// encode only other kinds pass null.
std::vector<uint8_t> Encode(const std::vector<Record>& records, const RandomState& state) {
  std::vector<uint8_t> bytes;
  EncodeHeader("sample.level", 0x0123456789abcdefull, &bytes);
  for (const Record& r : records) EncodeRecord(r, &state, &bytes);
  return bytes;
}

// The fatal size checks come before the indexing they protect. An ASSERT in a helper leaves only
// the helper, so the calling test still goes on after a failure here.
void ExpectSame(const Recording& got, const std::vector<Record>& records, const RandomState& state) {
  EXPECT_EQ(got.version, kRecordingVersion);
  EXPECT_EQ(got.levelFileName, "sample.level");
  EXPECT_EQ(got.checksum, 0x0123456789abcdefull);
  ASSERT_EQ(got.records.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(got.records[i].kind, records[i].kind) << i;
    EXPECT_EQ(got.records[i].a, records[i].a) << i;
    EXPECT_EQ(got.records[i].b, records[i].b) << i;
    EXPECT_EQ(got.records[i].hash, records[i].hash) << i;
  }
  // EveryKind holds one Match, so exactly one generator state must come back. Its words and both
  // positions are compared, since the positions are part of the state too.
  ASSERT_EQ(got.matchStarts.size(), 1u);
  EXPECT_EQ(std::memcmp(got.matchStarts[0].words, state.words, sizeof(state.words)), 0);
  EXPECT_EQ(got.matchStarts[0].front, state.front);
  EXPECT_EQ(got.matchStarts[0].rear, state.rear);
}

TEST(Recording, WrittenFileReadsBackRecordByRecord) {
  const RandomState state = SomeState();
  // The process id keeps test runs going on at the same time from writing over each other's file.
  const std::string path = "/tmp/vexbolt-recording-test-" + std::to_string(getpid());
  {
    // The inner block ends the writer's life before the file is read, so the reader meets a
    // finished file.
    RecordingWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path.c_str(), "sample.level", 0x0123456789abcdefull, &error)) << error;
    for (const Record& r : EveryKind()) writer.Write(r, &state);
  }
  Recording got;
  std::string error;
  EXPECT_TRUE(ReadRecordingFile(path.c_str(), &got, &error)) << error;
  ExpectSame(got, EveryKind(), state);
  unlink(path.c_str());
  // With the file gone the same call must fail, although `got` still holds the records of the
  // successful read.
  EXPECT_FALSE(ReadRecordingFile(path.c_str(), &got, &error));
  EXPECT_EQ(error, "cannot open the file");
}

// Version 1 (the checksum of the arena alone) is still read, and says so.
TEST(Recording, VersionOneIsRead) {
  std::vector<uint8_t> bytes;
  // The last argument overrides the version that EncodeHeader writes by default. The Tick after it
  // needs neither a Match before it nor a generator state.
  EncodeHeader("sample.level", 7, &bytes, 1);
  EncodeRecord(Make(RecordKind::Tick, 100), nullptr, &bytes);
  Recording got;
  std::string error;
  ASSERT_TRUE(ParseRecording(bytes.data(), bytes.size(), &got, &error)) << error;
  EXPECT_EQ(got.version, 1);
  EXPECT_EQ(got.checksum, 7u);
}

// The writer replaces nothing but an empty file or one of our recordings; whatever else lies at
// the path (a level given to the wrong flag, a folder, a pipe) is left exactly as it was.
TEST(Recording, WriterReplacesOnlyRecordings) {
  TempFolder folder;
  ASSERT_FALSE(folder.path.empty());
  std::vector<uint8_t> ours;
  EncodeHeader("old.level", 3, &ours);
  const std::string level = "resources/arena.3ds\n";
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;  // puts the thing at the path
    bool replaced;
    std::string keeps;  // the bytes a refused regular file still holds
  };
  auto write = [](const std::string& bytes) {
    // The inner lambda holds its own copy of the bytes, because it is called long after the
    // parameter of the outer one is gone.
    return [bytes](const std::string& path) { std::ofstream(path, std::ios::binary) << bytes; };
  };
  // The three bytes are fewer than the four that open a header, so they cannot count as a
  // recording. The pipe has no reader, so an ordinary open for writing would block; it has to be
  // recognised before that.
  const Case cases[] = {
      {"nothing", [](const std::string&) {}, true, ""},
      {"an empty file", write(""), true, ""},
      {"a recording", write(std::string(ours.begin(), ours.end())), true, ""},
      {"a level file", write(level), false, level},
      {"three bytes", write("VXR"), false, "VXR"},
      {"a folder", [](const std::string& path) { mkdir(path.c_str(), 0700); }, false, ""},
      {"a pipe", [](const std::string& path) { mkfifo(path.c_str(), 0600); }, false, ""},
  };
  for (const Case& c : cases) {
    const std::string path = folder.File(std::string("target-") + c.name);
    c.make(path);
    RecordingWriter writer;
    std::string error;
    EXPECT_EQ(writer.Open(path.c_str(), "sample.level", 9, &error), c.replaced) << c.name;
    Recording got;
    std::string readError;
    if (c.replaced) {
      // The writer is still open here, so this passes only if Open itself has put a readable
      // header on disk. The old recording was named old.level, so finding sample.level shows that
      // it was replaced and not appended to.
      ASSERT_TRUE(ReadRecordingFile(path.c_str(), &got, &readError)) << c.name << ": " << readError;
      EXPECT_EQ(got.levelFileName, "sample.level") << c.name;
      continue;
    }
    EXPECT_EQ(error, "exists and is not a Vexbolt recording; it is left as it is") << c.name;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0) << c.name;
    // For the folder and the pipe it is enough that they still exist. Opening the pipe to read it
    // would wait for a writer that never comes.
    if (!S_ISREG(st.st_mode)) continue;
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.keeps) << c.name;
  }
}

// A recording cut off after a whole record (a crash, a kill) is read up to there.
TEST(Recording, FileEndingAfterAnyWholeRecordIsRead) {
  const RandomState state = SomeState();
  const std::vector<Record> all = EveryKind();
  // The loop runs from no records, a header alone, up to and including all thirteen, so a match
  // without an ending is also accepted.
  for (size_t n = 0; n <= all.size(); ++n) {
    const std::vector<Record> part(all.begin(), all.begin() + long(n));
    const std::vector<uint8_t> bytes = Encode(part, state);
    Recording got;
    std::string error;
    ASSERT_TRUE(ParseRecording(bytes.data(), bytes.size(), &got, &error)) << n << ": " << error;
    EXPECT_EQ(got.records.size(), n);
  }
}

TEST(Recording, BadFilesAreRefusedWithTheirReason) {
  const RandomState state = SomeState();
  const std::vector<uint8_t> good = Encode(EveryKind(), state);
  // Four opening bytes, two of version, one for the name's length, twelve for "sample.level" and
  // eight of checksum make 27, which is where the first record starts.
  const size_t header = 4 + 2 + 1 + 12 + 8;
  // Reshape takes 9 bytes, Special 5 and KeyDown 2, so the Match record starts at 27 + 16 = 43.
  const size_t matchAt = header + 9 + 5 + 2;  // after reshape, special and key records
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string error;
  };
  // Overwrites bytes in place and keeps the length, so a case has one fault and the offsets after
  // it stay valid.
  auto with = [&](size_t at, std::vector<uint8_t> replacement) {
    std::vector<uint8_t> b = good;
    std::copy(replacement.begin(), replacement.end(), b.begin() + long(at));
    return b;
  };
  auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + long(size)); };
  std::vector<uint8_t> badState = good;
  // Skips the record's kind byte and the generator's four-byte words to reach the front position.
  badState[matchAt + 1 + 4 * kRandomWords] = 9;  // front no longer three ahead of rear
  std::vector<uint8_t> frameFirst;
  EncodeHeader("sample.level", 1, &frameFirst);
  EncodeRecord(Make(RecordKind::Frame, 10), nullptr, &frameFirst);
  std::vector<uint8_t> lookTooSlow;
  EncodeHeader("sample.level", 1, &lookTooSlow);
  EncodeRecord(Make(RecordKind::Look, FloatBits(0.0f), 0), nullptr, &lookTooSlow);
  std::vector<uint8_t> backwards = good;
  // Past Match (127 bytes) come Frame (5), Motion (9), Button (3) and KeyUp (2), which puts the
  // second Frame at 43 + 146 = 189. Its clock follows the kind byte, low byte first, so offset 2
  // is the 0x09 of 0x09da.
  const size_t secondFrame = matchAt + 127 + 5 + 9 + 3 + 2;
  backwards[secondFrame + 2] = 0;  // its clock 2522 (0x09da) becomes 218, before the first frame's
  // Pointer positions and window sizes beyond what the window system reports.
  auto afterReshape = [](Record event) {
    std::vector<uint8_t> b;
    EncodeHeader("sample.level", 1, &b);
    EncodeRecord(Make(RecordKind::Reshape, 800, 600), nullptr, &b);
    EncodeRecord(event, nullptr, &b);
    return b;
  };
  // The 27-byte header and the 9-byte Reshape put the event under test at byte 36.
  const std::string secondRecord = "at byte 36";
  // The byte in a message is where the faulty record or field starts, not where reading stopped.
  // Cutting one byte off the end therefore reports size - 6, the start of the six-byte Look, and a
  // NUL at byte 9 reports byte 7, where the name begins. The limits are tried one step outside:
  // 32768 is refused where EveryKind has 32767 accepted.
  const Case cases[] = {
      {"empty", {}, "not a Vexbolt recording"},
      {"garbage", {'G', 'I', 'F', '8', '9', 'a'}, "not a Vexbolt recording"},
      {"version 0", with(4, {0, 0}), "recording version 0, this program plays versions 1 to 2"},
      {"later version", with(4, {3, 0}), "recording version 3, this program plays versions 1 to 2"},
      {"header cut in the name", cut(10), "truncated header at byte 7"},
      {"no level name", with(6, {0}), "bad level name length at byte 6"},
      {"NUL in the level name", with(9, {0}), "NUL in the level name at byte 7"},
      {"record cut short", cut(good.size() - 1), "truncated record at byte " + std::to_string(good.size() - 6)},
      {"look settings out of range", lookTooSlow, "bad look settings at byte 27"},
      {"generator state cut short", cut(matchAt + 20), "truncated record at byte " + std::to_string(matchAt)},
      {"unknown record", with(header, {'Z'}), "unknown record at byte " + std::to_string(header)},
      {"bad generator state", badState, "bad generator state at byte " + std::to_string(matchAt)},
      {"frame outside a match", frameFirst, "frame outside a match at byte 27"},
      {"clock running backwards", backwards, "bad clock reading at byte " + std::to_string(secondFrame)},
      {"pointer x at INT32_MIN", afterReshape(Make(RecordKind::Motion, INT32_MIN, 300)),
       "bad pointer position " + secondRecord},
      {"pointer y past 16 bits", afterReshape(Make(RecordKind::Motion, 400, 32768)),
       "bad pointer position " + secondRecord},
      {"negative window width", afterReshape(Make(RecordKind::Reshape, -1, 600)), "bad window size " + secondRecord},
      {"window height past 16 bits", afterReshape(Make(RecordKind::Reshape, 800, 32768)),
       "bad window size " + secondRecord},
  };
  for (const Case& c : cases) {
    Recording got;
    std::string error;
    EXPECT_FALSE(ParseRecording(c.bytes.data(), c.bytes.size(), &got, &error)) << c.name;
    // Only the start of the message is compared, so the reader may add more after the reason.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
  }
}

TEST(ReplayOptions, FlagsAreTakenOutAndTheRestKept) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    ReplayMode mode;
    const char* file;
    bool json;
    std::vector<std::string> rest;
  };
  // The JSON flag may stand before --timedemo but is refused with another mode, and two modes
  // together are refused as well.
  const Case cases[] = {
      {{"vexbolt", "arena.level"}, true, ReplayMode::None, nullptr, false, {"vexbolt", "arena.level"}},
      {{"vexbolt", "--record", "a.vxr", "arena.level"}, true, ReplayMode::Record, "a.vxr", false,
       {"vexbolt", "arena.level"}},
      {{"vexbolt", "--play", "a.vxr"}, true, ReplayMode::Play, "a.vxr", false, {"vexbolt"}},
      {{"vexbolt", "--timedemo-json", "--timedemo", "a.vxr"}, true, ReplayMode::Timedemo, "a.vxr", true,
       {"vexbolt"}},
      {{"vexbolt", "--play"}, false, ReplayMode::None, nullptr, false, {}},
      {{"vexbolt", "--play", "a.vxr", "--record", "b.vxr"}, false, ReplayMode::None, nullptr, false, {}},
      {{"vexbolt", "--record", "b.vxr", "--timedemo-json"}, false, ReplayMode::None, nullptr, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    // The pointers lead into the strings of the case table, which outlive the call.
    // TakeReplayOptions may move pointers within `argv`, but the table must keep its text.
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int argc = int(c.args.size());
    ReplayOptions options;
    testing::internal::CaptureStderr();
    const bool ok = TakeReplayOptions(&argc, argv.data(), &options);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(ok, c.ok) << c.args[1];
    if (!ok) {
      // A refusal prints exactly one line. What it leaves in the options and in `argc` is not
      // checked.
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      continue;
    }
    EXPECT_EQ(options.mode, c.mode) << c.args[1];
    EXPECT_EQ(options.json, c.json) << c.args[1];
    if (c.file != nullptr) {
      EXPECT_STREQ(options.file, c.file);
    }
    ASSERT_EQ(argc, int(c.rest.size()));
    for (int i = 0; i < argc; ++i) EXPECT_EQ(argv[size_t(i)], c.rest[size_t(i)]);
    // The shortened list must again end in null, as C programs expect of argv[argc].
    EXPECT_EQ(argv[size_t(argc)], nullptr);
  }
}

}  // namespace
