#pragma once
// Thrown bombs: pipe bombs that go off on their fourth contact, dynamite with a 3-second fuse.
#include <cstdint>
#include <vector>

#include "gameplay/physics_entity.h"
#include "gameplay/voice.h"

class Player;
class Texture;

constexpr int kWeaponSlots = 4;  // every thrower has four slots; only 0 and 1 are selected

enum class BombType : int32_t { PipeBomb = 0, Dynamite = 1 };

enum class BombState : int32_t { Live = 1, Exploding = 2, Finished = 3 };

struct Bomb : PhysicsEntity {
  BombState state = BombState::Live;  // written by Detonate and Bomb::Update
  int32_t type = 0;                   // the thrower's weapon slot: 0 pipe bomb, 1 dynamite
  int32_t contactCount = 0;           // contacts counted by the pipe-bomb rule
  float fuseDeadline = 0;             // seconds of gameClock; dynamite only
  float fireballRadius = 1.0f;        // world units; grows 0.4 per frame while Exploding
  int32_t fuseChannel = kNoVoice;   // ticking fuse of a dynamite stick; kNoVoice once stopped
  Player* thrower = nullptr;          // credited with the robots the blast kills; null: a robot's

  // Creates the box body at `position` and applies the launch `force` for the next step.
  void Init(const float position[3], const float force[3]);
  void Update();
  void Draw() const;
};

using BombList = std::vector<Bomb*>;  // owned pointers, in throw order

// Shared by all bombs; made by the first Bomb::Init and never released.
extern Texture* fireTexture;

// The throw both players and robots make: direction from yaw and pitch, force 20 along it,
// start 10 units ahead of `origin`. Returns the new bomb of the given type (caller appends it).
Bomb* LaunchBomb(const dReal* origin, int32_t type, float yaw, float pitch);

// Stops a dynamite stick's ticking, if it still ticks, and forgets the channel: the channel may
// be handed to another sound afterwards.
void StopFuse(Bomb* bomb);

// Destroys body and geometry, silences a ticking fuse and frees the record.
void DestroyBomb(Bomb* bomb);

// Destroys every bomb of the four lists and empties them.
void DestroyBombs(BombList bombs[kWeaponSlots]);

// Removes Finished bombs from the four lists, keeping the order of the others.
void SweepBombs(BombList bombs[kWeaponSlots]);

// What every thrower (player or robot) does with its own fields, each in its owner's order.
// True, with `lastThrowTime` set to gameClock, once 2 s of gameClock have passed since the last
// throw that got this far; false otherwise, changing nothing.
bool ThrowCooldownOver(float& lastThrowTime);
// SweepBombs once gameClock is past `nextSweepTime`, which then moves on by 2 s.
void SweepBombsWhenDue(BombList bombs[kWeaponSlots], float& nextSweepTime);
// Bomb::Update, then Bomb::Draw, for every bomb of lists 0 to 3, each list in throw order.
void UpdateAllBombs(BombList bombs[kWeaponSlots]);
void DrawAllBombs(const BombList bombs[kWeaponSlots]);
