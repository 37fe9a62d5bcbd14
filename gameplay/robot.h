#pragma once
// Robots: hovering boxes that patrol, hunt the player and throw pipe bombs.
#include <cstdint>

#include "gameplay/bomb.h"
#include "gameplay/physics_entity.h"

struct WayPoint;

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
  int32_t channel = -1;                 // hover loop, after death the death sound; -1 none

  // robot.cpp: body, physics, damage, drawing
  void Init(const float position[3], float totalMass, float drive);
  void Update();
  void Damage(int amount);
  void Draw() const;
  // Destroys body, geometry and bombs, silences the robot (not the record itself).
  void Destroy();

  // robot_behaviour.cpp: decisions
  void Think();
  float BearingTo(float x, float z) const;
  bool SeesPlayer() const;
  const WayPoint* NearestWayPoint() const;
  void ThrustForward();
  void ThrowBomb(float pitch);
  // The steps of Think, in its order.
  void Dodge();    // pushes away from the player's bombs ahead
  void Patrol();   // waypoint to waypoint until the player is seen
  void Attack();   // turn, close in, throw
  // Torque about the vertical that reduces `bearing` unless it is within +-deadZone.
  void TurnTowards(float bearing, float deadZone);
  // On arrival: the nearest or second nearest other waypoint, by the parity of a random draw.
  const WayPoint* NextWayPoint() const;
};
