#pragma once
// What writes a network match down as it is played (--record with --host or --join). The network
// mode calls it knowing nothing of the recording's format; the recorder implements it.
#include <cstdint>
#include <string>
#include <vector>

#include "app/player_input.h"
#include "gameplay/bot.h"
#include "gameplay/random.h"
#include "gameplay/versus.h"

// The arena of a network match as recorded.
struct RecordedArena {
  std::string levelFileName;  // 1..99 bytes, no NUL
  uint64_t checksum = 0;      // of the files that steer the simulation, as the header's
};

class NetworkMatchLog {
 public:
  virtual ~NetworkMatchLog() = default;
  // Each does nothing unless a recording is being written.
  // The match's start: its arena, player count, the local player's index, the names, the
  // generator's state, the mode with its limits and the bots playing after the players.
  virtual void RecordLockstepStart(const RecordedArena& arena, int playerCount, int localIndex,
                                   const std::string names[], const RandomState& start,
                                   const VersusRules& versus, const std::vector<BotSkill>& botSkills) = 0;
  // One tick with every player's input, in players order.
  virtual void RecordLockstepTick(uint32_t tick, const PlayerInput inputs[], int playerCount) = 0;
  // The match hash once the match has ended, or stopped (a desync, a player who quit).
  virtual void RecordLockstepEnd(uint64_t hash) = 0;
};
