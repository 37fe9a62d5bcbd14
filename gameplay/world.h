#pragma once
// The world step and the contact rules: the one place that makes contacts.
#include <ode/ode.h>

struct Bomb;
class Player;

constexpr int kMaxContacts = 100;  // contacts generated per pair
constexpr int kMinDamage = 5;      // smaller amounts hurt neither the player nor a robot

// Collides the space, steps the world by 6 x dt and discards the contacts.
void StepWorld(float dt);

// dSpaceCollide's callback: contacts and every contact rule.
void NearCallback(void* data, dGeomID o1, dGeomID o2);

// The explosion: damage, pushes, camera shake, sound.
void Detonate(Bomb* bomb);

// Lowers health by `amount` unless it is below 5 or health is already 0; never below 0. True
// when this damage brought the health to 0.
bool DamagePlayer(Player* player, int amount);
