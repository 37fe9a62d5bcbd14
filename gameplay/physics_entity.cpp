#include "gameplay/physics_entity.h"

#include "app/game.h"  // a layer up: the world played on is the Game's, which holds the run-time state

namespace {
uint64_t bodiesMade = 0;  // every entity body made so far
}  // namespace

void PhysicsEntity::CreateBody() {
  body = dBodyCreate(Game::Instance().world);
  // Incremented first, so the first body gets rank 1, not the field's default 0.
  bodyRank = ++bodiesMade;
}

void PhysicsEntity::CreateBoxBody(const float position[3], dReal totalMass, dReal lx, dReal ly, dReal lz) {
  Game& game = Game::Instance();
  CreateBody();
  dBodySetPosition(body, position[0], position[1], position[2]);
  dMass boxMass;
  dMassSetBoxTotal(&boxMass, totalMass, lx, ly, lz);
  geom = dCreateBox(game.space, lx, ly, lz);
  dBodySetMass(body, &boxMass);
  dGeomSetBody(geom, body);
  // The body keeps this raw address, so the entity must not move while the body lives.
  dBodySetData(body, this);
}

void PhysicsEntity::DestroyBody() {
  if (body != nullptr) dBodyDestroy(body);
  if (geom != nullptr) dGeomDestroy(geom);
  body = nullptr;
  geom = nullptr;
}

PhysicsEntity* EntityOf(dBodyID body) {
  if (body == nullptr) return nullptr;
  return static_cast<PhysicsEntity*>(dBodyGetData(body));
}
