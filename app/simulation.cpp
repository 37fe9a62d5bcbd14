#include "app/simulation.h"

#include "app/match_hash.h"

EffectList Simulation::Advance(uint32_t tick, const PlayerInput inputs[]) {
  EffectList effects;
  Collect(
      [&] {
        game.RunTick(tick, inputs);
        return true;
      },
      effects);
  return effects;
}

uint64_t Simulation::Hash() const { return MatchHash(game); }

std::vector<std::string> Simulation::Parts() const { return MatchParts(game); }
