// libFuzzer driver: the bytes are datagrams from the other peer of a network match, each a length
// byte and that many bytes. Each is parsed as the session parses it, at the receiver's current
// tick, and what the parser lets through is handed to the lockstep schedule as the game hands it,
// while the match runs on: nothing may read out of bounds, hold more than the window lets through,
// take anything from a packet of another match, or send a packet the other side would drop.
#include <cstdint>
#include <cstring>
#include <map>

#include "net/lockstep.h"
#include "net/protocol.h"

// The match the seeds' input and hash packets name (write_hardening_seeds.cpp).
constexpr uint32_t kSeedMatch = 1;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Lockstep lockstep;
  lockstep.Start(kSeedMatch, 2, 0, 0);
  int32_t nowMs = 0;
  size_t at = 0;
  while (at < size) {
    const size_t length = data[at++];
    const size_t take = length < size - at ? length : size - at;
    Packet packet;
    if (ParsePacket(data + at, take, lockstep.nextTick, &packet)) {
      if (packet.kind == PacketKind::Input) {
        if (packet.input.runs.empty() || packet.input.runs.size() >= size_t(kMaxPlayers)) __builtin_trap();
        for (const InputRun& run : packet.input.runs) {
          if (run.inputs.empty() || run.inputs.size() > kMaxInputRun || run.player >= kMaxPlayers) __builtin_trap();
        }
        const size_t held = lockstep.inputs[1].size();
        const uint32_t acked = lockstep.acked[1][0];
        lockstep.Receive(1, packet.input, 0);
        const bool foreign = packet.input.match != lockstep.match;
        if (foreign && (lockstep.inputs[1].size() != held || lockstep.acked[1][0] != acked)) __builtin_trap();
        // A guest speaks for itself alone: nothing of it reaches the host's own inputs.
        if (lockstep.inputs[0].size() > uint64_t(lockstep.nextTick) + kInputDelayTicks + 1) __builtin_trap();
      }
      if (packet.kind == PacketKind::Hash) {
        const std::map<uint32_t, uint64_t> held = lockstep.hashes[1];
        lockstep.ReceiveHash(1, packet.hash);
        if (packet.hash.match != lockstep.match && lockstep.hashes[1] != held) __builtin_trap();
      }
      if (packet.kind == PacketKind::Quit) lockstep.DropPlayer(1, uint32_t(lockstep.inputs[1].size()));
    }
    at += take;
    // The match goes on a tick's time between datagrams, as far as the inputs allow.
    nowMs += 17;
    for (TickAction action = lockstep.NextAction(nowMs); action == TickAction::TakeLocalInput || action == TickAction::Run;
         action = lockstep.NextAction(nowMs)) {
      if (action == TickAction::TakeLocalInput) lockstep.AddLocalInput(PlayerInput());
      if (action == TickAction::Run) {
        PlayerInput inputs[kMaxPlayers];
        const uint32_t tick = lockstep.TakeTick(inputs);
        if (Lockstep::HashTick(tick)) lockstep.AddHash(0, tick, tick);
      }
    }
    Desync desync;
    lockstep.FindDesync(&desync);
    // Whatever came in, what goes out is a packet the other peer accepts (none goes to a player
    // who has gone).
    if (lockstep.dropped[1]) continue;
    Packet sent;
    sent.kind = PacketKind::Input;
    sent.input = lockstep.Outgoing(1, nowMs);
    const std::vector<uint8_t> out = WritePacket(sent);
    Packet echo;
    if (!ParsePacket(out.data(), out.size(), lockstep.nextTick, &echo)) __builtin_trap();
    if (lockstep.inputs[1].size() > uint64_t(lockstep.nextTick) + kTickWindow + kMaxInputRun) __builtin_trap();
  }
  return 0;
}
