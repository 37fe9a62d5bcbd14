#include "net/lockstep.h"

#include <algorithm>
#include <cassert>

void Lockstep::Start(uint32_t number, int count, int local, int32_t nowMs, uint32_t delay) {
  assert(count >= 1 && count <= kMaxPlayers && local >= 0 && local < count && delay <= kMaxInputDelayTicks);
  *this = Lockstep();
  match = number;
  inputDelay = delay;
  playerCount = count;
  localIndex = local;
  startMs = nowMs;
  for (int player = 0; player < count; ++player) {
    inputs[player].assign(kInputDelayTicks, PlayerInput());
    lastInputMs[player] = nowMs;
    hashOwedSinceMs[player] = -1;
    lastSentMs[player] = nowMs;
    for (int32_t& grew : ackGrewMs[player]) grew = nowMs;
  }
}

bool Lockstep::HasInput(int player, uint32_t tick) const {
  return tick < inputs[player].size() || (dropped[player] && tick >= inputEnd[player]);
}

bool Lockstep::IsLink(int player) const {
  if (player < 0 || player >= playerCount || player == localIndex) return false;
  return localIndex == 0 || player == 0;
}

// True when the link of `to` carries `player`'s inputs from this side: a guest sends its own, the
// host every other player's, a gone one's only until `to` holds all that count.
bool Lockstep::Carries(int to, int player) const {
  if (player < 0 || player >= playerCount || player == to) return false;
  if (localIndex != 0) return player == localIndex;
  return !dropped[player] || acked[to][player] < inputs[player].size();
}

// True when the link of `from` brings `player`'s inputs and hashes to this side: a guest its own to
// the host, the host every other player's to a guest.
bool Lockstep::Brings(int from, int player) const {
  if (player < 0 || player >= playerCount || player == localIndex) return false;
  return localIndex == 0 ? player == from : from == 0;
}

// True when `to` holds every input this side carries to it, up to the ticks run here.
bool Lockstep::AckedThrough(int to) const {
  for (int player = 0; player < playerCount; ++player) {
    if (!Carries(to, player)) continue;
    if (acked[to][player] < std::min<size_t>(nextTick, inputs[player].size())) return false;
  }
  return true;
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
  if (inputs[localIndex].size() < nextTick + 1 + inputDelay) return TickAction::TakeLocalInput;
  if (MissingPlayer() >= 0) {
    BeginWait(nowMs);
    return TickAction::Wait;
  }
  EndWait(nowMs);
  return TickAction::Run;
}

void Lockstep::BeginWait(int32_t nowMs) {
  if (waitingSinceMs < 0) waitingSinceMs = nowMs;
}

void Lockstep::EndWait(int32_t nowMs) {
  if (waitingSinceMs < 0) return;
  startMs += nowMs - waitingSinceMs;
  waitedMs += nowMs - waitingSinceMs;
  waitingSinceMs = -1;
}

uint32_t Lockstep::DueTicks(int32_t nowMs) const {
  const int64_t since = int64_t(nowMs) - startMs;
  if (since < 0) return 0;
  return uint32_t(since * kTicksPerSecond / 1000 + 1);
}

bool Lockstep::InputOrGuess(int player, uint32_t tick, PlayerInput* input) const {
  if (HasInput(player, tick)) {
    *input = tick < inputs[player].size() ? inputs[player][tick] : PlayerInput();
    if (tick >= inputs[player].size()) input->actions = kActionGone;
    return true;
  }
  *input = inputs[player].empty() ? PlayerInput() : inputs[player].back();
  input->actions = 0;
  return false;
}

void Lockstep::AddLocalInput(const PlayerInput& input) {
  inputs[localIndex].push_back(input);
  for (int to = 0; to < playerCount; ++to) unsent[to] = IsLink(to);
}

uint32_t Lockstep::TakeTick(PlayerInput tickInputs[kMaxPlayers]) {
  for (int player = 0; player < kMaxPlayers; ++player) {
    tickInputs[player] = PlayerInput();
    // Past a gone player's last input every machine marks the same ticks, and the recording keeps them.
    if (player < playerCount) InputOrGuess(player, nextTick, &tickInputs[player]);
  }
  return nextTick++;
}

// A late datagram of the match before names that match: nothing of it may reach this one.
bool Lockstep::OfThisMatch(uint32_t packetMatch) {
  if (packetMatch == match) return true;
  ++foreignPackets;
  return false;
}

void Lockstep::Receive(int from, const InputPacket& packet, int32_t nowMs) {
  if (!OfThisMatch(packet.match)) return;
  if (!IsLink(from) || dropped[from]) return;
  for (const InputRun& run : packet.runs) {
    const int player = run.player;
    if (!Brings(from, player)) continue;
    std::vector<PlayerInput>& held = inputs[player];
    const size_t heldBefore = held.size();
    // A gone player's inputs past those that count are never taken, whoever sends them.
    const size_t most = dropped[player] ? inputEnd[player] : SIZE_MAX;
    for (size_t i = 0; i < run.inputs.size() && held.size() < most; ++i) {
      const uint64_t tick = uint64_t(run.firstTick) + i;
      if (tick > held.size()) break;  // a gap: the missing ones come again
      if (tick == held.size()) held.push_back(run.inputs[i]);
    }
    // The host passes them on to the other guests with its own next input, a tick at most later and
    // still ahead of their use, rather than in a packet of their own each time one comes.
    if (held.size() > heldBefore) {
      lastInputMs[player] = nowMs;
      NoteHashOwed(player, nowMs);
    }
    // A peer past its end resends from its oldest unacknowledged input: one from before our end
    // asks for our ack, which a peer done with its own inputs would otherwise never send again.
    if (ended && run.firstTick < nextTick) ackOwed[from] = true;
  }
  for (int player = 0; player < playerCount; ++player) {
    if (!Carries(from, player)) continue;
    const uint32_t newAck = std::min(packet.acks[player], uint32_t(inputs[player].size()));
    if (newAck <= acked[from][player]) continue;
    acked[from][player] = newAck;
    ackGrewMs[from][player] = nowMs;
    lastAckMs[from] = nowMs;
  }
}

// The player's input for a tick is taken after the tick kInputDelayTicks + 1 before it ran, and
// each hash goes out as its tick runs: once such an input is here, the hash is owed.
void Lockstep::NoteHashOwed(int player, int32_t nowMs) {
  if (hashOwedSinceMs[player] < 0 && inputs[player].size() > nextHashTick[player] + kInputDelayTicks + 1) {
    hashOwedSinceMs[player] = nowMs;
  }
}

bool Lockstep::AckStale(int to, int player, int32_t nowMs) const {
  const uint32_t sent = std::min(sentEnd[to][player], uint32_t(inputs[player].size()));
  return acked[to][player] < sent && nowMs - ackGrewMs[to][player] >= int32_t(roundTripMs[to]) + kAckSlackMs;
}

// Where `player`'s run on the link of `to` starts: the newest inputs with a few sent before them
// again, never before the ack, and from the ack once it is stale.
uint32_t Lockstep::RunStart(int to, int player, int32_t nowMs) const {
  const uint32_t ack = acked[to][player];
  if (AckStale(to, player, nowMs)) return ack;
  const uint32_t sent = std::min(sentEnd[to][player], uint32_t(inputs[player].size()));
  return std::max(ack, sent > kRedundantInputs ? sent - kRedundantInputs : 0);
}

InputPacket Lockstep::Outgoing(int to, int32_t nowMs) const {
  InputPacket packet;
  packet.match = match;
  for (int player = 0; player < playerCount; ++player) packet.acks[player] = uint32_t(inputs[player].size());
  int first = -1;  // the first player the link carries
  for (int player = 0; player < playerCount; ++player) {
    if (!Carries(to, player)) continue;
    if (first < 0) first = player;
    // A run `to` holds whole adds nothing but bytes.
    const uint32_t start = RunStart(to, player, nowMs);
    if (start < inputs[player].size()) packet.runs.push_back(RunFrom(player, start));
  }
  // Every packet holds a run: with nothing new, the first one's newest input carries the acks.
  if (packet.runs.empty() && first >= 0) packet.runs.push_back(RunFrom(first, uint32_t(inputs[first].size()) - 1));
  return packet;
}

// `player`'s inputs from `from` on, at most kMaxInputRun of them.
InputRun Lockstep::RunFrom(int player, uint32_t from) const {
  const std::vector<PlayerInput>& held = inputs[player];
  InputRun run;
  run.player = uint8_t(player);
  run.firstTick = from;
  const uint32_t end = std::min(uint32_t(held.size()), from + kMaxInputRun);
  run.inputs.assign(held.begin() + from, held.begin() + end);
  return run;
}

bool Lockstep::SendDue(int to, int32_t nowMs) const {
  if (!IsLink(to) || dropped[to]) return false;
  if (unsent[to]) return true;
  const bool wanted = !ended || !AckedThrough(to) || ackOwed[to];
  return wanted && nowMs - lastSentMs[to] >= kInputResendMs;
}

void Lockstep::MarkSent(int to, int32_t nowMs) {
  for (int player = 0; player < playerCount && IsLink(to); ++player) {
    if (!Carries(to, player)) continue;
    const uint32_t held = uint32_t(inputs[player].size());
    const uint32_t start = RunStart(to, player, nowMs);
    if (start < held) sentEnd[to][player] = std::min(held, start + kMaxInputRun);
  }
  unsent[to] = false;
  ackOwed[to] = false;
  lastSentMs[to] = nowMs;
}

void Lockstep::End(int32_t nowMs) {
  ended = true;
  waitingSinceMs = -1;
  for (int32_t& last : lastAckMs) last = nowMs;
}

int Lockstep::Overdue(int32_t nowMs) const {
  for (int player = 0; player < playerCount; ++player) {
    if (!IsLink(player) || dropped[player]) continue;
    if (ended) {
      if (!AckedThrough(player) && nowMs - lastAckMs[player] >= kInputDropMs) return player;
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

void Lockstep::DropPlayer(int player, uint32_t end) {
  if (player < 0 || player >= playerCount || player == localIndex || dropped[player]) return;
  dropped[player] = true;
  // Inputs already run stay what they were; later ones past the end do not count.
  inputEnd[player] = std::max(end, std::min(nextTick, uint32_t(inputs[player].size())));
  if (inputs[player].size() > inputEnd[player]) inputs[player].resize(inputEnd[player]);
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

void Lockstep::ReceiveHash(int from, const HashPacket& packet) {
  if (!OfThisMatch(packet.match)) return;
  if (!IsLink(from) || !Brings(from, packet.player)) {
    ++foreignPackets;
    return;
  }
  AddHash(packet.player, packet.tick, packet.hash);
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
