#include "gameplay/bomb.h"

Texture* fireTexture = nullptr;

void Bomb::Init(const float position[3], const float force[3]) {}
void Bomb::Update() {}
void Bomb::Draw() const {}
Bomb* LaunchBomb(const dReal* origin, int32_t type, float yaw, float pitch) { return nullptr; }
void DestroyBomb(Bomb* bomb) { delete bomb; }
void DestroyBombs(BombList bombs[kWeaponSlots]) {}
void SweepBombs(BombList bombs[kWeaponSlots]) {}
