/*
 * Turns packets into bytes for the network and back, taking in only bytes that fit a known layout.
 * The first byte names the kind; WritePacket and ParsePacket look it up in kPacketRows and hand
 * the rest to that kind's writer or reader. Readers check ranges as they go and fill a scratch
 * packet, so the caller's packet changes only when the parse succeeds. Layout, reader and writer
 * describe the same bytes three times over, so a changed field must change in all three. Nothing
 * is kept between calls: the caller passes the current tick, against which input, hash and gone
 * packets are judged.
 */
#include "net/protocol.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/bytes.h"
#include "app/versus_bytes.h"

namespace {

// True when `tick` lies within kTickWindow of `current`, on either side.
bool TickInWindow(uint32_t tick, uint32_t current) {
  // Clamped at 0, as the unsigned subtraction would wrap to a huge tick early in a match and shut
  // out all the valid ones.
  const uint32_t low = current > kTickWindow ? current - kTickWindow : 0;
  // The sum is made in 64 bits: near UINT32_MAX a 32-bit sum would wrap to a small number and
  // refuse even the current tick.
  return tick >= low && uint64_t(tick) <= uint64_t(current) + kTickWindow;
}

bool ReadHello(ByteReader& in, uint32_t, Packet* packet) {
  HelloPacket& hello = packet->hello;
  return in.U16(&hello.protocolVersion) && in.Text(kVersionFieldSize, &hello.programVersion) &&
         in.Text(kLevelFieldSize, &hello.levelFile) && in.U64(&hello.checksum) &&
         in.Text(kNameFieldSize, &hello.name) && in.U64(&hello.fingerprint);
}

// The fields up to the name must keep their order and sizes from version to version, since
// ReadOtherVersionHello reads them from hellos of other versions. New fields belong after them.
void WriteHello(ByteWriter& out, const Packet& packet) {
  const HelloPacket& hello = packet.hello;
  out.U16(hello.protocolVersion);
  out.Text(hello.programVersion, kVersionFieldSize);
  out.Text(hello.levelFile, kLevelFieldSize);
  out.U64(hello.checksum);
  out.Text(hello.name, kNameFieldSize);
  out.U64(hello.fingerprint);
}

// The arena's name must not be empty, while an empty welcomeName is not refused here. The && chain
// stops at the first field that fails, leaving the scratch packet half filled for ParsePacket to
// drop.
bool ReadWelcome(ByteReader& in, uint32_t, Packet* packet) {
  return in.Text(kNameFieldSize, &packet->welcomeName) && in.U64(&packet->welcomeToken) &&
         in.Text(kLevelFieldSize, &packet->arena.levelName) && !packet->arena.levelName.empty() &&
         in.U64(&packet->arena.checksum);
}

void WriteWelcome(ByteWriter& out, const Packet& packet) {
  out.Text(packet.welcomeName, kNameFieldSize);
  out.U64(packet.welcomeToken);
  out.Text(packet.arena.levelName, kLevelFieldSize);
  out.U64(packet.arena.checksum);
}

bool ReadArenaRequest(ByteReader& in, uint32_t, Packet* packet) { return in.U64(&packet->arena.checksum); }
void WriteArenaRequest(ByteWriter& out, const Packet& packet) { out.U64(packet.arena.checksum); }

bool ReadArenaOffer(ByteReader& in, uint32_t, Packet* packet) {
  ArenaOfferPacket& offer = packet->offer;
  // The sizes are the receiver's to judge: an offer past the cap ends the download with a reason,
  // where a dropped packet would leave the guest waiting.
  return in.U64(&offer.checksum) && in.U32(&offer.levelBytes) && in.U32(&offer.arenaBytes);
}

void WriteArenaOffer(ByteWriter& out, const Packet& packet) {
  out.U64(packet.offer.checksum);
  out.U32(packet.offer.levelBytes);
  out.U32(packet.offer.arenaBytes);
}

bool ReadArenaChunk(ByteReader& in, uint32_t, Packet* packet) {
  ArenaChunkPacket& chunk = packet->chunk;
  uint16_t count = 0;
  // The count comes from the sender, so it is held to 1..kArenaChunkBytes before the resize, which
  // bounds what a packet can make this side allocate. A count larger than the bytes that follow
  // fails in Bytes; a smaller one leaves bytes over and fails ParsePacket's end check.
  if (!in.U32(&chunk.index) || !in.U16(&count) || count < 1 || count > kArenaChunkBytes) return false;
  chunk.bytes.resize(count);
  return in.Bytes(chunk.bytes.data(), count);
}

void WriteArenaChunk(ByteWriter& out, const Packet& packet) {
  const ArenaChunkPacket& chunk = packet.chunk;
  // The same range the reader demands; it also keeps the size within the 16-bit count written
  // below.
  assert(!chunk.bytes.empty() && chunk.bytes.size() <= kArenaChunkBytes);
  out.U32(chunk.index);
  out.U16(uint16_t(chunk.bytes.size()));
  out.Bytes(chunk.bytes.data(), chunk.bytes.size());
}

bool ReadArenaEnd(ByteReader& in, uint32_t, Packet* packet) { return in.U32(&packet->endBytes); }
void WriteArenaEnd(ByteWriter& out, const Packet& packet) { out.U32(packet.endBytes); }

bool ReadRefuse(ByteReader& in, uint32_t, Packet* packet) {
  uint8_t reason = 0;
  // Zero and values past the last reason are refused before the cast, so the enum holds a value
  // within the reasons' range.
  if (!in.U8(&reason) || reason < 1 || reason > kLastRefuseReason) return false;
  packet->refuse = RefuseReason(reason);
  return true;
}

void WriteRefuse(ByteWriter& out, const Packet& packet) { out.U8(uint8_t(packet.refuse)); }

// Reads a match's start, whose length is fixed: names and bot skills fill all their slots, used or
// not. The checks build on one another, playerCount bounding localIndex, the names and then the
// bots, so their order matters.
bool ReadStart(ByteReader& in, uint32_t, Packet* packet) {
  StartPacket& start = packet->start;
  if (!in.U32(&start.match)) return false;
  for (uint32_t& word : start.random.words) {
    if (!in.U32(&word)) return false;
  }
  if (!in.U8(&start.random.front) || !in.U8(&start.random.rear) || !ValidRandomState(start.random)) return false;
  // Counts the people without the bots, which come later with their own count; there must be two
  // at least.
  if (!in.U8(&start.playerCount) || start.playerCount < 2 || start.playerCount > kMaxPlayers) return false;
  // The receiver's own place among the players. Index 0 is refused, so a start cannot tell its
  // receiver that it is player 0.
  if (!in.U8(&start.localIndex) || start.localIndex < 1 || start.localIndex >= start.playerCount) return false;
  for (int i = 0; i < kMaxPlayers; ++i) {
    std::string& name = start.names[i];
    // A name must be there exactly when its slot is in use. With playerCount 2, slots 0 and 1 need
    // a name and slot 2 onwards must be empty; a gap or a surplus name refuses the packet.
    if (!in.Text(kNameFieldSize, &name) || name.empty() != (i >= start.playerCount)) return false;
  }
  if (!ReadVersusRules(in, &start.versus)) return false;
  uint8_t bots = 0;
  // People and bots share the kMaxPlayers places, so the sum is checked as well as the bots' own
  // limit.
  if (!in.U8(&bots) || bots > kMaxBots || start.playerCount + bots > kMaxPlayers) return false;
  for (int i = 0; i < kMaxBots; ++i) {
    uint8_t skill = 0;
    // A used slot needs a known skill and an unused one must be 0. With one bot, the first byte is
    // its skill and any other value than 0 after it refuses the packet.
    if (!in.U8(&skill) || (i < bots ? skill >= kBotSkills : skill != 0)) return false;
    if (i < bots) start.botSkills.push_back(BotSkill(skill));
  }
  return true;
}

void WriteStart(ByteWriter& out, const Packet& packet) {
  const StartPacket& start = packet.start;
  out.U32(start.match);
  for (uint32_t word : start.random.words) out.U32(word);
  out.U8(start.random.front);
  out.U8(start.random.rear);
  out.U8(start.playerCount);
  out.U8(start.localIndex);
  for (const std::string& name : start.names) out.Text(name, kNameFieldSize);
  WriteVersusRules(out, start.versus);
  assert(start.botSkills.size() <= size_t(kMaxBots) && start.playerCount + start.botSkills.size() <= size_t(kMaxPlayers));
  out.U8(uint8_t(start.botSkills.size()));
  // Unused slots go out as 0, which the reader insists on, so the packet keeps its length whatever
  // the number of bots.
  for (int i = 0; i < kMaxBots; ++i) out.U8(size_t(i) < start.botSkills.size() ? uint8_t(start.botSkills[size_t(i)]) : 0);
}

// One run: a known player not named before in the packet, 1..kMaxInputRun inputs, every tick in
// the window.
bool ReadRun(ByteReader& in, uint32_t currentTick, bool named[kMaxPlayers], InputRun* run) {
  uint8_t count = 0;
  // The range check must come before the look into `named`, as the player's number is the index.
  if (!in.U8(&run->player) || run->player >= kMaxPlayers || named[run->player]) return false;
  named[run->player] = true;
  if (!in.U32(&run->firstTick) || !in.U8(&count) || count < 1 || count > kMaxInputRun) return false;
  // The run's last tick, in 64 bits so that it cannot wrap: firstTick 100 with 3 inputs ends at
  // 102, while firstTick 0xffffffff with 2 gives 0x100000000, which is refused below before the
  // cast could turn it into tick 0.
  const uint64_t lastTick = uint64_t(run->firstTick) + count - 1;
  // With both ends inside the window, the ticks between them are inside too, so they need no check
  // of their own.
  if (!TickInWindow(run->firstTick, currentTick) || lastTick > UINT32_MAX ||
      !TickInWindow(uint32_t(lastTick), currentTick)) {
    return false;
  }
  run->inputs.resize(count);
  for (PlayerInput& one : run->inputs) {
    uint8_t bytes[kPlayerInputSize];
    if (!in.Bytes(bytes, kPlayerInputSize) || !DecodePlayerInput(bytes, &one)) return false;
  }
  return true;
}

bool ReadInput(ByteReader& in, uint32_t currentTick, Packet* packet) {
  InputPacket& input = packet->input;
  uint8_t runs = 0;
  uint8_t lead = 0;
  if (!in.U64(&input.token) || !in.U32(&input.match) || !in.U32(&input.dueTick) || !in.U8(&lead)) return false;
  // The lead is signed but travels as a plain byte: -3 is written as 253 and becomes -3 again
  // here.
  input.lead = int8_t(lead);
  for (uint32_t& ack : input.acks) {
    // Not held to the window: a gone player's or an absent one's count stays behind, and the
    // lockstep takes no ack for more than it sent.
    if (!in.U32(&ack)) return false;
  }
  if (!in.U8(&runs) || runs < 1 || runs > kMaxPlayers - 1) return false;
  // Shared by all the runs of the packet, so a second run for the same player refuses the whole
  // packet.
  bool named[kMaxPlayers] = {};
  input.runs.resize(runs);
  for (InputRun& run : input.runs) {
    if (!ReadRun(in, currentTick, named, &run)) return false;
  }
  return true;
}

void WriteInput(ByteWriter& out, const Packet& packet) {
  const InputPacket& input = packet.input;
  // At most kMaxPlayers - 1 runs, the limit ReadInput and the table's row also keep; a change to
  // one needs the others.
  assert(!input.runs.empty() && input.runs.size() < size_t(kMaxPlayers));
  out.U64(input.token);
  out.U32(input.match);
  out.U32(input.dueTick);
  out.U8(uint8_t(input.lead));
  for (uint32_t ack : input.acks) out.U32(ack);
  out.U8(uint8_t(input.runs.size()));
  for (const InputRun& run : input.runs) {
    assert(!run.inputs.empty() && run.inputs.size() <= kMaxInputRun);
    out.U8(run.player);
    out.U32(run.firstTick);
    out.U8(uint8_t(run.inputs.size()));
    for (const PlayerInput& one : run.inputs) {
      uint8_t bytes[kPlayerInputSize];
      EncodePlayerInput(one, bytes);
      out.Bytes(bytes, kPlayerInputSize);
    }
  }
}

bool ReadHash(ByteReader& in, uint32_t currentTick, Packet* packet) {
  HashPacket& hash = packet->hash;
  // The player is checked as soon as it is read, the tick once all fields are in; a hash for a
  // tick too far from the receiver's own is refused like an input would be.
  return in.U64(&hash.token) && in.U32(&hash.match) && in.U8(&hash.player) && hash.player < kMaxPlayers &&
         in.U32(&hash.tick) && in.U64(&hash.hash) && TickInWindow(hash.tick, currentTick);
}

void WriteHash(ByteWriter& out, const Packet& packet) {
  out.U64(packet.hash.token);
  out.U32(packet.hash.match);
  out.U8(packet.hash.player);
  out.U32(packet.hash.tick);
  out.U64(packet.hash.hash);
}

bool ReadGone(ByteReader& in, uint32_t currentTick, Packet* packet) {
  GonePacket& gone = packet->gone;
  uint8_t reason = 0;
  // Player 0 is refused here, so the packet can name only players 1 to kMaxPlayers - 1 as gone.
  if (!in.U32(&gone.match) || !in.U8(&gone.player) || gone.player < 1 || gone.player >= kMaxPlayers) return false;
  // The range test relies on Left and Dropped being the lowest and highest reasons; a reason added
  // outside them would be refused.
  if (!in.U8(&reason) || reason < uint8_t(GoneReason::Left) || reason > uint8_t(GoneReason::Dropped)) return false;
  gone.reason = GoneReason(reason);
  return in.U32(&gone.inputEnd) && TickInWindow(gone.inputEnd, currentTick);
}

void WriteGone(ByteWriter& out, const Packet& packet) {
  out.U32(packet.gone.match);
  out.U8(packet.gone.player);
  out.U8(uint8_t(packet.gone.reason));
  out.U32(packet.gone.inputEnd);
}

// For a kind that is its kind byte alone. Extra bytes are already refused by the exact length its
// row demands.
bool ReadNothing(ByteReader&, uint32_t, Packet*) { return true; }
void WriteNothing(ByteWriter&, const Packet&) {}
bool ReadReady(ByteReader& in, uint32_t, Packet* packet) { return in.U64(&packet->readyFingerprint); }
void WriteReady(ByteWriter& out, const Packet& packet) { out.U64(packet.readyFingerprint); }

bool ReadRules(ByteReader& in, uint32_t, Packet* packet) { return ReadVersusRules(in, &packet->rules); }
void WriteRules(ByteWriter& out, const Packet& packet) { WriteVersusRules(out, packet.rules); }

bool ReadPings(ByteReader& in, uint32_t, Packet* packet) {
  for (uint16_t& ping : packet->pingMs) {
    // A ping above the cap refuses the packet and is not clamped, so the sender must cap its
    // values before writing.
    if (!in.U16(&ping) || ping > kMaxShownPingMs) return false;
  }
  return true;
}

void WritePings(ByteWriter& out, const Packet& packet) {
  for (uint16_t ping : packet.pingMs) out.U16(ping);
}

constexpr uint8_t kRosterHost = 1;         // an entry's flags: the host's own player
constexpr uint8_t kRosterDownloading = 2;  // a guest without the arena yet
constexpr uint8_t kRosterBot = 4;          // a bot of the host's

// A player of the roster: a name, a ping in range, known flags only, a percent only while
// downloading, never the host downloading, and a bot no more than a name.
bool ReadRosterEntry(ByteReader& in, RosterEntry* entry) {
  uint8_t flags = 0;
  if (!in.Text(kNameFieldSize, &entry->name) || entry->name.empty()) return false;
  if (!in.U16(&entry->pingMs) || entry->pingMs > kMaxShownPingMs) return false;
  // Any bit outside the three known flags refuses the entry, so a new flag cannot be sent to a
  // receiver that lacks it.
  if (!in.U8(&flags) || (flags & ~(kRosterHost | kRosterDownloading | kRosterBot)) != 0 || !in.U8(&entry->percent)) {
    return false;
  }
  entry->host = (flags & kRosterHost) != 0;
  entry->downloading = (flags & kRosterDownloading) != 0;
  entry->bot = (flags & kRosterBot) != 0;
  if (entry->host && entry->downloading) return false;
  // The flags must equal kRosterBot exactly: 4 passes, while 5 (a bot that is also host) and 6 (a
  // bot that is downloading) are refused.
  if (entry->bot && (flags != kRosterBot || entry->pingMs != 0)) return false;
  // Up to 100 while downloading, otherwise exactly 0.
  return entry->percent <= (entry->downloading ? 100 : 0);
}

// 1..kMaxPlayers players, exactly one of them the host, the receiver one of the guests, and the
// bots after every person.
bool ReadRoster(ByteReader& in, uint32_t, Packet* packet) {
  RosterPacket& roster = packet->roster;
  uint8_t count = 0;
  if (!in.Text(kLevelFieldSize, &roster.arenaTitle) || roster.arenaTitle.empty() || !in.U8(&roster.you)) return false;
  // `you` is held below the count here because it indexes the players in the last line.
  if (!in.U8(&count) || count < 1 || count > kMaxPlayers || roster.you >= count) return false;
  roster.players.resize(count);
  int hosts = 0;
  bool botsBegun = false;
  for (RosterEntry& entry : roster.players) {
    // Once a bot has been read, an entry that is no bot ends the parse: host, guest, bot passes,
    // host, bot, guest fails at the third.
    if (!ReadRosterEntry(in, &entry) || (botsBegun && !entry.bot)) return false;
    hosts += entry.host;
    // Plain assignment is enough: after a bot, only another bot gets past the check above, so the
    // flag cannot fall back to false.
    botsBegun = entry.bot;
  }
  return hosts == 1 && !roster.players[roster.you].host && !roster.players[roster.you].bot;
}

// Asserts only the number of players. The reader's other rules (one host, bots last, `you` a
// guest, percent 0 unless downloading) are the caller's to meet, or the receiver drops the roster.
void WriteRoster(ByteWriter& out, const Packet& packet) {
  const RosterPacket& roster = packet.roster;
  assert(!roster.players.empty() && roster.players.size() <= size_t(kMaxPlayers));
  out.Text(roster.arenaTitle, kLevelFieldSize);
  out.U8(roster.you);
  out.U8(uint8_t(roster.players.size()));
  for (const RosterEntry& entry : roster.players) {
    out.Text(entry.name, kNameFieldSize);
    out.U16(entry.pingMs);
    out.U8(uint8_t((entry.host ? kRosterHost : 0) | (entry.downloading ? kRosterDownloading : 0) | (entry.bot ? kRosterBot : 0)));
    out.U8(entry.percent);
  }
}

// A hello of another protocol version, which may have another length: only the leading fields
// every version shares are read, as far as they are there and well formed, for the host to refuse
// it by its version and name the guest; a name this version would not take is kept as it came, up
// to its end, for the refusal line to show escaped (NameText). False when the bytes are no such
// hello.
bool ReadOtherVersionHello(const uint8_t* data, size_t size, Packet* packet) {
  // Skips the kind byte; the size must be at least 1, or size - 1 would wrap. ParsePacket has
  // checked that.
  ByteReader in(data + 1, size - 1);
  Packet read;
  read.kind = PacketKind::Hello;
  HelloPacket& hello = read.hello;
  // A hello of this very version is turned down here, so that it goes through the strict length
  // and field checks instead.
  if (!in.U16(&hello.protocolVersion) || hello.protocolVersion == kProtocolVersion) return false;
  if (in.Text(kVersionFieldSize, &hello.programVersion) && in.Text(kLevelFieldSize, &hello.levelFile) &&
      in.U64(&hello.checksum) && !in.Text(kNameFieldSize, &hello.name)) {
    char field[kNameFieldSize] = {};
    const size_t count = std::min(in.Remaining(), kNameFieldSize);
    in.Bytes(reinterpret_cast<uint8_t*>(field), count);
    // strnlen stops at the first zero byte or at `count`, so a name that fills its field without a
    // terminator is not read past its end.
    hello.name.assign(field, strnlen(field, count));
  }
  *packet = read;
  // True even when fields after the version were missing or malformed: the version alone is enough
  // to refuse the guest.
  return true;
}

// Ties a kind's sizes to the functions that read and write it. The reader and writer start after
// the kind byte, but the layout's base length includes it.
struct PacketRow {
  PacketLayout layout;
  bool (*read)(ByteReader& in, uint32_t currentTick, Packet* packet);
  void (*write)(ByteWriter& out, const Packet& packet);
};

// Four bytes for each word, then one each for front and rear, as WriteStart puts them out.
constexpr size_t kRandomStateSize = kRandomWords * 4 + 2;

// Each base length starts with 1 for the kind byte and adds the fields in order; hash is 1 + 8 + 4
// + 1 + 4 + 8 = 26 bytes. The last four numbers are a run's header size, its entry size, the most
// runs and the most entries in a run. A chunk's data counts as one run whose header is the 2-byte
// count, and a roster's players as one run headed by their 1-byte count. A kind without a row here
// can be neither written nor parsed.
const PacketRow kPacketRows[] = {
    {{PacketKind::Hello, "hello", 1 + 2 + kVersionFieldSize + kLevelFieldSize + 8 + kNameFieldSize + 8, 0, 0, 0, 0},
     ReadHello, WriteHello},
    {{PacketKind::Welcome, "welcome", 1 + kNameFieldSize + 8 + kLevelFieldSize + 8, 0, 0, 0, 0}, ReadWelcome,
     WriteWelcome},
    {{PacketKind::Refuse, "refuse", 1 + 1, 0, 0, 0, 0}, ReadRefuse, WriteRefuse},
    {{PacketKind::Start, "start", 1 + 4 + kRandomStateSize + 1 + 1 + kMaxPlayers * kNameFieldSize + kVersusRulesSize + 1 + kMaxBots, 0, 0, 0, 0},
     ReadStart, WriteStart},
    {{PacketKind::Input, "input", 1 + 8 + 4 + 4 + 1 + 4 * kMaxPlayers + 1, 1 + 4 + 1, kPlayerInputSize, kMaxPlayers - 1,
      kMaxInputRun},
     ReadInput, WriteInput},
    {{PacketKind::Hash, "hash", 1 + 8 + 4 + 1 + 4 + 8, 0, 0, 0, 0}, ReadHash, WriteHash},
    {{PacketKind::Quit, "quit", 1, 0, 0, 0, 0}, ReadNothing, WriteNothing},
    {{PacketKind::Gone, "gone", 1 + 4 + 1 + 1 + 4, 0, 0, 0, 0}, ReadGone, WriteGone},
    {{PacketKind::ArenaRequest, "arena request", 1 + 8, 0, 0, 0, 0}, ReadArenaRequest, WriteArenaRequest},
    {{PacketKind::ArenaOffer, "arena offer", 1 + 8 + 4 + 4, 0, 0, 0, 0}, ReadArenaOffer, WriteArenaOffer},
    {{PacketKind::ArenaChunk, "arena chunk", 1 + 4, 2, 1, 1, kArenaChunkBytes}, ReadArenaChunk, WriteArenaChunk},
    {{PacketKind::ArenaEnd, "arena end", 1 + 4, 0, 0, 0, 0}, ReadArenaEnd, WriteArenaEnd},
    {{PacketKind::Ready, "ready", 1 + 8, 0, 0, 0, 0}, ReadReady, WriteReady},
    {{PacketKind::Rules, "rules", 1 + kVersusRulesSize, 0, 0, 0, 0}, ReadRules, WriteRules},
    {{PacketKind::Pings, "pings", 1 + 2 * kMaxPlayers, 0, 0, 0, 0}, ReadPings, WritePings},
    {{PacketKind::Roster, "roster", 1 + kLevelFieldSize + 1, 1, kNameFieldSize + 2 + 1 + 1, 1, kMaxPlayers}, ReadRoster,
     WriteRoster},
};

// Compares raw bytes, so a kind from the network need not be a valid PacketKind; null when no row
// has it. The row found lives in the static table, so the pointer stays good.
const PacketRow* FindRow(uint8_t kind) {
  for (const PacketRow& row : kPacketRows) {
    if (uint8_t(row.layout.kind) == kind) return &row;
  }
  return nullptr;
}

// The most bytes a packet of this row may have.
size_t LargestLength(const PacketRow& row) {
  const PacketLayout& layout = row.layout;
  // For an arena chunk: 5 + 1 * (2 + 1 * kArenaChunkBytes), that is 7 bytes more than the data.
  return layout.baseLength + layout.maxRuns * (layout.runHeaderSize + layout.runEntrySize * layout.maxRunEntries);
}

// A kind without runs has exactly its length; one with runs lies between its base and its most,
// and its reader finds the end exactly where its runs' counts say.
bool LengthFits(const PacketRow& row, size_t size) {
  if (row.layout.maxRuns == 0) return size == row.layout.baseLength;
  // Only a first sieve. An input packet of just its base length passes here, but ReadInput then
  // refuses it for having no runs.
  return size >= row.layout.baseLength && size <= LargestLength(row);
}

}  // namespace

const char* RefuseReasonText(RefuseReason reason) {
  switch (reason) {
    case RefuseReason::ProtocolVersion: return "another protocol version";
    case RefuseReason::ProgramVersion: return "another program version";
    case RefuseReason::LevelFile: return "another level file";
    case RefuseReason::Checksum: return "different arena or model files";
    case RefuseReason::HostFull: return "the host has no room for another player";
    case RefuseReason::Build: return "another build of the game";
    case RefuseReason::InMatch: return "the host is in a match; join while it waits in its lobby";
  }
  // Reached only by a value outside the enumerators. With no default label in the switch,
  // compilers can warn when a new reason has no text.
  return "unknown reason";
}

// Makes a name fit to show in plain ASCII: printable characters stay and other bytes become \x and
// two hex digits, so a newline shows as \x0a. The backslash is escaped too, as \x5c, so a name
// that spells out an escape cannot be mistaken for the byte it stands for.
std::string NameText(const std::string& name) {
  if (name.empty()) return "(no name)";
  std::string text;
  for (const char each : name) {
    // Where char is signed, a byte such as 0xc3 is negative and would be printed as ffffffc3, cut
    // short by the buffer.
    const unsigned char byte = static_cast<unsigned char>(each);
    if (byte >= 0x20 && byte <= 0x7e && byte != '\\') {
      text += each;
      continue;
    }
    // Backslash, x, two digits and the terminating zero.
    char escaped[5];
    std::snprintf(escaped, sizeof(escaped), "\\x%02x", byte);
    text += escaped;
  }
  return text;
}

// The caller must fill the packet by the rules the reader checks. Writers assert a few sizes but
// do not report errors, so a value out of range shows up only as a packet the receiver drops.
std::vector<uint8_t> WritePacket(const Packet& packet) {
  const PacketRow* row = FindRow(uint8_t(packet.kind));
  assert(row != nullptr);
  ByteWriter out;
  out.U8(uint8_t(packet.kind));
  row->write(out, packet);
  return out.bytes;
}

bool ParsePacket(const uint8_t* data, size_t size, uint32_t currentTick, Packet* packet) {
  if (size == 0) return false;
  const PacketRow* row = FindRow(data[0]);
  if (row == nullptr) return false;
  // Must come before the length check, since a hello of another version may have a length this
  // version does not know and would be dropped without an answer.
  if (row->layout.kind == PacketKind::Hello && ReadOtherVersionHello(data, size, packet)) return true;
  if (!LengthFits(*row, size)) return false;
  Packet read;
  read.kind = row->layout.kind;
  ByteReader in(data + 1, size - 1);
  // The end check catches what LengthFits cannot for kinds with runs: a size within the range but
  // with bytes left after the last run.
  if (!row->read(in, currentTick, &read) || !in.AtEnd()) return false;
  *packet = read;
  return true;
}

// Covers this version's layouts only; a hello of another version may be longer.
size_t LargestPacketSize() {
  size_t largest = 0;
  for (const PacketRow& row : kPacketRows) largest = std::max(largest, LargestLength(row));
  return largest;
}

const char* PacketKindName(uint8_t kind) {
  const PacketRow* row = FindRow(kind);
  return row != nullptr ? row->layout.name : "unknown";
}

// Copies of the layouts in table order, without the readers and writers, which stay private to
// these functions.
std::vector<PacketLayout> PacketLayouts() {
  std::vector<PacketLayout> layouts;
  for (const PacketRow& row : kPacketRows) layouts.push_back(row.layout);
  return layouts;
}
