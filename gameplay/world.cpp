#include "gameplay/world.h"

void StepWorld(float dt) {}
void NearCallback(void* data, dGeomID o1, dGeomID o2) {}
void Detonate(Bomb* bomb) {}
void DamagePlayer(Player* player, int amount) {}
