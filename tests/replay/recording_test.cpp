// The recording format: what the writer puts down the reader gives back, every kind of bad file
// is refused with its reason, and the replay flags are taken out of the command line.
#include "replay/recording.h"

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

#include "app/player_input.h"
#include "app/versus_bytes.h"
#include "replay/replay.h"
#include "tests/temp_folder.h"

namespace {

// Seven draws move the generator off its freshly seeded position, so a reader that merely reseeded
// would not match. The result is the same on each call, which lets tests build the expected state
// again. It reseeds the program's own generator as a side effect.
RandomState SomeState() {
  SeedRandom(42);
  for (int i = 0; i < 7; ++i) NextRandom();
  return SaveRandom();
}

// The meaning of `a`, `b` and `hash` depends on the kind. Fields a kind does not use stay 0, and
// ExpectSame compares them too, so the reader must also leave them at 0.
Record Make(RecordKind kind, int32_t a = 0, int32_t b = 0, uint64_t hash = 0) {
  Record r;
  r.kind = kind;
  r.a = a;
  r.b = b;
  r.hash = hash;
  return r;
}

// A Look record carries a float inside the integer field `a`. Copying the bytes keeps the exact
// pattern, where a cast would round: 2.5f becomes 0x40200000, not 2.
int32_t FloatBits(float value) {
  int32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

// One match with every kind of record, as the recorder writes it.
std::vector<Record> EveryKind() {
  // BadFilesAreRefusedWithTheirReason computes byte offsets from this order, so inserting or
  // moving a record here means updating them. The clock readings must rise (2500, 2522, 2600), or
  // the reader refuses the file. The pointer position sits on the last accepted values, since
  // 32768 is refused.
  return {Make(RecordKind::Reshape, 800, 600),   Make(RecordKind::Special, 101),
          Make(RecordKind::KeyDown, 13),         Make(RecordKind::Match, 0),
          Make(RecordKind::Frame, 2500),         Make(RecordKind::Motion, -32767, 32767),
          Make(RecordKind::Button, 2, 1),        Make(RecordKind::KeyUp, 255),
          Make(RecordKind::Frame, 2522),         Make(RecordKind::Hash, 0, 0, 0xfedcba9876543210ull),
          Make(RecordKind::Tick, 2600),          Make(RecordKind::KeyDown, 'q'),
          Make(RecordKind::Look, FloatBits(2.5f), 1)};
}

// The state is offered for every record, but it is the Match record that needs it; other kinds are
// encoded elsewhere in these tests with a null state. The name and checksum here are the ones
// ExpectSame looks for.
std::vector<uint8_t> Encode(const std::vector<Record>& records, const RandomState& state) {
  std::vector<uint8_t> bytes;
  EncodeHeader("sample.level", 0x0123456789abcdefull, &bytes);
  for (const Record& r : records) EncodeRecord(r, &state, &bytes);
  return bytes;
}

// The ASSERTs guard the indexing that follows them. In a helper they end this function alone, so
// the calling test carries on after a failure here.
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
  // EveryKind holds a single Match record, so exactly one saved generator state must come back. It
  // is compared field by field: the words, then the two positions into them.
  ASSERT_EQ(got.matchStarts.size(), 1u);
  EXPECT_EQ(std::memcmp(got.matchStarts[0].words, state.words, sizeof(state.words)), 0);
  EXPECT_EQ(got.matchStarts[0].front, state.front);
  EXPECT_EQ(got.matchStarts[0].rear, state.rear);
}

TEST(Recording, WrittenFileReadsBackRecordByRecord) {
  const RandomState state = SomeState();
  // The process id keeps test processes that run at the same time from writing to each other's
  // file.
  const std::string path = "/tmp/vexbolt-recording-test-" + std::to_string(getpid());
  {
    // The inner scope destroys the writer before the file is read, so this covers a finished
    // recording. WriterKeepsNetworkTicksAndCutsLongNames covers reading while the writer is still
    // open.
    RecordingWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path.c_str(), "sample.level", 0x0123456789abcdefull, &error)) << error;
    for (const Record& r : EveryKind()) writer.Write(r, &state);
  }
  Recording got;
  std::string error;
  EXPECT_TRUE(ReadRecordingFile(path.c_str(), &got, &error)) << error;
  ExpectSame(got, EveryKind(), state);
  // With the file gone, the same path checks the error for a file that cannot be opened, as
  // opposed to one that opens and is refused for its contents.
  unlink(path.c_str());
  EXPECT_FALSE(ReadRecordingFile(path.c_str(), &got, &error));
  EXPECT_EQ(error, "cannot open the file");
}

// Version 1 (the checksum of the arena alone) is still read, and says so.
TEST(Recording, VersionOneIsRead) {
  std::vector<uint8_t> bytes;
  // The last argument overrides the version put in the header; without it the header gets the
  // current one.
  EncodeHeader("sample.level", 7, &bytes, 1);
  // A Tick record holds no generator state, so null is enough here.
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
  // A header with no records after it already counts as a recording, so this is the smallest file
  // the writer may replace.
  EncodeHeader("old.level", 3, &ours);
  const std::string level = "resources/arena.3ds\n";
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;  // puts the thing at the path
    bool replaced;
    std::string keeps;  // the bytes a refused regular file still holds
  };
  // `write` returns a function that puts the given bytes at a path. The inner lambda holds its own
  // copy of the bytes, because it runs later, from the case table, when the argument is gone.
  auto write = [](const std::string& bytes) {
    return [bytes](const std::string& path) { std::ofstream(path, std::ios::binary) << bytes; };
  };
  // "VXR" is one byte shorter than the four that open a recording, so a partial match must not be
  // enough to overwrite a file. For the pipe, a plain open for writing would wait for a reader
  // that does not exist here, so a writer that opened first and checked afterwards would hang the
  // test.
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
    // A successful Open must already leave a readable file: no record is written, the writer is
    // still open, and the new level name must have taken the place of "old.level".
    if (c.replaced) {
      ASSERT_TRUE(ReadRecordingFile(path.c_str(), &got, &readError)) << c.name << ": " << readError;
      EXPECT_EQ(got.levelFileName, "sample.level") << c.name;
      continue;
    }
    EXPECT_EQ(error, "exists and is not a Vexbolt recording; it is left as it is") << c.name;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0) << c.name;
    // For the folder and the pipe it is enough that they still exist. Reading the pipe would
    // block, as nothing writes to it.
    if (!S_ISREG(st.st_mode)) continue;
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.keeps) << c.name;
  }
}

// A recording cut off after a whole record (a crash, a kill) is read up to there.
TEST(Recording, FileEndingAfterAnyWholeRecordIsRead) {
  const RandomState state = SomeState();
  const std::vector<Record> all = EveryKind();
  // The loop includes both ends: n = 0 is a bare header, which reads as a recording without
  // records, and n = 13 is the whole file. Cuts between the Match and its Hash leave a match open,
  // and that is accepted too.
  for (size_t n = 0; n <= all.size(); ++n) {
    const std::vector<Record> part(all.begin(), all.begin() + long(n));
    const std::vector<uint8_t> bytes = Encode(part, state);
    Recording got;
    std::string error;
    ASSERT_TRUE(ParseRecording(bytes.data(), bytes.size(), &got, &error)) << n << ": " << error;
    EXPECT_EQ(got.records.size(), n);
  }
}

// Two players' inputs for a tick; `step` makes each tick's differ.
std::vector<PlayerInput> TickInputs(int step) {
  // The order is host, then guest, so a caller that encodes one player gets the host's input.
  // These tests use steps 0 to 3, which keep the pitches between -0.6 and 1.047, inside the limit
  // the reader enforces.
  PlayerInput host;
  host.held = kHoldForward | kHoldLeft;
  host.actions = uint8_t(step % 2 == 0 ? kActionThrow : 0);
  host.yaw = -3.1415f + 0.25f * float(step);
  host.pitch = 1.047f;
  PlayerInput guest;
  guest.held = kHoldBack;
  guest.actions = kActionSwapWeapon | kActionWeapon2;
  guest.yaw = 0.5f;
  guest.pitch = -0.2f * float(step);
  return {host, guest};
}

// Recorded on the guest's side; the guest has no name.
LockstepStart TwoPlayers(const RandomState& state) { return LockstepStart{2, 1, {"Host", ""}, state, {}, {}}; }

// A network recording as the writer makes it: a two-player match of three ticks ended by its
// hash, then a match on another arena whose one player is the guest left alone, cut off after its
// first tick.
// `ends` gets the file size after each whole record.
std::vector<uint8_t> NetworkRecording(const RandomState& state, std::vector<size_t>* ends) {
  // `ends[i]` is both the end of one record and the start of the next: 0 is the end of the header,
  // 1 of the first match start, 2 to 4 of its ticks, 5 of the hash, 6 of the arena, 7 of the
  // second start and 8 of its tick. The tests below use these indexes, so a new record in the
  // middle shifts them.
  std::vector<uint8_t> bytes;
  EncodeHeader("sample.level", 5, &bytes);
  ends->push_back(bytes.size());
  EncodeLockstepStart(TwoPlayers(state), &bytes);
  ends->push_back(bytes.size());
  for (uint32_t tick = 0; tick < 3; ++tick) {
    EncodeLockstepTick(tick, TickInputs(int(tick)).data(), 2, &bytes);
    ends->push_back(bytes.size());
  }
  EncodeRecord(Make(RecordKind::Hash, 0, 0, 0x1122334455667788ull), nullptr, &bytes);
  ends->push_back(bytes.size());
  // The arena goes between the two matches because the reader refuses one while a match is open;
  // the hash just before it has closed the first.
  EncodeArena(RecordedArena{"/cache/0011223344556677/pit.level", 0x0011223344556677ull}, &bytes);
  ends->push_back(bytes.size());
  // The player count and local index are left at their defaults, which NetworkMatchReadsBack
  // expects to mean one player.
  LockstepStart alone;
  alone.names[0] = "Guest";
  alone.random = state;
  EncodeLockstepStart(alone, &bytes);
  ends->push_back(bytes.size());
  // Tick numbers start again at 0 with each match. A count of 1 encodes just the first of the two
  // inputs TickInputs returns.
  EncodeLockstepTick(0, TickInputs(3).data(), 1, &bytes);
  ends->push_back(bytes.size());
  return bytes;
}

// The angles are compared as bytes because == would miss a lost sign or a NaN. This does happen
// here: the guest's pitch at step 0 is -0.2f * 0, which is -0.0f, and == would take +0.0f for it.
void ExpectSameInput(const PlayerInput& got, const PlayerInput& want, size_t i) {
  EXPECT_EQ(got.held, want.held) << i;
  EXPECT_EQ(got.actions, want.actions) << i;
  EXPECT_EQ(std::memcmp(&got.yaw, &want.yaw, sizeof(float)), 0) << i;
  EXPECT_EQ(std::memcmp(&got.pitch, &want.pitch, sizeof(float)), 0) << i;
}

// A network match's records read back: its players, the local index, the generator state and
// every tick's inputs bit for bit; the file may end after any whole record of it, and nowhere else.
TEST(Recording, NetworkMatchReadsBack) {
  const RandomState state = SomeState();
  std::vector<size_t> ends;
  const std::vector<uint8_t> bytes = NetworkRecording(state, &ends);
  Recording got;
  std::string error;
  ASSERT_TRUE(ParseRecording(bytes.data(), bytes.size(), &got, &error)) << error;
  const RecordKind kinds[] = {RecordKind::LockstepMatch, RecordKind::LockstepTick, RecordKind::LockstepTick,
                              RecordKind::LockstepTick,  RecordKind::Hash,         RecordKind::Arena,
                              RecordKind::LockstepMatch, RecordKind::LockstepTick};
  ASSERT_EQ(got.records.size(), std::size(kinds));
  for (size_t i = 0; i < got.records.size(); ++i) EXPECT_EQ(got.records[i].kind, kinds[i]) << i;
  EXPECT_EQ(got.records[4].hash, 0x1122334455667788ull);
  ASSERT_EQ(got.lockstepStarts.size(), 2u);
  // For a match start, `a` is the index of its details in `lockstepStarts`. The records themselves
  // stay small, and the names and generator state live in that side list.
  const LockstepStart& two = got.lockstepStarts[size_t(got.records[0].a)];
  EXPECT_EQ(two.playerCount, 2);
  EXPECT_EQ(two.localIndex, 1);
  EXPECT_EQ(two.names[0], "Host");
  EXPECT_EQ(two.names[1], "");
  EXPECT_EQ(std::memcmp(two.random.words, state.words, sizeof(state.words)), 0);
  EXPECT_EQ(two.random.front, state.front);
  ASSERT_EQ(got.arenas.size(), 1u);
  EXPECT_EQ(got.arenas[0].levelFileName, "/cache/0011223344556677/pit.level");
  EXPECT_EQ(got.arenas[0].checksum, 0x0011223344556677ull);
  const LockstepStart& one = got.lockstepStarts[size_t(got.records[6].a)];
  EXPECT_EQ(one.playerCount, 1);
  EXPECT_EQ(one.names[0], "Guest");
  // Ticks 0, 1, 2 of the first match with two inputs each, then tick 0 of the second with one.
  const int ticks[][3] = {{1, 0, 0}, {2, 1, 1}, {3, 2, 2}, {7, 0, 3}};  // record, tick, step
  // For a tick, `a` is its number within the match and `b` is where its inputs begin in the shared
  // `inputs` list, one entry per player in player order. Record 7 belongs to the second match,
  // which has one player.
  for (const auto& t : ticks) {
    const Record& record = got.records[size_t(t[0])];
    EXPECT_EQ(record.a, t[1]);
    const std::vector<PlayerInput> want = TickInputs(t[2]);
    const size_t players = t[0] == 7 ? 1 : 2;
    ASSERT_LE(size_t(record.b) + players, got.inputs.size());
    for (size_t p = 0; p < players; ++p) ExpectSameInput(got.inputs[size_t(record.b) + p], want[p], p);
  }
  // Three ticks of two players and one tick of one player: 3 * 2 + 1 = 7.
  EXPECT_EQ(got.inputs.size(), 7u);
  // Each possible file length is tried, so a cut inside any field must be noticed. The list of
  // record ends decides which lengths may be read.
  for (size_t size = 0; size <= bytes.size(); ++size) {
    const bool whole = std::find(ends.begin(), ends.end(), size) != ends.end();
    Recording part;
    EXPECT_EQ(ParseRecording(bytes.data(), size, &part, &error), whole || size > ends.back()) << size;
    // A cut inside the header is refused with a different reason, so the "truncated record"
    // wording is required just past the header's end.
    if (!whole && size > ends.front()) {
      EXPECT_EQ(error.rfind("truncated record", 0), 0u) << size << ": " << error;
    }
  }
}

// The recorder's network calls reach the file, flushed at every tick: what a killed game leaves
// reads back. A name longer than the file keeps is cut, not refused.
TEST(Recording, BotsReadBackWithTheirRules) {
  VersusRules rules;
  rules.on = true;
  rules.robots = false;
  rules.scoreLimit = 7;
  rules.timeLimit = 90;
  // Three different skills, so a reader that repeats the first one or changes their order is
  // caught.
  const std::vector<BotSkill> skills = {BotSkill::Easy, BotSkill::Hard, BotSkill::Normal};
  std::vector<uint8_t> bytes;
  EncodeHeader("sample.level", 5, &bytes);
  EncodeBots(RecordedBots{skills, rules}, &bytes);
  Recording got;
  std::string error;
  ASSERT_TRUE(ParseRecording(bytes.data(), bytes.size(), &got, &error)) << error;
  ASSERT_EQ(got.records.size(), 1u);
  EXPECT_EQ(got.records[0].kind, RecordKind::Bots);
  ASSERT_EQ(got.bots.size(), 1u);
  EXPECT_EQ(got.bots[0].skills, skills);
  EXPECT_TRUE(got.bots[0].rules.on);
  EXPECT_FALSE(got.bots[0].rules.robots);
  EXPECT_EQ(got.bots[0].rules.scoreLimit, 7);
  EXPECT_EQ(got.bots[0].rules.timeLimit, 90);
}

// A version 5 file gave all its bots one skill: read as that skill for each.
TEST(Recording, OneSkillOfAnOlderFileServesEveryBot) {
  std::vector<uint8_t> bytes;
  EncodeHeader("sample.level", 5, &bytes, kBotsRecordingVersion);
  // The record is put together by hand because EncodeBots writes a skill for each bot. The older
  // layout is the kind, the number of bots, one shared skill and then the rules.
  bytes.insert(bytes.end(), {uint8_t(RecordKind::Bots), 3, uint8_t(BotSkill::Hard)});
  // The rules have the same layout in both forms, so the shared encoder can write them.
  ByteWriter rules;
  WriteVersusRules(rules, VersusRules());
  bytes.insert(bytes.end(), rules.bytes.begin(), rules.bytes.end());
  Recording got;
  std::string error;
  ASSERT_TRUE(ParseRecording(bytes.data(), bytes.size(), &got, &error)) << error;
  ASSERT_EQ(got.bots.size(), 1u);
  EXPECT_EQ(got.bots[0].skills, std::vector<BotSkill>(3, BotSkill::Hard));
}

// Network records are read back while the writer is still open, which works only if the tick has
// already reached the file. The player name is 20 characters over the limit: the reader refuses
// longer names, so the writer has to cut them or the recording could not be read.
TEST(Recording, WriterKeepsNetworkTicksAndCutsLongNames) {
  TempFolder folder;
  ASSERT_FALSE(folder.path.empty());
  const std::string path = folder.File("net.vxr");
  RecordingWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(path.c_str(), "sample.level", 9, &error)) << error;
  LockstepStart start = TwoPlayers(SomeState());
  start.names[0] = std::string(kMaxRecordedName + 20, 'n');
  // The arena must come before the match start, since the reader refuses one inside a match.
  writer.WriteArena(RecordedArena{"sample.level", 9});
  writer.WriteLockstepStart(start);
  writer.WriteLockstepTick(0, TickInputs(0).data(), 2);
  Recording got;
  ASSERT_TRUE(ReadRecordingFile(path.c_str(), &got, &error)) << error;  // the writer is still open
  ASSERT_EQ(got.records.size(), 3u);
  EXPECT_EQ(got.version, kRecordingVersion);
  EXPECT_EQ(got.arenas.size(), 1u);
  EXPECT_EQ(got.lockstepStarts[0].names[0], std::string(kMaxRecordedName, 'n'));
  EXPECT_EQ(got.inputs.size(), 2u);
}

// A network match of any number of players up to the most reads back whole: its count, every
// name and every player's input of a tick.
TEST(Recording, NetworkMatchesOfOneToFourPlayersReadBack) {
  for (int count = 1; count <= kMaxPlayers; ++count) {
    SCOPED_TRACE(testing::Message() << count << " players");
    // The local player is the last one, so for more than one player an index that falls back to 0
    // shows up.
    LockstepStart start{count, count - 1, {}, SomeState(), {}, {}};
    // The rules change with the count, so values left over or defaulted are noticed: for 3 players
    // they are false, true, 13 and 180.
    start.versus = VersusRules{count % 2 == 0, count != 2, 10 + count, 60 * count};
    // The places the players leave are the bots', each its own skill.
    for (int bot = count; bot < kMaxPlayers; ++bot) start.botSkills.push_back(BotSkill(bot % kBotSkills));
    std::vector<PlayerInput> inputs;
    for (int player = 0; player < count; ++player) {
      start.names[player] = "P" + std::to_string(player + 1);
      // Players alternate between the host's and the guest's input, each at a step of its own, so
      // no two inputs are equal and a swapped pair is caught. Player 2 gets the host's input of
      // step 2, player 3 the guest's of step 3.
      inputs.push_back(TickInputs(player)[size_t(player % 2)]);
    }
    std::vector<uint8_t> bytes;
    EncodeHeader("sample.level", 5, &bytes);
    EncodeLockstepStart(start, &bytes);
    EncodeLockstepTick(0, inputs.data(), count, &bytes);
    Recording got;
    std::string error;
    ASSERT_TRUE(ParseRecording(bytes.data(), bytes.size(), &got, &error)) << error;
    ASSERT_EQ(got.lockstepStarts.size(), 1u);
    EXPECT_EQ(got.lockstepStarts[0].playerCount, count);
    EXPECT_EQ(got.lockstepStarts[0].localIndex, count - 1);
    for (int player = 0; player < count; ++player) EXPECT_EQ(got.lockstepStarts[0].names[player], start.names[player]);
    const VersusRules& rules = got.lockstepStarts[0].versus;
    EXPECT_EQ(rules.on, start.versus.on);
    EXPECT_EQ(rules.robots, start.versus.robots);
    EXPECT_EQ(rules.scoreLimit, start.versus.scoreLimit);
    EXPECT_EQ(rules.timeLimit, start.versus.timeLimit);
    EXPECT_EQ(got.lockstepStarts[0].botSkills, start.botSkills);
    ASSERT_EQ(got.inputs.size(), size_t(count));
    for (int player = 0; player < count; ++player) ExpectSameInput(got.inputs[size_t(player)], inputs[size_t(player)], size_t(player));
  }
}

// A version 3 network start carries no mode: its match is co-op, and it reads as it always did.
TEST(Recording, AVersionThreeNetworkStartReadsAsCoop) {
  LockstepStart start = TwoPlayers(SomeState());
  // Versus is switched on before encoding, so the co-op result below can come only from the
  // reader's default and not from bytes left in the file.
  start.versus.on = true;
  std::vector<uint8_t> bytes;
  EncodeHeader("sample.level", 5, &bytes, 3);
  EncodeLockstepStart(start, &bytes);
  // EncodeLockstepStart writes the current layout whatever the header says. The start ends with
  // the rules and the bot count, one byte here as there are no bots. It must be the last record in
  // the buffer when it is cut, so the tick is added afterwards.
  bytes.resize(bytes.size() - kVersusRulesSize - 1);  // as version 3 wrote it: no rules, no bots
  EncodeLockstepTick(0, TickInputs(0).data(), 2, &bytes);
  Recording got;
  std::string error;
  ASSERT_TRUE(ParseRecording(bytes.data(), bytes.size(), &got, &error)) << error;
  ASSERT_EQ(got.lockstepStarts.size(), 1u);
  EXPECT_FALSE(got.lockstepStarts[0].versus.on);
  EXPECT_EQ(got.inputs.size(), 2u);
}

TEST(Recording, BadFilesAreRefusedWithTheirReason) {
  const RandomState state = SomeState();
  const std::vector<uint8_t> good = Encode(EveryKind(), state);
  // The header is 4 bytes that mark the file, 2 of version, 1 of name length, the 12 characters of
  // "sample.level" and 8 of checksum, 27 in all. This is why many expected errors name byte 27.
  // Another level name would move every offset below.
  const size_t header = 4 + 2 + 1 + 12 + 8;
  const size_t matchAt = header + 9 + 5 + 2;  // after reshape, special and key records
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string error;
  };
  // Overwrites bytes in place and keeps the length, so later offsets stay valid. The replacement
  // has to fit inside the file.
  auto with = [&](size_t at, std::vector<uint8_t> replacement) {
    std::vector<uint8_t> b = good;
    std::copy(replacement.begin(), replacement.end(), b.begin() + long(at));
    return b;
  };
  auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + long(size)); };
  std::vector<uint8_t> badState = good;
  // After the kind byte come the words at 4 bytes each, then one byte for front and one for rear,
  // which makes the Match record 127 bytes long.
  badState[matchAt + 1 + 4 * kRandomWords] = 9;  // front no longer three ahead of rear
  std::vector<uint8_t> frameFirst;
  EncodeHeader("sample.level", 1, &frameFirst);
  // No Match record comes first, so there is no match for this frame to belong to.
  EncodeRecord(Make(RecordKind::Frame, 10), nullptr, &frameFirst);
  std::vector<uint8_t> lookTooSlow;
  EncodeHeader("sample.level", 1, &lookTooSlow);
  EncodeRecord(Make(RecordKind::Look, FloatBits(0.0f), 0), nullptr, &lookTooSlow);
  std::vector<uint8_t> backwards = good;
  // Skips the Match (127 bytes), the first Frame (5), the Motion (9), the Button (3) and the KeyUp
  // (2). With matchAt at 43 this gives 189. The clock is stored low byte first after the kind, so
  // offset 2 holds its 0x09.
  const size_t secondFrame = matchAt + 127 + 5 + 9 + 3 + 2;
  backwards[secondFrame + 2] = 0;  // its clock 2522 (0x09da) becomes 218, before the first frame's
  // Pointer positions and window sizes beyond what the window system reports.
  auto afterReshape = [](Record event) {
    // The event under test follows a valid window size, so the refusal can only be due to the
    // event itself.
    std::vector<uint8_t> b;
    EncodeHeader("sample.level", 1, &b);
    EncodeRecord(Make(RecordKind::Reshape, 800, 600), nullptr, &b);
    EncodeRecord(event, nullptr, &b);
    return b;
  };
  // The 27-byte header and the 9-byte Reshape record put the second record at 36.
  const std::string secondRecord = "at byte 36";
  // Network matches: the good two-player file with one part changed.
  std::vector<size_t> ends;
  const std::vector<uint8_t> network = NetworkRecording(state, &ends);
  // The end of one record is the start of the next: `ends[1]` closes the match start and so is
  // where tick 0 begins, and `ends[4]` closes tick 2 and is where the hash begins.
  const size_t netStart = ends[0], firstTick = ends[1], secondTick = ends[2], netHash = ends[4];
  auto netWith = [&](size_t at, std::vector<uint8_t> replacement) {
    std::vector<uint8_t> b = network;
    std::copy(replacement.begin(), replacement.end(), b.begin() + long(at));
    return b;
  };
  auto netCut = [&](size_t size) { return std::vector<uint8_t>(network.begin(), network.begin() + long(size)); };
  auto netThen = [&](size_t size, const Record& record) {
    std::vector<uint8_t> b = netCut(size);
    EncodeRecord(record, &state, &b);
    return b;
  };
  // Cut right after the first start, the file has an open match without ticks when the second
  // start arrives.
  std::vector<uint8_t> secondStart = netCut(firstTick);
  EncodeLockstepStart(TwoPlayers(state), &secondStart);
  std::vector<uint8_t> tickAlone;
  EncodeHeader("sample.level", 1, &tickAlone);
  EncodeLockstepTick(0, TickInputs(0).data(), 2, &tickAlone);
  std::vector<uint8_t> longName = netCut(netStart);  // refused before the rest is read
  // The fields are the kind, one player, local index 0 and a name length one over the limit. The
  // full name follows, so the refusal must come from the length and not from missing bytes.
  longName.insert(longName.end(), {'N', 1, 0, uint8_t(kMaxRecordedName + 1)});
  longName.insert(longName.end(), kMaxRecordedName + 1, 'n');
  std::vector<uint8_t> versionTwo = network;
  // The version's low byte is stored first, so changing this one is enough. The records stay as
  // they were, and the version alone must make the network start unknown.
  versionTwo[4] = 2;
  // A tick record opens with its kind and a 4-byte tick number. Within an input, held is at 0,
  // actions at 1, yaw at 2 and pitch at 6. The NaN case writes 0x7fc00000 over the yaw, and the
  // pitch case writes 0x40000000, which is 2.0.
  const size_t hostInput = firstTick + 5;  // held, actions, yaw, pitch
  const std::string atStart = "at byte " + std::to_string(netStart);
  const std::string atFirstTick = "at byte " + std::to_string(firstTick);
  // A file naming two hard bots after its header, in `version`; one of its bytes changed, or cut.
  auto botsIn = [](uint16_t version) {
    std::vector<uint8_t> b;
    EncodeHeader("sample.level", 5, &b, version);
    EncodeBots(RecordedBots{{BotSkill::Hard, BotSkill::Hard}, VersusRules()}, &b);
    return b;
  };
  auto botsWith = [&](size_t offset, uint8_t value) {
    std::vector<uint8_t> b = botsIn(kRecordingVersion);
    // 27 is the header size. From there offset 0 is the kind, 1 the bot count, 2 and 3 the two
    // skills, and the rules begin at 4.
    b[27 + offset] = value;
    return b;
  };
  auto botsCut = [&](size_t payload) {
    std::vector<uint8_t> b = botsIn(kRecordingVersion);
    // `payload` counts the kind byte too, so 4 + kVersusRulesSize - 1 stops one byte short of the
    // complete record.
    b.resize(27 + payload);
    return b;
  };
  // The match start ends with front, rear, the rules and a bot count byte, so those cases count
  // back from firstTick. The score limit is 2 bytes at -7 and the time limit 4 bytes at -5: 0x81,
  // 0x51, 1, 0 is 0x15181, or 86401 seconds, one more than a day. Three bots fail because two
  // players leave two places.
  const Case cases[] = {
      {"empty", {}, "not a Vexbolt recording"},
      {"garbage", {'G', 'I', 'F', '8', '9', 'a'}, "not a Vexbolt recording"},
      {"version 0", with(4, {0, 0}), "recording version 0, this program plays versions 1 to 6"},
      {"later version", with(4, {7, 0}), "recording version 7, this program plays versions 1 to 6"},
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
      {"network records in a version 2 file", versionTwo, "unknown record " + atStart},
      {"no players", netWith(netStart + 1, {0}), "bad player count " + atStart},
      {"five players", netWith(netStart + 1, {uint8_t(kMaxPlayers + 1)}), "bad player count " + atStart},
      {"local player past the players", netWith(netStart + 2, {2}), "bad local player " + atStart},
      {"over-long name", longName, "bad player name length " + atStart},
      {"name cut short", netCut(netStart + 5), "truncated record " + atStart},
      {"bad generator state in a network start", netWith(firstTick - kVersusRulesSize - 3, {9}),
       "bad generator state " + atStart},
      {"mode neither co-op nor versus", netWith(firstTick - kVersusRulesSize - 1, {2}), "bad match rules " + atStart},
      {"score limit 0", netWith(firstTick - 7, {0, 0}), "bad match rules " + atStart},
      {"time limit past a day", netWith(firstTick - 5, {0x81, 0x51, 1, 0}), "bad match rules " + atStart},
      {"bots past the places the players leave", netWith(firstTick - 1, {3}), "bad bot count " + atStart},
      {"rules cut short", netCut(firstTick - 3), "truncated record " + atStart},
      {"network start inside a network match", secondStart, "network match start inside a match " + atFirstTick},
      {"network start inside a match", [&] {
         // The cut falls right after the Match record, which leaves an ordinary match open. A
         // network start must be refused there as it is inside a network match.
         std::vector<uint8_t> b = cut(matchAt + 127);
         EncodeLockstepStart(TwoPlayers(state), &b);
         return b;
       }(), "network match start inside a match at byte " + std::to_string(matchAt + 127)},
      {"arena inside a network match", [&] {
         // No tick has been read yet: the start alone is enough to open the match and shut out
         // other records.
         std::vector<uint8_t> b = netCut(firstTick);
         EncodeArena(RecordedArena{"pit.level", 1}, &b);
         return b;
       }(), "record inside a network match " + atFirstTick},
      {"arena inside a match", [&] {
         std::vector<uint8_t> b = cut(matchAt + 127);
         EncodeArena(RecordedArena{"pit.level", 1}, &b);
         return b;
       }(), "arena inside a match at byte " + std::to_string(matchAt + 127)},
      {"arena without a name", netWith(ends[5] + 1, {0}), "bad level name length at byte " + std::to_string(ends[5])},
      {"arena in a version 3 file", [&] {
         // The arena record itself is well formed. The header's version 3 is what makes its kind
         // unknown.
         std::vector<uint8_t> b;
         EncodeHeader("sample.level", 5, &b, 3);
         EncodeArena(RecordedArena{"pit.level", 1}, &b);
         return b;
       }(), "unknown record at byte 27"},
      {"tick outside a network match", tickAlone, "tick outside a network match at byte 27"},
      {"no bots", botsWith(1, 0), "bad bot count at byte 27"},
      {"four bots", botsWith(1, 4), "bad bot count at byte 27"},
      {"a fourth skill", botsWith(2, 3), "bad bot skill at byte 27"},
      {"the second bot's skill a fourth", botsWith(3, 3), "bad bot skill at byte 27"},
      {"bots' rules cut short", botsCut(4 + kVersusRulesSize - 1), "truncated record at byte 27"},
      {"bots in a version 4 file", botsIn(4), "unknown record at byte 27"},
      {"bots inside a match", [&] {
         // The bots are valid and the version is current, so the open match is the one reason to
         // refuse them.
         std::vector<uint8_t> b = cut(matchAt + 127);
         EncodeBots(RecordedBots{{BotSkill::Hard, BotSkill::Hard}, VersusRules()}, &b);
         return b;
       }(), "bots inside a match at byte " + std::to_string(matchAt + 127)},
      {"tick after its match's hash", [&] {
         // Tick 3 would be the next in order, so it is refused because the hash has closed the
         // match and not because of its number.
         std::vector<uint8_t> b = netCut(ends[5]);
         EncodeLockstepTick(3, TickInputs(0).data(), 2, &b);
         return b;
       }(), "tick outside a network match at byte " + std::to_string(ends[5])},
      {"first tick not 0", netWith(firstTick + 1, {1}), "tick out of order " + atFirstTick},
      {"tick repeated", netWith(secondTick + 1, {0}), "tick out of order at byte " + std::to_string(secondTick)},
      {"tick skipped", netWith(secondTick + 1, {2}), "tick out of order at byte " + std::to_string(secondTick)},
      {"unknown held bit", netWith(hostInput, {0x10}), "bad player input " + atFirstTick},
      {"unknown action bit", netWith(hostInput + 1, {0x80}), "bad player input " + atFirstTick},
      {"yaw not a number", netWith(hostInput + 2, {0, 0, 0xc0, 0x7f}), "bad player input " + atFirstTick},
      {"guest's pitch past the limit", netWith(hostInput + kPlayerInputSize + 6, {0, 0, 0, 0x40}),
       "bad player input " + atFirstTick},
      {"inputs cut short", netCut(secondTick - 1), "truncated record " + atFirstTick},
      {"event inside a network match", netThen(secondTick, Make(RecordKind::KeyDown, 27)),
       "record inside a network match at byte " + std::to_string(secondTick)},
      {"frame inside a network match", netThen(secondTick, Make(RecordKind::Frame, 3000)),
       "record inside a network match at byte " + std::to_string(secondTick)},
      {"hash after a network match's hash", netThen(netHash + 9, Make(RecordKind::Hash)),
       "match hash outside a match at byte " + std::to_string(netHash + 9)},
  };
  for (const Case& c : cases) {
    Recording got;
    std::string error;
    EXPECT_FALSE(ParseRecording(c.bytes.data(), c.bytes.size(), &got, &error)) << c.name;
    // The expected text has to be found at position 0, so a case may give just the beginning of
    // the message while the reader adds more after it.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
  }
}

// Runs command lines through TakeReplayOptions and checks both the options found and what is left
// in argv. A refused line must print exactly one line of error.
TEST(ReplayOptions, FlagsAreTakenOutAndTheRestKept) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    ReplayMode mode;
    const char* file;
    bool json;
    std::vector<std::string> rest;
    // Stays 0 in the cases that do not give a frame count, which is also the value expected from
    // the options when the flag is absent.
    int syncFrames = 0;
  };
  // The frame count is accepted at 8 and 64 and refused at 0, 65 and "8x", so trailing characters
  // are not ignored. Flags may come in either order, but --timedemo-json is refused with --record
  // and --synctest-frames with --timedemo. Two modes together are refused too.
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
      {{"vexbolt", "--synctest", "a.vxr", "arena.level"}, true, ReplayMode::SyncTest, "a.vxr", false,
       {"vexbolt", "arena.level"}},
      {{"vexbolt", "--synctest-frames", "8", "--synctest", "a.vxr"}, true, ReplayMode::SyncTest, "a.vxr", false,
       {"vexbolt"}, 8},
      {{"vexbolt", "--synctest", "a.vxr", "--synctest-frames", "64"}, true, ReplayMode::SyncTest, "a.vxr", false,
       {"vexbolt"}, 64},
      {{"vexbolt", "--synctest", "a.vxr", "--synctest-frames", "0"}, false, ReplayMode::None, nullptr, false, {}},
      {{"vexbolt", "--synctest", "a.vxr", "--synctest-frames", "65"}, false, ReplayMode::None, nullptr, false, {}},
      {{"vexbolt", "--synctest", "a.vxr", "--synctest-frames", "8x"}, false, ReplayMode::None, nullptr, false, {}},
      {{"vexbolt", "--synctest", "a.vxr", "--synctest-frames"}, false, ReplayMode::None, nullptr, false, {}},
      {{"vexbolt", "--timedemo", "a.vxr", "--synctest-frames", "8"}, false, ReplayMode::None, nullptr, false, {}},
      {{"vexbolt", "--synctest", "a.vxr", "--play", "b.vxr"}, false, ReplayMode::None, nullptr, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    // The pointers lead straight into the case's own strings, which outlive the call. The cast is
    // needed because argv has the non-const type that main receives.
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    // As in main, a null pointer follows the last argument and is not counted in argc.
    argv.push_back(nullptr);
    int argc = int(c.args.size());
    ReplayOptions options;
    testing::internal::CaptureStderr();
    const bool ok = TakeReplayOptions(&argc, argv.data(), &options);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(ok, c.ok) << c.args[1];
    if (!ok) {
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      // After a refusal neither the options nor the remaining arguments are checked, so the other
      // columns of those cases are fillers.
      continue;
    }
    EXPECT_EQ(options.mode, c.mode) << c.args[1];
    EXPECT_EQ(options.json, c.json) << c.args[1];
    EXPECT_EQ(options.syncFrames, c.syncFrames) << c.args[1];
    if (c.file != nullptr) {
      EXPECT_STREQ(options.file, c.file);
    }
    // The count must match before the loop, which indexes both lists by argc.
    ASSERT_EQ(argc, int(c.rest.size()));
    for (int i = 0; i < argc; ++i) EXPECT_EQ(argv[size_t(i)], c.rest[size_t(i)]);
    // Taking flags out shortens the list, so the closing null has to move down with it. For
    // --record a.vxr arena.level, argc goes from 4 to 2 and argv[2] must be null.
    EXPECT_EQ(argv[size_t(argc)], nullptr);
  }
}

}  // namespace
