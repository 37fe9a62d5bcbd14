#pragma once
// The leading block of every simulated entity and the kinds the contact rules tell apart.
#include <ode/ode.h>

#include <cstdint>

enum class EntityKind : int32_t {
  Bomb = 0,
  Crate = 1,
  Player = 2,
  Robot = 3,
  Pickup = 4,  // no contact rule matches it: pickups only take ordinary contacts
};

// Every entity record derives from this block; a body's user data is the address of the block,
// so the contact rules go geom -> body -> PhysicsEntity and cast by `kind`.
struct PhysicsEntity {
  dBodyID body = nullptr;                 // the rigid body; cleared once destroyed
  dGeomID geom = nullptr;                 // collision geometry attached to `body`
  EntityKind kind = EntityKind::Pickup;   // set when the record is allocated
  dMass mass{};                           // filled by dBodyGetMass (Player, Robot); zero otherwise
  // When `body` was made, counted over the process: ODE steps a world's bodies newest first, so a
  // match state put back makes its bodies again in this order.
  uint64_t bodyRank = 0;

  // Makes `body` in the game's world and gives it the next rank; nothing else of it is set.
  void CreateBody();

  // Makes a box body of `totalMass` with sides (lx, ly, lz) at `position`, its geometry in the
  // game's space and this block as its user data. The `mass` record is not touched.
  void CreateBoxBody(const float position[3], dReal totalMass, dReal lx, dReal ly, dReal lz);
  // Destroys the body and the geometry (if any) and clears both ids.
  void DestroyBody();
};

// The entity block stored as a body's user data, or null for static geometry / no body.
PhysicsEntity* EntityOf(dBodyID body);
