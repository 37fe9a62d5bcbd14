#include "net/protocol.h"

#include "net/bytes.h"

namespace {

// True when `tick` lies within kTickWindow of `current`, on either side.
bool TickInWindow(uint32_t tick, uint32_t current) {
  const uint32_t low = current > kTickWindow ? current - kTickWindow : 0;
  return tick >= low && uint64_t(tick) <= uint64_t(current) + kTickWindow;
}

bool ReadHello(ByteReader& in, uint32_t, Packet* packet) {
  HelloPacket& hello = packet->hello;
  return in.U16(&hello.protocolVersion) && in.Text(kVersionFieldSize, &hello.programVersion) &&
         in.Text(kLevelFieldSize, &hello.levelFile) && in.U64(&hello.checksum) &&
         in.Text(kNameFieldSize, &hello.name) && in.U64(&hello.fingerprint);
}

void WriteHello(ByteWriter& out, const Packet& packet) {
  const HelloPacket& hello = packet.hello;
  out.U16(hello.protocolVersion);
  out.Text(hello.programVersion, kVersionFieldSize);
  out.Text(hello.levelFile, kLevelFieldSize);
  out.U64(hello.checksum);
  out.Text(hello.name, kNameFieldSize);
  out.U64(hello.fingerprint);
}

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
  if (!in.U32(&chunk.index) || !in.U16(&count) || count < 1 || count > kArenaChunkBytes) return false;
  chunk.bytes.resize(count);
  return in.Bytes(chunk.bytes.data(), count);
}

void WriteArenaChunk(ByteWriter& out, const Packet& packet) {
  const ArenaChunkPacket& chunk = packet.chunk;
  assert(!chunk.bytes.empty() && chunk.bytes.size() <= kArenaChunkBytes);
  out.U32(chunk.index);
  out.U16(uint16_t(chunk.bytes.size()));
  out.Bytes(chunk.bytes.data(), chunk.bytes.size());
}

bool ReadArenaEnd(ByteReader& in, uint32_t, Packet* packet) { return in.U32(&packet->endBytes); }
void WriteArenaEnd(ByteWriter& out, const Packet& packet) { out.U32(packet.endBytes); }

bool ReadRefuse(ByteReader& in, uint32_t, Packet* packet) {
  uint8_t reason = 0;
  if (!in.U8(&reason) || reason < 1 || reason > kLastRefuseReason) return false;
  packet->refuse = RefuseReason(reason);
  return true;
}

void WriteRefuse(ByteWriter& out, const Packet& packet) { out.U8(uint8_t(packet.refuse)); }

bool ReadStart(ByteReader& in, uint32_t, Packet* packet) {
  StartPacket& start = packet->start;
  if (!in.U32(&start.match)) return false;
  for (uint32_t& word : start.random.words) {
    if (!in.U32(&word)) return false;
  }
  if (!in.U8(&start.random.front) || !in.U8(&start.random.rear) || !ValidRandomState(start.random)) return false;
  if (!in.U8(&start.playerCount) || start.playerCount != kMaxPlayers) return false;
  for (std::string& name : start.names) {
    if (!in.Text(kNameFieldSize, &name)) return false;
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
  for (const std::string& name : start.names) out.Text(name, kNameFieldSize);
}

bool ReadInput(ByteReader& in, uint32_t currentTick, Packet* packet) {
  InputPacket& input = packet->input;
  uint8_t count = 0;
  if (!in.U64(&input.token) || !in.U32(&input.match) || !in.U32(&input.ack) || !in.U32(&input.firstTick) || !in.U8(&count)) return false;
  if (count < 1 || count > kMaxInputRun) return false;
  const uint64_t lastTick = uint64_t(input.firstTick) + count - 1;
  if (!TickInWindow(input.ack, currentTick) || !TickInWindow(input.firstTick, currentTick) ||
      lastTick > UINT32_MAX || !TickInWindow(uint32_t(lastTick), currentTick)) {
    return false;
  }
  input.inputs.resize(count);
  for (PlayerInput& one : input.inputs) {
    uint8_t bytes[kPlayerInputSize];
    if (!in.Bytes(bytes, kPlayerInputSize) || !DecodePlayerInput(bytes, &one)) return false;
  }
  return true;
}

void WriteInput(ByteWriter& out, const Packet& packet) {
  const InputPacket& input = packet.input;
  assert(!input.inputs.empty() && input.inputs.size() <= kMaxInputRun);
  out.U64(input.token);
  out.U32(input.match);
  out.U32(input.ack);
  out.U32(input.firstTick);
  out.U8(uint8_t(input.inputs.size()));
  for (const PlayerInput& one : input.inputs) {
    uint8_t bytes[kPlayerInputSize];
    EncodePlayerInput(one, bytes);
    out.Bytes(bytes, kPlayerInputSize);
  }
}

bool ReadHash(ByteReader& in, uint32_t currentTick, Packet* packet) {
  return in.U64(&packet->hash.token) && in.U32(&packet->hash.match) && in.U32(&packet->hash.tick) && in.U64(&packet->hash.hash) &&
         TickInWindow(packet->hash.tick, currentTick);
}

void WriteHash(ByteWriter& out, const Packet& packet) {
  out.U64(packet.hash.token);
  out.U32(packet.hash.match);
  out.U32(packet.hash.tick);
  out.U64(packet.hash.hash);
}

bool ReadNothing(ByteReader&, uint32_t, Packet*) { return true; }
bool ReadReady(ByteReader& in, uint32_t, Packet* packet) { return in.U64(&packet->readyFingerprint); }
void WriteReady(ByteWriter& out, const Packet& packet) { out.U64(packet.readyFingerprint); }
void WriteNothing(ByteWriter&, const Packet&) {}

// A hello of another protocol version, which may have another length: only the leading fields
// every version shares are read, as far as they are there and well formed, for the host to refuse
// it by its version and name the guest. False when the bytes are no such hello.
bool ReadOtherVersionHello(const uint8_t* data, size_t size, Packet* packet) {
  ByteReader in(data + 1, size - 1);
  Packet read;
  read.kind = PacketKind::Hello;
  HelloPacket& hello = read.hello;
  if (!in.U16(&hello.protocolVersion) || hello.protocolVersion == kProtocolVersion) return false;
  if (in.Text(kVersionFieldSize, &hello.programVersion) && in.Text(kLevelFieldSize, &hello.levelFile) &&
      in.U64(&hello.checksum)) {
    in.Text(kNameFieldSize, &hello.name);
  }
  *packet = read;
  return true;
}

struct PacketRow {
  PacketLayout layout;
  size_t runCountOffset;  // where the run's count (u8, or u16 when maxRun needs it) lies; 0: no run
  bool (*read)(ByteReader& in, uint32_t currentTick, Packet* packet);
  void (*write)(ByteWriter& out, const Packet& packet);
};

constexpr size_t kRandomStateSize = kRandomWords * 4 + 2;

const PacketRow kPacketRows[] = {
    {{PacketKind::Hello, "hello", 1 + 2 + kVersionFieldSize + kLevelFieldSize + 8 + kNameFieldSize + 8, 0, 0}, 0,
     ReadHello, WriteHello},
    {{PacketKind::Welcome, "welcome", 1 + kNameFieldSize + 8 + kLevelFieldSize + 8, 0, 0}, 0, ReadWelcome,
     WriteWelcome},
    {{PacketKind::Refuse, "refuse", 1 + 1, 0, 0}, 0, ReadRefuse, WriteRefuse},
    {{PacketKind::Start, "start", 1 + 4 + kRandomStateSize + 1 + kMaxPlayers * kNameFieldSize, 0, 0}, 0, ReadStart,
     WriteStart},
    {{PacketKind::Input, "input", 1 + 8 + 4 + 4 + 4 + 1, kPlayerInputSize, kMaxInputRun}, 21, ReadInput, WriteInput},
    {{PacketKind::Hash, "hash", 1 + 8 + 4 + 4 + 8, 0, 0}, 0, ReadHash, WriteHash},
    {{PacketKind::Quit, "quit", 1, 0, 0}, 0, ReadNothing, WriteNothing},
    {{PacketKind::ArenaRequest, "arena request", 1 + 8, 0, 0}, 0, ReadArenaRequest, WriteArenaRequest},
    {{PacketKind::ArenaOffer, "arena offer", 1 + 8 + 4 + 4, 0, 0}, 0, ReadArenaOffer, WriteArenaOffer},
    {{PacketKind::ArenaChunk, "arena chunk", 1 + 4 + 2, 1, kArenaChunkBytes}, 5, ReadArenaChunk, WriteArenaChunk},
    {{PacketKind::ArenaEnd, "arena end", 1 + 4, 0, 0}, 0, ReadArenaEnd, WriteArenaEnd},
    {{PacketKind::Ready, "ready", 1 + 8, 0, 0}, 0, ReadReady, WriteReady},
};

const PacketRow* FindRow(uint8_t kind) {
  for (const PacketRow& row : kPacketRows) {
    if (uint8_t(row.layout.kind) == kind) return &row;
  }
  return nullptr;
}

// The exact length a packet of this row has, or 0 when its bytes are too few to say. A run longer
// than a byte can count has a two-byte count.
size_t ExpectedLength(const PacketRow& row, const uint8_t* data, size_t size) {
  if (row.layout.runEntrySize == 0) return row.layout.baseLength;
  const size_t countBytes = row.layout.maxRun > 0xff ? 2 : 1;
  ByteReader in(data + row.runCountOffset, size > row.runCountOffset ? size - row.runCountOffset : 0);
  uint16_t count = 0;
  uint8_t small = 0;
  if (countBytes == 2 ? !in.U16(&count) : !in.U8(&small)) return 0;
  if (countBytes == 1) count = small;
  return row.layout.baseLength + row.layout.runEntrySize * count;
}

}  // namespace

const char* RefuseReasonText(RefuseReason reason) {
  switch (reason) {
    case RefuseReason::ProtocolVersion: return "another protocol version";
    case RefuseReason::ProgramVersion: return "another program version";
    case RefuseReason::LevelFile: return "another level file";
    case RefuseReason::Checksum: return "different arena or model files";
    case RefuseReason::HostFull: return "the host already has a player";
    case RefuseReason::Build: return "another build of the game";
  }
  return "unknown reason";
}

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
  if (row->layout.kind == PacketKind::Hello && ReadOtherVersionHello(data, size, packet)) return true;
  const size_t length = ExpectedLength(*row, data, size);
  if (length == 0 || size != length) return false;
  Packet read;
  read.kind = row->layout.kind;
  ByteReader in(data + 1, size - 1);
  if (!row->read(in, currentTick, &read) || !in.AtEnd()) return false;
  *packet = read;
  return true;
}

size_t LargestPacketSize() {
  size_t largest = 0;
  for (const PacketRow& row : kPacketRows) {
    const size_t length = row.layout.baseLength + row.layout.runEntrySize * row.layout.maxRun;
    if (length > largest) largest = length;
  }
  return largest;
}

std::vector<PacketLayout> PacketLayouts() {
  std::vector<PacketLayout> layouts;
  for (const PacketRow& row : kPacketRows) layouts.push_back(row.layout);
  return layouts;
}
