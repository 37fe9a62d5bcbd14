#pragma once
// Crates: loose boxes placed by the level, flung about by blasts.
#include "gameplay/physics_entity.h"

class Texture;

// Every crate of a level: its box sides along world x, y, z and its total mass.
constexpr float kCrateSideX = 13.0f;
constexpr float kCrateSideY = 16.0f;
constexpr float kCrateSideZ = 19.0f;
constexpr float kCrateMass = 1.25f;

struct Crate : PhysicsEntity {
  float size[3] = {kCrateSideX, kCrateSideZ, kCrateSideY};  // box sides stored x, z, y

  void Init(const float position[3], float x, float y, float z, float totalMass);
  void Draw() const;  // level/crate_draw.cpp
};

// Shared by all crates of a match; made by the first Crate::Init, released by Level::DestroyCrates.
extern Texture* crateTexture;
