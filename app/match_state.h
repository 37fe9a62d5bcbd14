#pragma once
// The whole state of a running match as a value: saved between two frames (or ticks) and put back
// in place of the match's, after which the match runs the same frames to the same hash, bit for
// bit. The buffers are kept from one save to the next, so saving every frame allocates little.
#include <ode/ode.h>

#include <cstdint>
#include <vector>

#include "app/game.h"
#include "app/game_fields.h"
#include "gameplay/bomb.h"
#include "gameplay/crate.h"
#include "gameplay/pickup.h"
#include "gameplay/player.h"
#include "gameplay/random.h"
#include "gameplay/robot.h"

// One body and its geometry as ODE keeps them between two steps.
struct BodyState {
  bool present = false;  // false: the entity's body is gone
  int geomClass = 0;     // dBoxClass or dSphereClass
  dReal sides[3] = {};   // a box's sides; a sphere's radius first
  dMass mass{};
  dReal position[3] = {};
  dReal quaternion[4] = {};
  dReal rotation[12] = {};
  dReal linearVel[3] = {};
  dReal angularVel[3] = {};
  dReal force[3] = {};   // added since the last step, for the next one
  dReal torque[3] = {};
  bool enabled = true;      // the body's: a disabled one is not stepped (a bomb at rest, a player gone)
  int gravityMode = 1;
  bool geomEnabled = true;  // the geometry's: a disabled one collides with nothing (a player gone)
};

// The space's list names a geometry by the index of its entity in `bodies`, or this for the arena.
constexpr int32_t kArenaGeom = -1;

struct MatchState {
  dWorldID world = nullptr;  // the match saved: a state goes back only into its own match

  // The records as values, their bodies and bomb lists left out (body and geom null, lists empty).
  std::vector<Player> players;
  std::vector<Robot> robots;
  std::vector<Pickup> pickups;
  std::vector<Crate> crates;
  // Every thrower's bombs, the players' then the robots', slot by slot, each slot in throw order;
  // bombCounts has the length of each slot's list in the same order.
  std::vector<Bomb> bombs;
  std::vector<uint32_t> bombCounts;
  // One per entity in the order players, robots, pickups, crates, bombs (as listed above).
  std::vector<BodyState> bodies;
  // The collision space's geometries front to back, as indices into bodies or kArenaGeom.
  std::vector<int32_t> geomOrder;

  // The game's own fields the frame update and the input handlers read or write: its match rows.
  FieldValues fields;
  RandomState random{};
  unsigned long odeSeed = 0;  // ODE's own generator; no step of ours draws from it, kept all the same

  // Scratch of the save and the restore: the entities in `bodies` order; holds nothing between calls.
  mutable std::vector<PhysicsEntity*> entities;
};

// The match of `game` into `state`, between two frames or ticks. False, with one line on the
// standard error stream, when the collision space holds a geometry of no entity of the match.
bool SaveMatchState(const Game& game, MatchState& state);

// Puts `state` back as the match of `game`: the bodies, bombs, robots and pickups made since the
// save are destroyed, those destroyed since are made again. Sounds are the caller's: a restore
// neither starts nor stops one, and the records get the channels they had. False, with one line,
// when `state` was saved from another match (or none).
bool RestoreMatchState(Game& game, const MatchState& state);
