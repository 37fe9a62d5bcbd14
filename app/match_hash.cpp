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
  if (const Player* player = game.player) {
    h.AddBody(player->body);
    h.Add(player->health);
    for (int32_t ammo : player->ammo) h.Add(ammo);
    h.Add(player->weapon);
    h.AddBombs(player->bombs);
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
  h.Add(game.camera.yaw);
  h.Add(game.camera.pitch);
  h.Add(game.robotsKilled);
  h.Add(game.timeSurvived);
  h.Add(game.gameClock);
  h.Add(int32_t(PeekRandom()));
  return h.value;
}
