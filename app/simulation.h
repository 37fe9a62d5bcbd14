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
#include "app/game_fields.h"
#include "app/match_state.h"
#include "app/player_input.h"

class Simulation {
 public:
  explicit Simulation(Game& game) : game(game) {}

  // A network match of `players` in players order, `localPlayer` this machine's (Game::StartLockstepMatch).
  // The bots of `botSkills` play after them.
  void Start(int32_t players, int32_t localPlayer, const std::string names[], const std::vector<BotSkill>& botSkills = {}) {
    game.StartLockstepMatch(players, localPlayer, names, botSkills);
  }
  // Before Start: the match's versus scores, by `rules`, for `players`.
  void BeginVersus(const VersusRules& rules, int32_t players) { game.versus.Begin(rules, players); }
  // The match is left for the menu, silent (Game::LeaveMatch).
  void Leave() { game.LeaveMatch(); }
  // This machine's player's input gathered since the last take (Game::TakeLocalInput).
  PlayerInput TakeLocalInput() { return game.TakeLocalInput(); }

  bool Save(MatchState& state) const { return SaveMatchState(game, state); }
  bool Load(const MatchState& state) { return RestoreMatchState(game, state); }
  // The game's fields of `roles` (app/game_fields.h) taken and put back, as around a Load.
  void TakeFields(FieldValues& values, uint8_t roles) const { values.Take(game, roles); }
  void PutFields(const FieldValues& values, uint8_t roles) { values.Put(game, roles); }
  // Tick `tick` with every player's input in players order (Game::RunTick); its effects are added
  // to `effects`, which the caller keeps from tick to tick so that a tick allocates nothing.
  void Advance(uint32_t tick, const PlayerInput inputs[], EffectList& effects);
  // Any other step of the match (a recorded frame with the input events before it), its effects
  // kept in `effects` rather than played; the step's result.
  template <typename Step>
  bool Collect(Step step, EffectList& effects);
  void Play(const EffectList& effects) { game.effects.Play(effects); }

  uint64_t Hash() const;
  std::vector<std::string> Parts() const;  // MatchParts, for a desync's listing
  bool Playing() const { return game.state == GameState::Playing; }
  bool Ended() const { return game.state == GameState::End; }
  bool InMenu() const { return game.state == GameState::Menu; }
  bool LockstepMatch() const { return game.lockstep; }  // started by Start, not a match of one

  // Tests only, after tick `tick` of a network match, live or played back (app/test_seams.h): every
  // player's health gone after the seams' end tick; the first player lifted a unit after the desync
  // tick, so that the two sides part there.
  void EndForTest(uint32_t tick);
  void PartForTest(uint32_t tick);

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
