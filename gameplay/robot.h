#pragma once
// Robots: hovering boxes that patrol, hunt the players and throw pipe bombs.
#include <cstdint>

#include "gameplay/bomb.h"
#include "gameplay/physics_entity.h"
#include "gameplay/voice.h"

class Player;
struct WayPoint;

// True when the arena's surface or a crate lies between the two points, `distance` apart (robots,
// players, bombs and pickups never do). Robots see by it, and so do bots.
bool ArenaBetween(const dReal* from, const dReal* to, float distance);

enum class RobotState : int32_t { Patrol = 0, Attack = 1, Dead = 2 };

struct Robot : PhysicsEntity {
  float size[3] = {10.0f, 10.0f, 9.5f};  // box sides stored x, z, y
  float drive = 3.0f;                   // turning torque and forward force per unit of mass
  float lastThrowTime = 0;              // seconds of gameClock
  RobotState state = RobotState::Patrol;
  float attackRange = 0;                // ground distance within which a facing robot throws
  BombList bombs[kWeaponSlots];         // owned
  int32_t weapon = 0;                   // never changed: robots throw pipe bombs
  float nextSweepTime = 0;              // seconds of gameClock
  int32_t health = 50;                  // 0 or less is dead
  const WayPoint* target = nullptr;     // patrol target, owned by the Level; null for none
  int32_t channel = kNoVoice;         // voice of the hover loop, after death of the death sound

  // robot.cpp: body, physics, damage, drawing
  void Init(const float position[3], float totalMass, float drive);
  void Update();
  // True when this damage killed the robot.
  bool Damage(int amount);
  void Draw() const;
  // Destroys body, geometry and bombs, silences the robot (not the record itself).
  void Destroy();

  // robot_behaviour.cpp: decisions
  void Think();
  float BearingTo(float x, float z) const;
  // The nearest player in the match that the robot sees (ties: the first in players order); null
  // when it sees none.
  Player* SeenTarget() const;
  bool SeesPlayer() const { return SeenTarget() != nullptr; }
  // True when `player` is within the view distance and the field of view and nothing of the arena
  // stands between; `distance` gets the distance between the centres.
  bool Sees(const Player* player, float* distance) const;
  const WayPoint* NearestWayPoint() const;
  void ThrustForward();
  void ThrowBomb(float pitch);
  // The steps of Think, in its order.
  void Dodge();    // pushes away from every player's bombs ahead
  void Patrol();   // waypoint to waypoint until a player is seen
  void Attack();   // turn to the nearest player seen, close in, throw
  // Torque about the vertical that reduces `bearing` unless it is within +-deadZone.
  void TurnTowards(float bearing, float deadZone);
  // On arrival: the nearest or second nearest other waypoint, by the parity of a random draw.
  const WayPoint* NextWayPoint() const;
};
