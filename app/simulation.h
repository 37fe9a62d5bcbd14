#pragma once
// The match as the network and the sync test drive it: save, load, advance one tick with every
// player's input, hash. What a step causes beyond the state comes back as its effects, in order;
// the caller plays those of the steps that count (a confirmed tick, a frame played for real) and
// drops those of steps played again from a saved state or on guessed input, so nothing of those
// needs silencing. Knows nothing of who asks: a lockstep link, rollback or a recording.
#include <cstdint>
#include <string>
#include <vector>

#include "app/effects.h"
#include "app/game.h"
#include "app/match_state.h"
#include "app/player_input.h"

class Simulation {
 public:
  explicit Simulation(Game& game) : game(game) {}

  bool Save(MatchState& state) const { return SaveMatchState(game, state); }
  bool Load(const MatchState& state) { return RestoreMatchState(game, state); }
  // Tick `tick` with every player's input in players order (Game::RunTick); its effects.
  EffectList Advance(uint32_t tick, const PlayerInput inputs[]);
  // Any other step of the match (a recorded frame with the input events before it), its effects
  // kept in `effects` rather than played; the step's result.
  template <typename Step>
  bool Collect(Step step, EffectList& effects);
  void Play(const EffectList& effects) { game.effects.Play(effects); }

  uint64_t Hash() const;
  std::vector<std::string> Parts() const;  // MatchParts, for a desync's listing
  bool Playing() const { return game.state == GameState::Playing; }

  Game& game;
};

template <typename Step>
bool Simulation::Collect(Step step, EffectList& effects) {
  EffectList* outer = game.effects.collecting;
  game.effects.collecting = &effects;
  const bool result = step();
  game.effects.collecting = outer;
  return result;
}
