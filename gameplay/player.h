#pragma once
// The player: a floating physics sphere steered relative to the view, owner of its bombs.
#include <cstdint>
#include <string>

#include "gameplay/bomb.h"
#include "gameplay/physics_entity.h"

constexpr dReal kPlayerRadius = 5.0;  // of the player's sphere
constexpr int kPlayerStartHealth = 100;   // at the start of a match, and after a respawn
constexpr int kPlayerStartAmmo = 50;      // per weapon slot, likewise
// Ticks (3 s) a player of a match of several is shielded after its start or a respawn: the robots'
// first throws come 2 s into a match and go off within the next second, among players who start
// close together.
constexpr uint32_t kShieldTicks = 180;

class Player : public PhysicsEntity {
 public:
  Player() { kind = EntityKind::Player; }
  virtual ~Player();  // destroys body, geometry and every bomb

  void Init(int health, int ammoPerSlot, const float position[3], bool isLocal);
  void MoveForward(float yaw, float pitch);
  void MoveBackward(float yaw, float pitch);
  void StrafeLeft(float yaw, float pitch);
  void StrafeRight(float yaw, float pitch);
  // The movement forces of the keys in `held`, along the player's own look.
  void Drive();
  // Hover height 15 becomes 5 and back ("z").
  void ToggleHover();
  void Update();
  void ThrowBomb(float yaw, float pitch);
  void SelectWeapon(int slot);
  void AddHealth(int amount);
  // Health and every slot's ammunition set anew (the HUD follows a local player's).
  void Refill(int health, int ammoPerSlot);
  // Back in the match at `position`, still, with the start's health and ammunition.
  void Revive(const float position[3]);
  void DrawBombs() const;
  // As another player sees this one: the drone at the body, turned to the look, and with
  // `withName` its name over it.
  void Draw(bool withName) const;
  // Where the name is drawn: over the body's centre.
  void NameTagPoint(float out[3]) const;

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
  std::string name;                 // shown to the other player; empty in a single-player match
  float yaw = 0;                    // radians: where the player looks, the match's own; written
  float pitch = 0;                  // before each frame update from the player's input
  uint8_t held = 0;                 // HeldBit set of the movement keys held this frame; likewise
  int32_t robotsKilled = 0;         // robots killed by this player's bombs
  float timeSurvived = 0;           // seconds of gameClock when found dead; 0 before
  bool dead = false;                // found with health 0 at the end of a frame: out of the match
                                    // (in versus until its respawn)
  const Player* killer = nullptr;   // thrower of the bomb that took the last health; null: none or a robot
  int32_t killWeapon = -1;          // that bomb's type; -1: the last health went otherwise
  // Game::matchTicks until which nothing hurts the player; 0: never shielded (a match alone).
  // Written at a lockstep match's start and by a versus respawn.
  uint32_t shieldUntil = 0;
  // True while the shield holds.
  bool Shielded() const;
};
