#pragma once
// The player: a floating physics sphere steered relative to the view, owner of its bombs.
#include <cstdint>

#include "gameplay/bomb.h"
#include "gameplay/physics_entity.h"

class Player : public PhysicsEntity {
 public:
  Player() { kind = EntityKind::Player; }
  virtual ~Player();  // destroys body, geometry and every bomb

  void Init(int health, int ammoPerSlot, const float position[3], bool isLocal);
  void MoveForward(float yaw, float pitch);
  void MoveBackward(float yaw, float pitch);
  void StrafeLeft(float yaw, float pitch);
  void StrafeRight(float yaw, float pitch);
  void Update();
  void ThrowBomb(float yaw, float pitch);
  void SelectWeapon(int slot);
  void AddHealth(int amount);
  void DrawBombs() const;

  bool isLocal = false;             // drives the HUD and receives the camera shake
  int32_t health = 0;               // 0..100; 0 ends the match
  int32_t weapon = 0;               // current slot, 0..3
  float moveForce = 10.0f;          // movement force per unit of mass
  float hoverHeight = 15.0f;        // rest height of the vertical spring; "z" toggles 15 / 5
  float lastThrowTime = 0;          // seconds of gameClock of the last attempt past the cooldown
  int32_t ammo[kWeaponSlots] = {};  // ammunition per slot
  BombList bombs[kWeaponSlots];     // thrown bombs per slot, owned
  int32_t bombsThrown[kWeaponSlots] = {};  // throws per slot this match; written by ThrowBomb
  float nextSweepTime = 0;          // seconds of gameClock when SweepBombs runs next
};
