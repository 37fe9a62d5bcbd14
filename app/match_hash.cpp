#include "app/match_hash.h"

#include "app/game.h"
#include "app/recording.h"
#include "gameplay/crate.h"
#include "gameplay/pickup.h"
#include "gameplay/player.h"
#include "gameplay/random.h"
#include "gameplay/robot.h"

namespace {

struct Hasher {
  uint64_t value = Fnv1a(nullptr, 0);

  template <typename T>
  void Add(T v) {
    value = Fnv1a(&v, sizeof(v), value);
  }
  void AddVector(const dReal* v) {
    for (int i = 0; i < 3; ++i) Add(double(v[i]));
  }
  void AddBody(dBodyID body) {
    if (body == nullptr) {
      Add(uint8_t(0));
      return;
    }
    Add(uint8_t(1));
    AddVector(dBodyGetPosition(body));
    AddVector(dBodyGetLinearVel(body));
    AddVector(dBodyGetAngularVel(body));
  }
  void AddPlayer(const Player* player) {
    AddBody(player->body);
    Add(player->health);
    for (int32_t ammo : player->ammo) Add(ammo);
    Add(player->weapon);
    AddBombs(player->bombs);
  }
  void AddBombs(const BombList bombs[kWeaponSlots]) {
    for (int slot = 0; slot < kWeaponSlots; ++slot) {
      Add(uint32_t(bombs[slot].size()));
      for (const Bomb* bomb : bombs[slot]) {
        AddBody(bomb->body);
        Add(int32_t(bomb->state));
        Add(bomb->type);
      }
    }
  }
};

}  // namespace

uint64_t MatchHash(const Game& game) {
  Hasher h;
  // A lockstep match hashes every player, each with its own look: which one is local differs
  // between the machines of one match. A single-player match has its player and the camera's look.
  if (game.lockstep) {
    h.Add(uint32_t(game.players.size()));
    for (const Player* player : game.players) {
      h.AddPlayer(player);
      h.Add(player->yaw);
      h.Add(player->pitch);
      h.Add(player->robotsKilled);
      h.Add(player->timeSurvived);
    }
  } else if (const Player* player = game.player) {
    h.AddPlayer(player);
  }
  h.Add(uint32_t(game.robots.size()));
  for (const Robot* robot : game.robots) {
    h.AddBody(robot->body);
    h.Add(robot->health);
    h.Add(int32_t(robot->state));
    h.AddBombs(robot->bombs);
  }
  h.Add(uint32_t(game.pickups.size()));
  for (const Pickup* pickup : game.pickups) {
    h.AddBody(pickup->body);
    h.Add(pickup->pickupKind);
  }
  h.Add(uint32_t(game.level.crates.size()));
  for (const Crate* crate : game.level.crates) h.AddBody(crate->body);
  if (!game.lockstep) {
    h.Add(game.camera.yaw);
    h.Add(game.camera.pitch);
  }
  h.Add(game.robotsKilled);
  h.Add(game.timeSurvived);
  h.Add(game.gameClock);
  h.Add(int32_t(PeekRandom()));
  return h.value;
}
