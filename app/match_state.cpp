#include "app/match_state.h"

#include <algorithm>
#include <cstring>
#include <iostream>

// What ODE (0.16) keeps between two steps, and how a restore gives it back bit for bit; it has no
// snapshot call of its own.
// - Each body: position, quaternion and rotation matrix (kept apart, both read by the step), linear
//   and angular velocity, the force and torque added since the last step (the frame update adds
//   its drives, hover springs and throws after the step, for the next one), mass, gravity mode and
//   the enabled flag; and whether its geometry is enabled. These are all the game changes of a
//   body or geometry once made (a player who leaves a versus match has both disabled, and is not
//   left again after a restore). Auto-disable, damping and the speed limit are off in our world, so the
//   counters behind them never move. dBodySetQuaternion normalises and dBodySetRotation
//   orthonormalises, either changing the last bits; so the saved quaternion and matrix are written
//   back through the pointers dBodyGetQuaternion and dBodyGetRotation return, which point at the
//   body's own storage (a body's geometry reads the same storage).
// - The world's body list: the step walks it to build its islands, and their equations' order
//   changes the last bits. A new body goes to the list's front, so the list is the live bodies,
//   newest first; the restore makes every body again oldest first, by PhysicsEntity::bodyRank.
// - The joints: only the contacts of one step, emptied after it; none lie between two frames.
// - The hash space's geometry list: the collision pass builds its cells from it, and the order of
//   the near callback's calls (contacts, bomb counts, damage) follows. dSpaceAdd puts a geometry at
//   the front, and so does dGeomMoved (a body set or stepped) for one not already marked moved;
//   the collision pass clears the marks of the marked geometries at the front. A geometry keeps
//   its mark through dSpaceRemove and dSpaceAdd, so the restore marks them all (the new ones are
//   born marked, the arena's mesh is set where it is) and then lays the list out as saved by taking
//   each geometry out and adding it again, last first. A mark only says that the box around the
//   geometry is computed again, from a pose that gives the same box. From
//   a save point (a frame's end) to the next collision pass nothing moves a body that exists
//   there: the input handlers and the tick's input only add forces and make new bombs, at the
//   front either way.
// - The arena's triangle mesh keeps no state with temporal coherence off, as it is (the tests
//   check it), and never moves.
// - ODE's own random generator (dRandGetSeed) is not drawn from by dWorldStep; it is kept anyway.

namespace {

void Copy3(dReal* to, const dReal* from) { std::memcpy(to, from, 3 * sizeof(dReal)); }

void SaveBody(const PhysicsEntity& entity, BodyState& out) {
  out.present = entity.body != nullptr && entity.geom != nullptr;
  if (!out.present) return;
  const dBodyID body = entity.body;
  out.geomClass = dGeomGetClass(entity.geom);
  if (out.geomClass == dSphereClass) {
    out.sides[0] = dGeomSphereGetRadius(entity.geom);
  } else {
    dVector3 sides;
    dGeomBoxGetLengths(entity.geom, sides);
    Copy3(out.sides, sides);
  }
  dBodyGetMass(body, &out.mass);
  Copy3(out.position, dBodyGetPosition(body));
  std::memcpy(out.quaternion, dBodyGetQuaternion(body), sizeof(out.quaternion));
  std::memcpy(out.rotation, dBodyGetRotation(body), sizeof(out.rotation));
  Copy3(out.linearVel, dBodyGetLinearVel(body));
  Copy3(out.angularVel, dBodyGetAngularVel(body));
  Copy3(out.force, dBodyGetForce(body));
  Copy3(out.torque, dBodyGetTorque(body));
  out.enabled = dBodyIsEnabled(body) != 0;
  out.gravityMode = dBodyGetGravityMode(body);
  out.geomEnabled = dGeomIsEnabled(entity.geom) != 0;
}

// Makes the entity's body and geometry again as `saved` holds them; the rank is the record's.
void MakeBody(Game& game, PhysicsEntity& entity, const BodyState& saved) {
  const dBodyID body = dBodyCreate(game.world);
  entity.body = body;
  dBodySetMass(body, &saved.mass);
  dBodySetPosition(body, saved.position[0], saved.position[1], saved.position[2]);
  // Exact: see the note at the top.
  std::memcpy(const_cast<dReal*>(dBodyGetQuaternion(body)), saved.quaternion, sizeof(saved.quaternion));
  std::memcpy(const_cast<dReal*>(dBodyGetRotation(body)), saved.rotation, sizeof(saved.rotation));
  dBodySetLinearVel(body, saved.linearVel[0], saved.linearVel[1], saved.linearVel[2]);
  dBodySetAngularVel(body, saved.angularVel[0], saved.angularVel[1], saved.angularVel[2]);
  dBodySetForce(body, saved.force[0], saved.force[1], saved.force[2]);
  dBodySetTorque(body, saved.torque[0], saved.torque[1], saved.torque[2]);
  dBodySetGravityMode(body, saved.gravityMode);
  entity.geom = saved.geomClass == dSphereClass ? dCreateSphere(game.space, saved.sides[0])
                                                : dCreateBox(game.space, saved.sides[0], saved.sides[1], saved.sides[2]);
  dGeomSetBody(entity.geom, body);
  dBodySetData(body, &entity);
  if (!saved.enabled) dBodyDisable(body);
  if (!saved.geomEnabled) dGeomDisable(entity.geom);
}

// A record's copy without what the state keeps apart: its body, geometry and bombs.
template <typename Record>
void KeepValues(Record& copy) {
  copy.body = nullptr;
  copy.geom = nullptr;
}
template <typename Thrower>
void KeepThrowerValues(Thrower& copy) {
  KeepValues(copy);
  for (BombList& list : copy.bombs) list.clear();
}

// Every entity of the match in the state's order: players, robots, pickups, crates, then the
// players' bombs and the robots', slot by slot.
void ListEntities(const Game& game, std::vector<PhysicsEntity*>& out) {
  out.clear();
  for (Player* each : game.players) out.push_back(each);
  for (Robot* each : game.robots) out.push_back(each);
  for (Pickup* each : game.pickups) out.push_back(each);
  for (Crate* each : game.level.crates) out.push_back(each);
  for (Player* each : game.players) {
    for (const BombList& list : each->bombs) out.insert(out.end(), list.begin(), list.end());
  }
  for (Robot* each : game.robots) {
    for (const BombList& list : each->bombs) out.insert(out.end(), list.begin(), list.end());
  }
}

void SaveBombs(const BombList lists[kWeaponSlots], MatchState& state) {
  for (int slot = 0; slot < kWeaponSlots; ++slot) {
    state.bombCounts.push_back(uint32_t(lists[slot].size()));
    for (const Bomb* bomb : lists[slot]) {
      state.bombs.push_back(*bomb);
      KeepValues(state.bombs.back());
    }
  }
}

void SaveRecords(const Game& game, MatchState& state) {
  state.players.resize(game.players.size());
  for (size_t i = 0; i < game.players.size(); ++i) {
    state.players[i] = *game.players[i];
    KeepThrowerValues(state.players[i]);
  }
  state.robots.clear();
  for (const Robot* each : game.robots) {
    state.robots.push_back(*each);
    KeepThrowerValues(state.robots.back());
  }
  state.pickups.clear();
  for (const Pickup* each : game.pickups) {
    state.pickups.push_back(*each);
    KeepValues(state.pickups.back());
  }
  state.crates.clear();
  for (const Crate* each : game.level.crates) {
    state.crates.push_back(*each);
    KeepValues(state.crates.back());
  }
  state.bombs.clear();
  state.bombCounts.clear();
  for (const Player* each : game.players) SaveBombs(each->bombs, state);
  for (const Robot* each : game.robots) SaveBombs(each->bombs, state);
}

// The space's geometries front to back by entity index; false for one of no entity.
bool SaveGeomOrder(const Game& game, MatchState& state) {
  state.geomOrder.clear();
  const int count = dSpaceGetNumGeoms(game.space);
  for (int i = 0; i < count; ++i) {
    const dGeomID geom = dSpaceGetGeom(game.space, i);
    if (geom == game.level.triMeshGeom) {
      state.geomOrder.push_back(kArenaGeom);
      continue;
    }
    const auto found = std::find_if(state.entities.begin(), state.entities.end(),
                                    [geom](const PhysicsEntity* each) { return each->geom == geom; });
    if (found == state.entities.end()) {
      std::cerr << "Match state: the collision space holds a geometry of nothing in the match" << std::endl;
      return false;
    }
    state.geomOrder.push_back(int32_t(found - state.entities.begin()));
  }
  return true;
}

void SaveFields(const Game& game, MatchState& state) {
  state.fields.Take(game, kFieldMatch);
  state.random = SaveRandom();
  state.odeSeed = dRandGetSeed();
}

void RestoreFields(Game& game, const MatchState& state) {
  state.fields.Put(game, kFieldMatch);
  RestoreRandom(state.random);
  dRandSetSeed(state.odeSeed);
}

// Destroys a thrower's bombs, bodies and records, leaving their sounds alone.
void DropBombs(BombList lists[kWeaponSlots]) {
  for (int slot = 0; slot < kWeaponSlots; ++slot) {
    for (Bomb* bomb : lists[slot]) {
      bomb->DestroyBody();
      delete bomb;
    }
    lists[slot].clear();
  }
}

// Every body of the match destroyed, and the records made since a save with them: the players'
// and crates' records stay (other records point at them), bodiless.
void DropMatchBodies(Game& game) {
  for (Player* each : game.players) {
    DropBombs(each->bombs);
    each->DestroyBody();
  }
  for (Robot* each : game.robots) {
    DropBombs(each->bombs);
    each->DestroyBody();
    delete each;
  }
  game.robots.clear();
  for (Pickup* each : game.pickups) DestroyPickup(each);
  game.pickups.clear();
  for (Crate* each : game.level.crates) each->DestroyBody();
}

void RestoreBombs(BombList lists[kWeaponSlots], const MatchState& state, size_t& nextBomb, size_t& nextCount) {
  for (int slot = 0; slot < kWeaponSlots; ++slot) {
    const uint32_t count = state.bombCounts[nextCount++];
    for (uint32_t i = 0; i < count; ++i) lists[slot].push_back(new Bomb(state.bombs[nextBomb++]));
  }
}

void RestoreRecords(Game& game, const MatchState& state) {
  for (size_t i = 0; i < game.players.size(); ++i) *game.players[i] = state.players[i];
  for (const Robot& each : state.robots) game.robots.push_back(new Robot(each));
  for (const Pickup& each : state.pickups) game.pickups.push_back(new Pickup(each));
  for (size_t i = 0; i < game.level.crates.size(); ++i) *game.level.crates[i] = state.crates[i];
  size_t nextBomb = 0;
  size_t nextCount = 0;
  for (Player* each : game.players) RestoreBombs(each->bombs, state, nextBomb, nextCount);
  for (Robot* each : game.robots) RestoreBombs(each->bombs, state, nextBomb, nextCount);
}

// The bodies made oldest first, then the space's list laid out as saved.
void RestoreBodies(Game& game, const MatchState& state, std::vector<PhysicsEntity*>& entities) {
  std::vector<size_t> order;
  for (size_t i = 0; i < entities.size(); ++i) {
    if (state.bodies[i].present) order.push_back(i);
  }
  std::sort(order.begin(), order.end(),
            [&entities](size_t a, size_t b) { return entities[a]->bodyRank < entities[b]->bodyRank; });
  for (size_t i : order) MakeBody(game, *entities[i], state.bodies[i]);
  // The collision pass cleans marked geometries from the list's front up to the first unmarked
  // one, and a geometry keeps its mark through dSpaceRemove and dSpaceAdd: the arena's mesh, the
  // one geometry not made anew, is marked too (set where it is) before the list is laid out.
  if (const dGeomID arena = game.level.triMeshGeom) {
    const dReal* at = dGeomGetPosition(arena);
    dGeomSetPosition(arena, at[0], at[1], at[2]);
  }
  for (size_t i = state.geomOrder.size(); i-- > 0;) {
    const int32_t index = state.geomOrder[i];
    const dGeomID geom = index == kArenaGeom ? game.level.triMeshGeom : entities[size_t(index)]->geom;
    dSpaceRemove(game.space, geom);
    dSpaceAdd(game.space, geom);
  }
}

}  // namespace

bool SaveMatchState(const Game& game, MatchState& state) {
  state.world = game.world;
  SaveRecords(game, state);
  ListEntities(game, state.entities);
  state.bodies.resize(state.entities.size());
  for (size_t i = 0; i < state.entities.size(); ++i) SaveBody(*state.entities[i], state.bodies[i]);
  if (!SaveGeomOrder(game, state)) {
    state.world = nullptr;  // not a state to go back to
    return false;
  }
  SaveFields(game, state);
  return true;
}

namespace {

// A player's body is made once a match and keeps its rank through restores: the ranks tell the
// match, where a new world may lie at the old one's address.
bool SameMatch(const Game& game, const MatchState& state) {
  if (state.world == nullptr || state.world != game.world || state.players.size() != game.players.size() ||
      state.crates.size() != game.level.crates.size()) {
    return false;
  }
  for (size_t i = 0; i < game.players.size(); ++i) {
    if (game.players[i]->bodyRank != state.players[i].bodyRank) return false;
  }
  return true;
}

}  // namespace

bool RestoreMatchState(Game& game, const MatchState& state) {
  if (!SameMatch(game, state)) {
    std::cerr << "Match state: saved from another match; not restored" << std::endl;
    return false;
  }
  DropMatchBodies(game);
  RestoreRecords(game, state);
  ListEntities(game, state.entities);
  RestoreBodies(game, state, state.entities);
  RestoreFields(game, state);
  return true;
}
