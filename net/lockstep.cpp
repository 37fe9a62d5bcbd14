#include "net/lockstep.h"

#include <algorithm>
#include <cassert>

void Lockstep::Start(uint32_t number, int count, int local, int32_t nowMs) {
  assert(count >= 1 && count <= kMaxPlayers && local >= 0 && local < count);
  *this = Lockstep();
  match = number;
  playerCount = count;
  localIndex = local;
  startMs = nowMs;
  lastSentMs = nowMs;
  for (int player = 0; player < count; ++player) {
    inputs[player].assign(kInputDelayTicks, PlayerInput());
    lastInputMs[player] = nowMs;
    hashOwedSinceMs[player] = -1;
  }
}

bool Lockstep::HasInput(int player, uint32_t tick) const {
  return dropped[player] || tick < inputs[player].size();
}

// The first player without an input for the next tick; -1 when every one is here.
int Lockstep::MissingPlayer() const {
  for (int player = 0; player < playerCount; ++player) {
    if (!HasInput(player, nextTick)) return player;
  }
  return -1;
}

TickAction Lockstep::NextAction(int32_t nowMs) {
  if (nowMs - startMs < int32_t(TickClockMs(nextTick))) {
    waitingSinceMs = -1;
    return TickAction::None;
  }
  if (inputs[localIndex].size() < nextTick + 1 + kInputDelayTicks) return TickAction::TakeLocalInput;
  if (MissingPlayer() >= 0) {
    if (waitingSinceMs < 0) waitingSinceMs = nowMs;
    return TickAction::Wait;
  }
  // Time spent waiting for the other peer is not made up by a burst of ticks: the schedule moves on.
  if (waitingSinceMs >= 0) startMs += nowMs - waitingSinceMs;
  waitingSinceMs = -1;
  return TickAction::Run;
}

void Lockstep::AddLocalInput(const PlayerInput& input) {
  inputs[localIndex].push_back(input);
  unsentInput = true;
}

uint32_t Lockstep::TakeTick(PlayerInput tickInputs[kMaxPlayers]) {
  for (int player = 0; player < kMaxPlayers; ++player) {
    const bool held = player < playerCount && nextTick < inputs[player].size();
    tickInputs[player] = held ? inputs[player][nextTick] : PlayerInput();
  }
  return nextTick++;
}

// A late datagram of the match before names that match: nothing of it may reach this one.
bool Lockstep::OfThisMatch(uint32_t packetMatch) {
  if (packetMatch == match) return true;
  ++foreignPackets;
  return false;
}

void Lockstep::Receive(int player, const InputPacket& packet, int32_t nowMs) {
  if (!OfThisMatch(packet.match)) return;
  if (player < 0 || player >= playerCount || player == localIndex || dropped[player]) return;
  std::vector<PlayerInput>& held = inputs[player];
  const size_t heldBefore = held.size();
  for (size_t i = 0; i < packet.inputs.size(); ++i) {
    const uint64_t tick = uint64_t(packet.firstTick) + i;
    if (tick > held.size()) break;  // a gap: the missing ones come again
    if (tick == held.size()) held.push_back(packet.inputs[i]);
  }
  if (held.size() > heldBefore) {
    lastInputMs[player] = nowMs;
    NoteHashOwed(player, nowMs);
  }
  const uint32_t sent = uint32_t(inputs[localIndex].size());
  const uint32_t newAck = std::min(packet.ack, sent);
  if (newAck > acked) {
    acked = newAck;
    lastAckMs = nowMs;
  }
  // A peer past its end resends from its oldest unacknowledged input: one from before our end
  // asks for our ack, which a peer done with its own inputs would otherwise never send again.
  if (ended && packet.firstTick < nextTick) ackOwed = true;
}

// The player's input for a tick is taken after the tick kInputDelayTicks + 1 before it ran, and
// each hash goes out as its tick runs: once such an input is here, the hash is owed.
void Lockstep::NoteHashOwed(int player, int32_t nowMs) {
  if (hashOwedSinceMs[player] < 0 && inputs[player].size() > nextHashTick[player] + kInputDelayTicks + 1) {
    hashOwedSinceMs[player] = nowMs;
  }
}

InputPacket Lockstep::Outgoing() const {
  const std::vector<PlayerInput>& local = inputs[localIndex];
  const uint32_t count = uint32_t(local.size());
  InputPacket packet;
  packet.match = match;
  const int remote = localIndex == 0 ? 1 : 0;
  packet.ack = remote < playerCount ? uint32_t(inputs[remote].size()) : 0;
  packet.firstTick = std::min(acked, count - 1);
  const uint32_t end = std::min(count, packet.firstTick + kMaxInputRun);
  packet.inputs.assign(local.begin() + packet.firstTick, local.begin() + end);
  return packet;
}

bool Lockstep::SendDue(int32_t nowMs) const {
  if (unsentInput) return true;
  const bool wanted = !ended || acked < nextTick || ackOwed;
  return wanted && nowMs - lastSentMs >= kInputResendMs;
}

void Lockstep::MarkSent(int32_t nowMs) {
  unsentInput = false;
  ackOwed = false;
  lastSentMs = nowMs;
}

void Lockstep::End(int32_t nowMs) {
  ended = true;
  waitingSinceMs = -1;
  lastAckMs = nowMs;
}

int Lockstep::Overdue(int32_t nowMs) const {
  for (int player = 0; player < playerCount; ++player) {
    if (player == localIndex || dropped[player]) continue;
    if (ended) {
      if (acked < nextTick && nowMs - lastAckMs >= kInputDropMs) return player;
      continue;
    }
    const bool awaited = waitingSinceMs >= 0 && !HasInput(player, nextTick);
    if (awaited && nowMs - lastInputMs[player] >= kInputDropMs) return player;
    if (hashOwedSinceMs[player] >= 0 && nowMs - hashOwedSinceMs[player] >= kHashDropMs) return player;
  }
  return -1;
}

int Lockstep::WaitingFor(int32_t nowMs) const {
  if (ended || waitingSinceMs < 0 || nowMs - waitingSinceMs < kWaitNoticeMs) return -1;
  return MissingPlayer();
}

int32_t Lockstep::DropInMs(int player, int32_t nowMs) const {
  return std::max(0, lastInputMs[player] + kInputDropMs - nowMs);
}

void Lockstep::DropPlayer(int player) {
  if (player < 0 || player >= playerCount || player == localIndex) return;
  dropped[player] = true;
  hashes[player].clear();
}

void Lockstep::AddHash(int player, uint32_t tick, uint64_t hash) {
  if (player < 0 || player >= playerCount || dropped[player] || !HashTick(tick)) return;
  hashes[player][tick] = hash;
  if (tick < nextHashTick[player]) return;
  nextHashTick[player] = tick + kHashIntervalTicks;
  hashOwedSinceMs[player] = -1;
  NoteHashOwed(player, lastInputMs[player]);
}

void Lockstep::ReceiveHash(int player, const HashPacket& packet) {
  if (OfThisMatch(packet.match)) AddHash(player, packet.tick, packet.hash);
}

bool Lockstep::FindDesync(Desync* desync) {
  std::map<uint32_t, uint64_t>& local = hashes[localIndex];
  while (!local.empty()) {
    const uint32_t tick = local.begin()->first;
    Desync found;
    found.tick = tick;
    for (int player = 0; player < playerCount; ++player) {
      if (dropped[player]) continue;
      const auto hash = hashes[player].find(tick);
      if (hash == hashes[player].end()) return false;  // not here yet
      found.hashes[player] = hash->second;
    }
    for (int player = 0; player < playerCount; ++player) {
      if (found.hashes[player] != found.hashes[localIndex] && !dropped[player]) {
        *desync = found;
        return true;
      }
    }
    for (int player = 0; player < playerCount; ++player) hashes[player].erase(hashes[player].begin(), hashes[player].upper_bound(tick));
  }
  return false;
}
