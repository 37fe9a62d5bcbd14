// libFuzzer driver for a guest's download of the host's arena. The first byte says where the
// expected checksum comes from: odd - from the stream's own arena bytes, so that a whole stream
// reaches the checks and the keeping of the files (the 3DS reader, the textures, the renames);
// even - a fixed one. The rest are packets from the host, each a two-byte length and its bytes,
// parsed as the session parses them and handed to the receiver as the game hands them. Nothing may
// read out of bounds, take more than the offer or the cap, keep a file of a failed download, or
// leave a temporary file behind.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/simulation_files.h"
#include "net/arena_transfer.h"
#include "tests/fuzz/fuzz_input_file.h"
#include "tests/fuzz/fuzz_start.h"

namespace {

constexpr uint64_t kFixedChecksum = 0x0123456789abcdefull;

std::vector<Packet> ParseDatagrams(const uint8_t* data, size_t size) {
  std::vector<Packet> packets;
  size_t at = 0;
  while (size - at >= 2) {
    const size_t length = size_t(data[at]) | size_t(data[at + 1]) << 8;
    at += 2;
    const size_t take = length < size - at ? length : size - at;
    Packet packet;
    if (ParsePacket(data + at, take, 0, &packet)) packets.push_back(packet);
    at += take;
  }
  return packets;
}

// The checksum of the arena bytes the stream carries after its first offer's level bytes; the
// offers are made to name it.
uint64_t StreamChecksum(std::vector<Packet>* packets) {
  std::vector<uint8_t> stream;
  uint32_t levelBytes = 0;
  for (const Packet& packet : *packets) {
    if (packet.kind == PacketKind::ArenaOffer && levelBytes == 0) levelBytes = packet.offer.levelBytes;
    if (packet.kind == PacketKind::ArenaChunk) stream.insert(stream.end(), packet.chunk.bytes.begin(), packet.chunk.bytes.end());
  }
  const size_t skip = levelBytes < stream.size() ? levelBytes : stream.size();
  static const std::string arenaPath = FuzzScratchPath("arena_chunks", ".3ds");
  uint64_t checksum = kFixedChecksum;
  std::string ignored;
  if (WriteFuzzInput(arenaPath, stream.data() + skip, stream.size() - skip)) {
    SimulationChecksumOfArena(arenaPath.c_str(), &checksum, &ignored);
  }
  for (Packet& packet : *packets) {
    if (packet.kind == PacketKind::ArenaOffer) packet.offer.checksum = checksum;
  }
  return checksum;
}

bool HasTemporaryFile(const std::string& folder) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    if (entry.path().filename().string().find(".part-") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartQuietFuzzing();
  std::cout.rdbuf(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string cache = FuzzScratchPath("arena_chunks", "-cache");
  std::vector<Packet> packets = ParseDatagrams(data + 1, size - 1);
  const uint64_t checksum = (data[0] & 1) != 0 ? StreamChecksum(&packets) : kFixedChecksum;
  ArenaReceiver receiver;
  std::string error;
  if (!receiver.Begin(cache, "fuzz.level", checksum, 0, &error)) __builtin_trap();
  for (const Packet& packet : packets) {
    const ArenaProgress progress = receiver.Take(packet, 0, &error);
    if (receiver.receivedBytes > receiver.totalBytes || receiver.totalBytes > kMaxArenaDownloadBytes) __builtin_trap();
    if (receiver.Fraction() < 0 || receiver.Fraction() > 1) __builtin_trap();
    if (progress == ArenaProgress::Failed && (error.empty() || HasTemporaryFile(receiver.folder))) __builtin_trap();
    if (progress == ArenaProgress::Done && FindArena({}, cache, checksum) != receiver.levelPath) __builtin_trap();
    if (progress != ArenaProgress::Going) break;
  }
  receiver.Abandon();
  if (HasTemporaryFile(receiver.folder)) __builtin_trap();
  std::error_code ignored;
  std::filesystem::remove_all(cache, ignored);
  return 0;
}
