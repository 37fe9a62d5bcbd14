#pragma once
// Pickups: small boxes at random waypoints giving ammunition or health.
#include <cstdint>

#include "gameplay/physics_entity.h"

enum class PickupKind : int32_t { PipeBombAmmo = 0, DynamiteAmmo = 1, Health = 2 };

struct Pickup : PhysicsEntity {
  int32_t pickupKind = 0;  // a PickupKind value
  float spin = 0;          // degrees about the vertical axis, 0..360

  void Init(const float position[3], int32_t kind);
  void Draw() const;
};

// Destroys body and geometry and frees the record.
void DestroyPickup(Pickup* pickup);
