/*
 * Forwards to the game, and holds two test hooks that change the match only at the tick named by
 * the seams.
 */
#include "app/simulation.h"

#include "app/match_hash.h"
#include "app/test_seams.h"
#include "gameplay/player.h"

void Simulation::Advance(uint32_t tick, const PlayerInput inputs[], EffectList& effects) {
  Collect(
      [&] {
        game.RunTick(tick, inputs);
        return true;
      },
      effects);
}

void Simulation::EndForTest(uint32_t tick) {
  // Widened to int64_t, a tick is never negative, so an unset seam of -1 matches none, here and in
  // PartForTest.
  if (TestSeamsOfRun().matchEndTick != int64_t(tick)) return;
  for (Player* each : game.players) each->health = 0;
}

void Simulation::PartForTest(uint32_t tick) {
  if (int64_t(tick) != TestSeamsOfRun().desyncTick || game.players.empty() || game.players[0]->body == nullptr) return;
  const dReal* at = dBodyGetPosition(game.players[0]->body);
  dBodySetPosition(game.players[0]->body, at[0], at[1] + 1, at[2]);
}

uint64_t Simulation::Hash() const { return MatchHash(game); }

std::vector<std::string> Simulation::Parts() const { return MatchParts(game); }
