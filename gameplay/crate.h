#pragma once
// Crates: loose boxes placed by the level, flung about by blasts.
#include "gameplay/physics_entity.h"

class Texture;

struct Crate : PhysicsEntity {
  float size[3] = {13.0f, 19.0f, 16.0f};  // box sides stored x, z, y

  void Init(const float position[3], float x, float y, float z, float totalMass);
  void Draw() const;  // level/crate_draw.cpp
};

// Shared by all crates of a match; made by the first Crate::Init, released by Level::DestroyCrates.
extern Texture* crateTexture;
