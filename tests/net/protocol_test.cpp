/*
 * Checks how packets become bytes and come back, and which bytes the parser turns down. One list
 * of good packets feeds several tests, which write them with WritePacket and read them whole, cut,
 * lengthened or spoiled at a known offset, so that a refusal can be put down to that one change.
 * The offsets are written out by hand, so a field that moves in the packet must move here too.
 * ParsePacket also takes the current tick: the list's ticks lie near 100, the tick usually passed,
 * because packets too far from it are dropped. Other tests hold the layout table against the
 * README and try names, yaws and ticks at their limits.
 */
#include "net/protocol.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "render/camera.h"

namespace {

// A match number whose four bytes differ, so a field read from the wrong place shows.
constexpr uint32_t kMatch = 0x04030201;

// Bytes of an input packet: its run count, then its first run's player, first tick, count and
// first input's held keys, actions and yaw.
constexpr size_t kRunCountAt = 34, kRunPlayerAt = 35, kRunTickAt = 36, kRunInputsAt = 40;
// Offsets count from the kind at byte 0. The run's first tick fills bytes 36 to 39, its one-byte
// count is at 40, and the first input's yaw fills 43 to 46.
constexpr size_t kHeldAt = 41, kActionsAt = 42, kYawAt = 43;

// One run of player 1's inputs from `firstTick`, `count` of them.
Packet InputAt(uint32_t firstTick, size_t count) {
  // `count` must be at least 1, since the first input is filled in below; the others keep their
  // defaults.
  Packet packet;
  packet.kind = PacketKind::Input;
  packet.input.match = kMatch;
  // Different for each player, so swapped acks would show: from tick 100 they are 100, 101, 102
  // and 103. Near UINT32_MAX the unsigned sum wraps round, which is well defined.
  for (int player = 0; player < kMaxPlayers; ++player) packet.input.acks[player] = firstTick + uint32_t(player);
  InputRun run;
  run.player = 1;
  run.firstTick = firstTick;
  run.inputs.resize(count);
  run.inputs[0].held = kHoldForward | kHoldLeft;
  run.inputs[0].actions = kActionThrow;
  run.inputs[0].yaw = -1.5f;
  run.inputs[0].pitch = 0.25f;
  packet.input.runs = {run};
  return packet;
}

// A float's bits, little-endian, over four bytes of a packet.
void PutBits(float value, uint8_t* at) {
  // The copy gives the float's bits without a pointer cast, and the shifts put the low byte first
  // whatever the machine's own order: 3.2f is 0x404ccccd and lands as cd cc 4c 40.
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(bits >> (8 * i));
}

// One good packet of every kind.
std::vector<Packet> GoodPackets() {
  // Tests pick packets from this list by index, so a new one goes at the end and the size grows
  // with it. Indexes 8 and 17 are a second start and a second roster.
  std::vector<Packet> packets(18);
  packets[0].kind = PacketKind::Hello;
  packets[0].hello.programVersion = "1.0.0";
  packets[0].hello.levelFile = "sample.level";
  packets[0].hello.checksum = 0x0123456789abcdefULL;
  packets[0].hello.name = "Guest";
  packets[0].hello.fingerprint = 0x1122334455667788ULL;
  packets[1].kind = PacketKind::Welcome;
  packets[1].welcomeName = "Host";
  packets[1].welcomeToken = 0x8877665544332211ULL;
  packets[1].arena.levelName = "crossroads.level";
  packets[1].arena.checksum = 0x0123456789abcdefULL;
  packets[2].kind = PacketKind::Refuse;
  packets[2].refuse = RefuseReason::Checksum;
  packets[3].kind = PacketKind::Start;
  // Seeding first makes the saved generator state the same in every run. The state has to be a
  // real one, because the parser refuses a start whose generator is broken.
  SeedRandom(7);
  packets[3].start.match = kMatch;
  packets[3].start.random = SaveRandom();
  packets[3].start.playerCount = 2;
  packets[3].start.localIndex = 1;
  packets[3].start.names[0] = "Host";
  packets[3].start.names[1] = "Guest";
  packets[3].start.botSkills = {BotSkill::Hard, BotSkill::Easy};  // the places the two leave
  // Player 1's ticks 100 to 102. The run added below gives player 3 a single input at tick 99, so
  // the packet has two runs of different lengths and the second one's offset depends on the first
  // one's count.
  packets[4] = InputAt(100, 3);
  packets[4].input.token = 0x0102030405060708ULL;
  packets[4].input.dueTick = 0x11223344;
  packets[4].input.lead = -5;
  packets[4].input.runs.push_back(InputRun{3, 99, {PlayerInput()}});
  packets[5].kind = PacketKind::Hash;
  packets[5].hash.match = kMatch;
  packets[5].hash.player = 2;
  packets[5].hash.tick = 90;
  packets[5].hash.hash = 0xfedcba9876543210ULL;
  packets[5].hash.token = 0x0807060504030201ULL;
  packets[6].kind = PacketKind::Quit;
  packets[7].kind = PacketKind::Gone;
  packets[7].gone.match = kMatch;
  packets[7].gone.player = 3;
  packets[7].gone.reason = GoneReason::Left;
  // Close to the current tick of 100 that the tests pass, as the hash's 90 is; an end too far
  // behind is refused.
  packets[7].gone.inputEnd = 95;
  // The most a start holds: four players, the last guest's.
  packets[8] = packets[3];
  packets[8].start.playerCount = 4;
  packets[8].start.localIndex = 3;
  packets[8].start.names[2] = "Third";
  packets[8].start.names[3] = "Fourth";
  packets[8].start.versus = VersusRules{true, false, kMaxScoreLimit, kMaxTimeLimit};
  // Four players leave no place for bots, so the two skills copied from packet 3 must go.
  packets[8].start.botSkills.clear();
  packets[9].kind = PacketKind::ArenaRequest;
  packets[9].arena.checksum = 0x0123456789abcdefULL;
  packets[10].kind = PacketKind::ArenaOffer;
  packets[10].offer = {0x0123456789abcdefULL, 40, 70000};
  packets[11].kind = PacketKind::ArenaChunk;
  packets[11].chunk.index = 0x01020304;
  // A full chunk, so the length checks meet the largest one allowed.
  packets[11].chunk.bytes.assign(kArenaChunkBytes, 0xa5);
  packets[12].kind = PacketKind::ArenaEnd;
  // The sum of the offer's two numbers, 40 and 70000.
  packets[12].endBytes = 70040;
  packets[13].kind = PacketKind::Ready;
  packets[13].readyFingerprint = 0x1122334455667788ULL;
  packets[14].kind = PacketKind::Rules;
  packets[14].rules = VersusRules{true, false, 3, 90};
  packets[15].kind = PacketKind::Pings;
  packets[15].pingMs[1] = 25;
  // The highest ping allowed, in the last player's place; one more is refused in DropsBadPackets.
  packets[15].pingMs[3] = kMaxShownPingMs;
  // The most a roster holds, to the third player: every state an entry has.
  packets[16].kind = PacketKind::Roster;
  packets[16].roster.arenaTitle = "Crossroads";
  packets[16].roster.you = 2;
  // An entry is the name, ping, whether it is the host, whether it is downloading, the percent
  // and, where given, whether it is a bot. The percent goes with downloading: a ready player with
  // one is refused.
  packets[16].roster.players = {{"Hosta", 0, true, false, 0},
                                {"Gina", 12, false, false, 0},
                                {"Gus", 9, false, true, 40},
                                {"Gwen", kMaxShownPingMs, false, true, 100}};
  // A lobby whose bots fill the places two people leave, after them.
  packets[17].kind = PacketKind::Roster;
  packets[17].roster.arenaTitle = "Crossroads";
  packets[17].roster.you = 1;
  packets[17].roster.players = {
      {"Hosta", 0, true, false, 0, false}, {"Gina", 12, false, false, 0, false}, {"Bot Ada", 0, false, false, 0, true},
      {"Bot Max", 0, false, false, 0, true}};
  return packets;
}

// Reads each packet back and writes it again; equal bytes show that nothing the writer puts down
// is lost or changed by the parser. The length is checked apart, against the table of layouts.
TEST(Protocol, EveryKindReadsBackWhatWasWrittenAtItsTableLength) {
  const std::vector<PacketLayout> layouts = PacketLayouts();
  for (const Packet& packet : GoodPackets()) {
    SCOPED_TRACE(int(packet.kind));
    const std::vector<uint8_t> bytes = WritePacket(packet);
    size_t expected = 0, runs = 0, entries = 0;
    // An input has as many run headers as runs, and its entries are the inputs of all runs
    // together: packet 4 has 2 runs and 3 + 1 = 4 entries.
    if (packet.kind == PacketKind::Input) {
      runs = packet.input.runs.size();
      for (const InputRun& run : packet.input.runs) entries += run.inputs.size();
    }
    // A chunk counts as one run whose entries are its bytes.
    if (packet.kind == PacketKind::ArenaChunk) {
      runs = 1;
      entries = packet.chunk.bytes.size();
    }
    // A roster counts as one run whose entries are its players: four of them take 103 + 4 * 20 =
    // 183 bytes.
    if (packet.kind == PacketKind::Roster) {
      runs = 1;
      entries = packet.roster.players.size();
    }
    for (const PacketLayout& layout : layouts) {
      // Kinds without runs leave both counts at 0 and come to the base length alone. A kind absent
      // from the table leaves `expected` at 0, which no written packet matches.
      if (layout.kind == packet.kind) expected = layout.baseLength + layout.runHeaderSize * runs + layout.runEntrySize * entries;
    }
    EXPECT_EQ(bytes.size(), expected);
    EXPECT_LE(bytes.size(), LargestPacketSize());
    Packet read;
    // Stops the test on failure, as there would be nothing meaningful to write back.
    ASSERT_TRUE(ParsePacket(bytes.data(), bytes.size(), 100, &read));
    EXPECT_EQ(WritePacket(read), bytes);
  }
}

// The length must fit exactly, for the kinds with runs as well: a missing byte contradicts their
// counts, and so does a spare zero after them.
TEST(Protocol, EveryKindRefusesOneByteShortOrLong) {
  for (const Packet& packet : GoodPackets()) {
    SCOPED_TRACE(int(packet.kind));
    std::vector<uint8_t> bytes = WritePacket(packet);
    Packet read;
    EXPECT_FALSE(ParsePacket(bytes.data(), bytes.size() - 1, 100, &read));
    bytes.push_back(0);
    EXPECT_FALSE(ParsePacket(bytes.data(), bytes.size(), 100, &read));
  }
}

// Bytes of a start: where its rules and its bots lie.
constexpr size_t kStartRulesAt = 1 + 4 + 126 + 1 + 1 + kMaxPlayers * 16, kStartBotsAt = kStartRulesAt + 8;

// Bytes of a roster: its count, each entry's size, and where a field of entry `i` lies.
constexpr size_t kRosterCountAt = 102, kRosterEntry = 20, kFlagsAt = 18, kPercentAt = 19;
// The + 1 steps over the count byte, so entries start at 103. The second player's flags are at
// RosterAt(1, 18) = 103 + 20 + 18 = 141.
constexpr size_t RosterAt(size_t i, size_t field) { return kRosterCountAt + 1 + i * kRosterEntry + field; }

// Each case spoils one thing of a good packet's bytes; the parser must drop it.
struct BadCase {
  // Names the case in the trace when it fails.
  const char* what;
  Packet packet;
  // May change the length as well as the bytes.
  std::function<void(std::vector<uint8_t>&)> spoil;
  // The tick the parser is told it is. A packet can be bad through this alone, with its bytes left
  // as written.
  uint32_t currentTick;
};

// A case that breaks a count usually resizes the bytes to agree with it, so the length check
// cannot hide the rule being tried; the cases whose count "lies" leave the two at odds on purpose.
// In a start the player count is at byte 131, the receiver's index at 132, the names from 133, the
// rules at 197 and the bots at 205.
TEST(Protocol, DropsBadPackets) {
  const std::vector<Packet> good = GoodPackets();
  const Packet& hello = good[0];
  const Packet& start = good[3];
  const Packet& input = good[4];
  const Packet& hash = good[5];
  const Packet& gone = good[7];
  const Packet& roster = good[16];
  const Packet& withBot = good[17];
  // The second run follows the first one's count byte and its three inputs. Its player is at this
  // offset and its first tick in the four bytes after, low byte first.
  const size_t secondRunAt = kRunInputsAt + 1 + 3 * kPlayerInputSize;
  // Leaves the bytes good, for the cases where the ticks alone are out of bounds.
  auto keep = [](std::vector<uint8_t>&) {};
  const BadCase cases[] = {
      {"empty", good[6], [](std::vector<uint8_t>& b) { b.clear(); }, 100},
      {"unknown kind 0", good[6], [](std::vector<uint8_t>& b) { b[0] = 0; }, 100},
      {"input count byte lies", input, [](std::vector<uint8_t>& b) { b[kRunInputsAt] = 4; }, 100},
      {"input count byte lies short", input, [](std::vector<uint8_t>& b) { b[kRunInputsAt] = 2; }, 100},
      {"input run of none", input, [](std::vector<uint8_t>& b) { b[kRunInputsAt] = 0; b.resize(kRunInputsAt + 1); }, 100},
      {"unknown kind past the last", good[6], [](std::vector<uint8_t>& b) { b[0] = uint8_t(PacketKind::Roster) + 1; }, 100},
      {"input run too long", InputAt(100, kMaxInputRun), [](std::vector<uint8_t>& b) {
         // The bytes grow by one input to match the raised count, so the run's own limit is what
         // refuses it.
         b[kRunInputsAt] = kMaxInputRun + 1; b.resize(b.size() + kPlayerInputSize, 0); }, 100},
      {"input without runs", input, [](std::vector<uint8_t>& b) { b[kRunCountAt] = 0; b.resize(kRunCountAt + 1); }, 100},
      {"input with more runs than it holds", input, [](std::vector<uint8_t>& b) { b[kRunCountAt] = 3; }, 100},
      {"input run of a player past the most", input, [](std::vector<uint8_t>& b) { b[kRunPlayerAt] = kMaxPlayers; }, 100},
      {"input naming a player twice", input, [=](std::vector<uint8_t>& b) { b[secondRunAt] = b[kRunPlayerAt]; }, 100},
      {"stale input", InputAt(100, 3), keep, 100 + kTickWindow + 1},
      {"far-future input", InputAt(100 + kTickWindow - 1, 3), keep, 100},
      {"input run past the last tick", InputAt(UINT32_MAX - 1, 3), keep, UINT32_MAX - 1},
      {"stale second run", input, [=](std::vector<uint8_t>& b) { b[secondRunAt + 1] = b[secondRunAt + 2] = 0; }, 200},
      {"unknown held bit", input, [](std::vector<uint8_t>& b) { b[kHeldAt] |= 0x10; }, 100},
      {"unknown action bit", input, [](std::vector<uint8_t>& b) { b[kActionsAt] |= 0x80; }, 100},
      {"yaw past a half turn", input, [](std::vector<uint8_t>& b) { PutBits(3.2f, &b[kYawAt]); }, 100},
      {"yaw many turns out", input, [](std::vector<uint8_t>& b) { PutBits(-20.0f, &b[kYawAt]); }, 100},
      {"look not a number", input, [](std::vector<uint8_t>& b) {
         // Low byte first this is 0x7fc0ffff, a float that is not a number. It compares false with
         // any bound, so a range check has to be written to turn it down.
         b[kYawAt] = b[kYawAt + 1] = 0xff; b[kYawAt + 2] = 0xc0; b[kYawAt + 3] = 0x7f; }, 100},
      {"stale hash", hash, keep, 90 + kTickWindow + 1},
      {"far-future hash", hash, [](std::vector<uint8_t>& b) { b[15] = 0x10; }, 100},
      {"hash of a player past the most", hash, [](std::vector<uint8_t>& b) { b[13] = kMaxPlayers; }, 100},
      {"gone of the host", gone, [](std::vector<uint8_t>& b) { b[5] = 0; }, 100},
      {"gone of a player past the most", gone, [](std::vector<uint8_t>& b) { b[5] = kMaxPlayers; }, 100},
      {"gone for no reason", gone, [](std::vector<uint8_t>& b) { b[6] = 0; }, 100},
      {"gone with a stale end", gone, keep, 95 + kTickWindow + 1},
      {"hello of another version without its version", hello, [](std::vector<uint8_t>& b) {
         // Byte 1 is the low byte of the version, so this is no longer a hello of ours, whose
         // length is fixed. Cut to two bytes, it ends halfway through the version and cannot be
         // told apart by it.
         b[1] = 1; b.resize(2); }, 100},
      {"refuse reason 0", good[2], [](std::vector<uint8_t>& b) { b[1] = 0; }, 100},
      {"refuse reason past the last", good[2], [](std::vector<uint8_t>& b) { b[1] = kLastRefuseReason + 1; }, 100},
      {"name without its zero byte", good[1], [](std::vector<uint8_t>& b) { std::fill(b.begin() + 1, b.end(), 'a'); }, 100},
      {"name with a control byte", good[1], [](std::vector<uint8_t>& b) { b[2] = '\n'; }, 100},
      {"name with bytes after its end", good[1], [](std::vector<uint8_t>& b) { b[10] = 'x'; }, 100},
      {"start for one player", start, [](std::vector<uint8_t>& b) { b[1 + 4 + 31 * 4 + 2] = 1; }, 100},
      {"start for five players", start, [](std::vector<uint8_t>& b) { b[1 + 4 + 31 * 4 + 2] = kMaxPlayers + 1; }, 100},
      {"start for three players with two names", start, [](std::vector<uint8_t>& b) { b[1 + 4 + 31 * 4 + 2] = 3; }, 100},
      {"start naming the receiver the host", start, [](std::vector<uint8_t>& b) { b[1 + 4 + 31 * 4 + 3] = 0; }, 100},
      {"start naming the receiver past the players", start, [](std::vector<uint8_t>& b) { b[1 + 4 + 31 * 4 + 3] = 2; }, 100},
      {"welcome without a level", good[1], [](std::vector<uint8_t>& b) { std::fill(b.begin() + 25, b.begin() + 125, 0); }, 100},
      {"chunk count lies", good[11], [](std::vector<uint8_t>& b) { b[5] = 0xff; }, 100},
      {"chunk of no bytes", good[11], [](std::vector<uint8_t>& b) { b[5] = b[6] = 0; b.resize(7); }, 100},
      {"chunk past its most", good[11], [](std::vector<uint8_t>& b) {
         // The count is two bytes, low byte first, at 5 and 6. The byte added makes the length
         // agree with it.
         b[5] = uint8_t(kArenaChunkBytes + 1); b[6] = uint8_t((kArenaChunkBytes + 1) >> 8); b.push_back(0); }, 100},
      {"chunk cut before its count", good[11], [](std::vector<uint8_t>& b) { b.resize(6); }, 100},
      {"start with a broken generator", start, [](std::vector<uint8_t>& b) { b[1 + 4 + 31 * 4] = 40; }, 100},
      // The mode and limits follow the names: u8 versus, u8 robots, u16 score limit, u32 seconds;
      // then the bots close the start: u8 count, kMaxBots skills.
      {"start of a third mode", start, [](std::vector<uint8_t>& b) { b[kStartRulesAt] = 2; }, 100},
      {"start with robots 2", start, [](std::vector<uint8_t>& b) { b[kStartRulesAt + 1] = 2; }, 100},
      {"start with score limit 0", start, [](std::vector<uint8_t>& b) { b[kStartRulesAt + 2] = b[kStartRulesAt + 3] = 0; }, 100},
      {"start with a score limit past the most", start, [](std::vector<uint8_t>& b) {
         // The score limit is two bytes, low byte first, so both must be set to reach one past the
         // most.
         b[kStartRulesAt + 2] = uint8_t(kMaxScoreLimit + 1); b[kStartRulesAt + 3] = uint8_t((kMaxScoreLimit + 1) >> 8); }, 100},
      {"start with no time", start, [](std::vector<uint8_t>& b) { std::fill(b.begin() + kStartRulesAt + 4, b.begin() + kStartRulesAt + 8, 0); }, 100},
      {"start with a time limit past a day", start, [](std::vector<uint8_t>& b) { b[kStartRulesAt + 7] = 0x80; }, 100},
      {"start without its rules", start, [](std::vector<uint8_t>& b) { b.resize(kStartRulesAt); }, 100},
      {"start without its bots", start, [](std::vector<uint8_t>& b) { b.resize(kStartBotsAt); }, 100},
      {"start with bots past the places the players leave", start, [](std::vector<uint8_t>& b) { b[kStartBotsAt] = 3; }, 100},
      {"start with bots past the most", good[8], [](std::vector<uint8_t>& b) { b[kStartBotsAt] = kMaxBots + 1; }, 100},
      {"start with a fourth skill", start, [](std::vector<uint8_t>& b) { b[kStartBotsAt + 2] = kBotSkills; }, 100},
      {"start with a skill past its bots", start, [](std::vector<uint8_t>& b) { b[kStartBotsAt + 3] = 1; }, 100},
      // The lobby's rules are the start's eight bytes alone.
      {"rules of a third mode", good[14], [](std::vector<uint8_t>& b) { b[1] = 2; }, 100},
      {"rules with score limit 0", good[14], [](std::vector<uint8_t>& b) { b[3] = b[4] = 0; }, 100},
      {"rules with a time limit past a day", good[14], [](std::vector<uint8_t>& b) { b[8] = 0x80; }, 100},
      // Pings: four u16 by player.
      {"ping past the most shown", good[15], [](std::vector<uint8_t>& b) {
         // Player 3's ping, at 1 + 3 * 2 = 7, low byte first.
         b[7] = uint8_t(kMaxShownPingMs + 1); b[8] = uint8_t((kMaxShownPingMs + 1) >> 8); }, 100},
      {"ping of 65535 ms", good[15], [](std::vector<uint8_t>& b) { b[1] = b[2] = 0xff; }, 100},
      // Roster: a 100-byte title, u8 you, u8 count, then per player 16 name, u16 ping, u8 flags, u8 percent.
      {"roster without a title", roster, [](std::vector<uint8_t>& b) { std::fill(b.begin() + 1, b.begin() + 101, 0); }, 100},
      {"roster of nobody", roster, [](std::vector<uint8_t>& b) { b[kRosterCountAt] = 0; b.resize(kRosterCountAt + 1); }, 100},
      {"roster of five players", roster, [](std::vector<uint8_t>& b) {
         b[kRosterCountAt] = kMaxPlayers + 1; b.insert(b.end(), b.end() - kRosterEntry, b.end()); }, 100},
      {"roster count lies short", roster, [](std::vector<uint8_t>& b) { b[kRosterCountAt] = 3; }, 100},
      {"roster count lies long", roster, [](std::vector<uint8_t>& b) { b[kRosterCountAt] = 4; b.resize(b.size() - kRosterEntry); }, 100},
      {"roster without a host", roster, [](std::vector<uint8_t>& b) { b[RosterAt(0, kFlagsAt)] = 0; }, 100},
      {"roster of two hosts", roster, [](std::vector<uint8_t>& b) { b[RosterAt(1, kFlagsAt)] = 1; }, 100},
      {"roster naming the host the receiver", roster, [](std::vector<uint8_t>& b) { b[kRosterCountAt - 1] = 0; }, 100},
      {"roster naming a receiver past its players", roster, [](std::vector<uint8_t>& b) { b[kRosterCountAt - 1] = 4; }, 100},
      {"roster player of an unknown flag", roster, [](std::vector<uint8_t>& b) { b[RosterAt(2, kFlagsAt)] |= 8; }, 100},
      {"roster bot downloading", withBot, [](std::vector<uint8_t>& b) { b[RosterAt(2, kFlagsAt)] |= 2; }, 100},
      {"roster bot with a ping", withBot, [](std::vector<uint8_t>& b) { b[RosterAt(2, kFlagsAt - 2)] = 5; }, 100},
      {"roster bot before a guest", withBot, [](std::vector<uint8_t>& b) { b[RosterAt(1, kFlagsAt)] = 4; }, 100},
      {"roster naming a bot the receiver", withBot, [](std::vector<uint8_t>& b) { b[kRosterCountAt - 1] = 2; }, 100},
      {"roster host downloading", roster, [](std::vector<uint8_t>& b) { b[RosterAt(0, kFlagsAt)] = 3; }, 100},
      {"roster download past 100%", roster, [](std::vector<uint8_t>& b) { b[RosterAt(2, kPercentAt)] = 101; }, 100},
      {"roster percent of a ready player", roster, [](std::vector<uint8_t>& b) { b[RosterAt(1, kPercentAt)] = 50; }, 100},
      {"roster player without a name", roster, [](std::vector<uint8_t>& b) {
         // Clears the 16 bytes of the second player's name, RosterAt(1, 0) up to but not including
         // RosterAt(1, 16), where the ping starts.
         std::fill(b.begin() + long(RosterAt(1, 0)), b.begin() + long(RosterAt(1, 16)), 0); }, 100},
      {"roster ping past the most shown", roster, [](std::vector<uint8_t>& b) {
         b[RosterAt(1, 16)] = uint8_t(kMaxShownPingMs + 1); b[RosterAt(1, 17)] = uint8_t((kMaxShownPingMs + 1) >> 8); }, 100},
  };
  for (const BadCase& bad : cases) {
    SCOPED_TRACE(bad.what);
    // Written afresh for each case, so one case's damage does not reach the next.
    std::vector<uint8_t> bytes = WritePacket(bad.packet);
    bad.spoil(bytes);
    Packet read;
    // A mark set beforehand: it must still be there once the parser has refused the bytes.
    read.kind = PacketKind::Welcome;
    // The "empty" case passes a length of 0 with a pointer that may be null, so the parser must
    // look at the length before it reads the kind.
    EXPECT_FALSE(ParsePacket(bytes.data(), bytes.size(), bad.currentTick, &read));
    EXPECT_EQ(read.kind, PacketKind::Welcome) << "a dropped packet leaves the caller's untouched";
  }
}

// A peer of another protocol version may send a hello of another length; its leading fields, the
// same in every version, are read so that the host can refuse it by its version and name it. A
// name this version would refuse (cut short, or not printable) is kept as far as it came.
TEST(Protocol, AHelloOfAnotherVersionIsReadByItsLeadingFields) {
  const Packet hello = GoodPackets()[0];
  constexpr size_t kNameEnd = 8;  // from the end of the hello: its fingerprint follows the name
  // Counted back from the end of a whole hello, so the lengths of the fields before the name need
  // not be known here.
  const size_t nameAt = WritePacket(hello).size() - kNameEnd - kNameFieldSize;
  struct Case {
    // Cutting kNameEnd takes the fingerprint alone; kNameEnd + kNameFieldSize takes the name too;
    // 3 less than that leaves the name's first three bytes, "Gue".
    size_t cut;  // bytes taken off the end
    // The replacement must cover what it replaces: the six bytes of the last case, zeros included,
    // overwrite "Guest" and its zero byte, so no old letter is left behind.
    std::vector<uint8_t> name;  // in place of the name's first bytes; empty: the name as written
    std::string read;
  };
  const Case cases[] = {
      {0, {}, "Guest"},
      {kNameEnd, {}, "Guest"},
      {kNameEnd + kNameFieldSize, {}, ""},
      {kNameEnd + kNameFieldSize - 3, {}, "Gue"},
      {0, {0x07, 'a', 0xff, 0, 0, 0}, "\\x07a\\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cut << " " << c.read);
    std::vector<uint8_t> bytes = WritePacket(hello);
    // The low byte of the version. With the version of this program, the short hellos below would
    // be refused.
    bytes[1] = uint8_t(kProtocolVersion - 1);
    // Done before the cut, because nameAt is a place in the whole hello.
    std::copy(c.name.begin(), c.name.end(), bytes.begin() + long(nameAt));
    bytes.resize(bytes.size() - c.cut);
    Packet read;
    ASSERT_TRUE(ParsePacket(bytes.data(), bytes.size(), 100, &read));
    EXPECT_EQ(read.kind, PacketKind::Hello);
    EXPECT_EQ(read.hello.protocolVersion, kProtocolVersion - 1);
    // The names are compared as shown to a person: NameText turns an empty one into "(no name)"
    // and unprintable bytes into escapes such as \x07.
    EXPECT_EQ(NameText(read.hello.name), c.read.empty() ? "(no name)" : c.read);
  }
  // The same cut as the second case above, the fingerprint's 8 bytes, but with the version left as
  // ours.
  std::vector<uint8_t> ours = WritePacket(hello);
  ours.resize(ours.size() - 8);
  Packet read;
  EXPECT_FALSE(ParsePacket(ours.data(), ours.size(), 100, &read)) << "a hello of this version is read whole";
}

// A name on the console is never blank or mistaken for another: nothing, bytes outside printable
// ASCII and the escape's own backslash each show as such.
TEST(Protocol, ANameShowsEmptyAndUnprintableBytesAsSuch) {
  // In the last case the name holds a real backslash followed by x41. Shown unchanged it would
  // read like the escape of the byte 0x41, so the backslash itself becomes \x5c; the tab becomes
  // \x09.
  const std::pair<std::string, std::string> cases[] = {
      {"", "(no name)"}, {"Anna B", "Anna B"}, {"a\\x41\tb", "a\\x5cx41\\x09b"}};
  for (const auto& [name, shown] : cases) EXPECT_EQ(NameText(name), shown) << name;
}

// The README's protocol table gives each kind's length as a sum of field sizes (and "N n" per
// input); each must add up to the kind's length in the table the code uses.
TEST(Protocol, TheReadmesTableHasEveryKindsLength) {
  // Read from the source tree when the test runs, so the README has to be there and not just the
  // built program.
  std::ifstream readme(std::string(VEXBOLT_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(readme.is_open());
  std::string line;
  std::vector<std::string> rows;
  while (std::getline(readme, line)) {
    // Keeps the table's rows: a number right after "| " and, further on, a cell starting with 1,
    // as a length does because its first term is the kind's one byte. The size check comes first
    // so that line[2] exists, and the cast keeps isdigit defined for bytes above 127.
    if (line.size() > 4 && line.compare(0, 2, "| ") == 0 && std::isdigit(static_cast<unsigned char>(line[2])) &&
        line.find(" | 1") != std::string::npos) {
      rows.push_back(line);
    }
  }
  for (const PacketLayout& layout : PacketLayouts()) {
    SCOPED_TRACE(layout.name);
    // The kind's number and name must both match the code's table. The space after the number
    // keeps kind 1 from matching the row of kind 10.
    const std::string head = "| " + std::to_string(int(layout.kind)) + " " + layout.name + " | ";
    const std::string* row = nullptr;
    for (const std::string& each : rows) {
      if (each.compare(0, head.size(), head) == 0) row = &each;
    }
    ASSERT_NE(row, nullptr) << "no row for the kind";
    // The text from the end of the head to the next " |", which is the length cell alone.
    std::istringstream sum(row->substr(head.size(), row->find(" |", head.size()) - head.size()));
    // A size is added to the base when read and moved out if a letter follows. For "1 + 4 + 6 r"
    // the base goes 1, 5, 11; the r takes the 6 back, which leaves a base of 5 and 6 per run.
    size_t base = 0, perRun = 0, perInput = 0, last = 0;
    std::string term;
    while (sum >> term) {
      if (term == "+") continue;
      if (term == "r" || term == "n") {  // the last size was per run, or per input
        // Cannot go below zero, since `last` was added to the base just before.
        base -= last;
        (term == "r" ? perRun : perInput) += last;
        continue;
      }
      // Throws on a term that is not a number, so a stray word in the length cell fails the test.
      last = std::stoul(term);
      base += last;
    }
    EXPECT_EQ(base, layout.baseLength);
    EXPECT_EQ(perRun, layout.runHeaderSize);
    EXPECT_EQ(perInput, layout.runEntrySize);
  }
}

// Whatever yaw the sender holds (a turn of many turns, no number at all), the packet written is one
// the other side accepts, with the same direction.
TEST(Protocol, WrittenYawIsAlwaysAccepted) {
  // The first two lie just past a half turn on either side, the next two a few turns out, then
  // come very large values and the two that are not finite.
  const float yaws[] = {3.2f, -3.2f, 20.0f, -20.0f, 1.0e6f, -3.0e38f, NAN, INFINITY};
  for (float yaw : yaws) {
    SCOPED_TRACE(yaw);
    Packet packet = InputAt(100, 2);
    // Set on the second input, so the yaw must be brought into range throughout the run and not
    // just at its start.
    packet.input.runs[0].inputs[1].yaw = yaw;
    const std::vector<uint8_t> bytes = WritePacket(packet);
    Packet read;
    ASSERT_TRUE(ParsePacket(bytes.data(), bytes.size(), 100, &read));
    const float got = read.input.runs[0].inputs[1].yaw;
    // Fails for a result that is not a number too, as that compares false.
    EXPECT_LE(std::fabs(got), kPi);
    // Far out, whole turns of pi in float drift from true ones: there only the range counts.
    if (std::fabs(yaw) < 100) {
      // Cosine and sine together fix the direction; the cosine alone would accept a yaw of the
      // wrong sign. 3.2 may come back as 3.2 - 2 pi, about -3.083, with the same cosine and sine.
      // NAN and INFINITY do not get here, as neither is below 100.
      EXPECT_NEAR(std::cos(got), std::cos(double(yaw)), 1e-3);
      EXPECT_NEAR(std::sin(got), std::sin(double(yaw)), 1e-3);
    }
  }
}

// The other side of the edges in DropsBadPackets. Tick 0 is kept when the current tick is exactly
// kTickWindow, while there an input one tick older than the window is dropped. Ahead, three inputs
// from 100 + kTickWindow - 2 end exactly at 100 + kTickWindow and are kept; starting one tick
// later, they are dropped.
TEST(Protocol, TicksAtTheWindowsEdgesAreKept) {
  Packet read;
  std::vector<uint8_t> bytes = WritePacket(InputAt(0, 1));
  EXPECT_TRUE(ParsePacket(bytes.data(), bytes.size(), 0, &read)) << "the first tick";
  EXPECT_TRUE(ParsePacket(bytes.data(), bytes.size(), kTickWindow, &read));
  bytes = WritePacket(InputAt(100 + kTickWindow - 2, 3));
  EXPECT_TRUE(ParsePacket(bytes.data(), bytes.size(), 100, &read));
}

}  // namespace
