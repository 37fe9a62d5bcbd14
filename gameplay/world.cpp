#include "gameplay/world.h"

#include <vector>

#include "app/game.h"  // a layer up: the world played on is the Game's, which holds the run-time state
#include "gameplay/bomb.h"
#include "gameplay/crate.h"
#include "gameplay/pickup.h"
#include "gameplay/player.h"
#include "gameplay/robot.h"
#include "sound/audio.h"
#include "sound/sound_bank.h"

namespace {

constexpr double kSimulationSpeedUp = 6.0;  // the world advances six frame times per step
constexpr dReal kRobotFloorPush = 20.0;     // keeps hovering robots off the level mesh
constexpr int kPipeBombFuseContacts = 4;    // the contact that sets a pipe bomb off
constexpr float kCrateDamagePerSpeed2 = 0.05f;
constexpr dReal kBlastDamage = 3000.0;      // divided by the squared distance
constexpr dReal kBlastPush = 5000.0;        // likewise: the push falls off as 5000 / distance
constexpr dReal kBlastShake = 15.0;
constexpr dReal kPushlessDistance2 = 0.1;   // at or within this squared distance: no push
constexpr dReal kMinPlayerDistance2 = 1.0;
constexpr dReal kMinRobotDistance2 = 3.0;

// The one surface every contact of every pair gets.
dSurfaceParameters MakeContactSurface() {
  dSurfaceParameters surface{};
  surface.mode = dContactBounce | dContactSoftCFM;
  surface.mu = dInfinity;
  surface.mu2 = 0;
  surface.bounce = 0.4;
  surface.bounce_vel = 0.1;
  surface.soft_cfm = 0.1;
  return surface;
}
const dSurfaceParameters contactSurface = MakeContactSurface();

bool IsKind(const PhysicsEntity* entity, EntityKind kind) { return entity != nullptr && entity->kind == kind; }

// Plays `sample` once at `position`, standing still.
void PlayAt(FSOUND_SAMPLE* sample, const dReal* position) {
  const float at[3] = {float(position[0]), float(position[1]), float(position[2])};
  Game::Instance().effects.PlayOnce(sample, at);
}

dReal Distance2(const dReal* p, const dReal* c) {
  const dReal dx = p[0] - c[0], dy = p[1] - c[1], dz = p[2] - c[2];
  return dx * dx + dy * dy + dz * dz;
}

// Adds the blast push (p - c) * 5000 / d2 to a body at p, squared distance d2 from the centre c,
// unless it sits on the centre. Returns whether the push was applied.
bool PushFromBlast(dBodyID body, const dReal* c) {
  const dReal* p = dBodyGetPosition(body);
  const dReal d2 = Distance2(p, c);
  if (d2 <= kPushlessDistance2) return false;
  const dReal scale = kBlastPush / d2;
  dBodyAddForce(body, (p[0] - c[0]) * scale, (p[1] - c[1]) * scale, (p[2] - c[2]) * scale);
  return true;
}

int CrateImpactDamage(const PhysicsEntity* crate) {
  const dReal* v = dBodyGetLinearVel(crate->body);
  const float speed2 = float(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return int(speed2 * kCrateDamagePerSpeed2);
}

void ApplyBombRule(Bomb* bomb) {
  const Game& game = Game::Instance();
  switch (BombType(bomb->type)) {
    case BombType::PipeBomb:
      bomb->contactCount += 1;
      if (bomb->contactCount < kPipeBombFuseContacts) {
        PlayAt(SoundBank::Instance().pipeHit, dBodyGetPosition(bomb->body));
        return;
      }
      Detonate(bomb);
      return;
    case BombType::Dynamite:
      // A thrown stick stops where it first touches anything.
      dBodyDisable(bomb->body);
      if (bomb->fuseDeadline < game.gameClock) Detonate(bomb);
      return;
  }
}

}  // namespace

void StepWorld(float dt) {
  Game& game = Game::Instance();
  dSpaceCollide(game.space, nullptr, NearCallback);
  // Robots killed during the collision pass are replaced only now: ODE forbids changing a space
  // while it walks it.
  game.SpawnPendingRobots();
  dWorldStep(game.world, dt * kSimulationSpeedUp);
  dJointGroupEmpty(game.contactGroup);
}

void NearCallback(void* /*data*/, dGeomID o1, dGeomID o2) {
  Game& game = Game::Instance();
  dBodyID b1 = dGeomGetBody(o1);
  dBodyID b2 = dGeomGetBody(o2);
  if (b1 != nullptr && b2 != nullptr && dAreConnectedExcluding(b1, b2, dJointTypeContact)) return;

  dContact contacts[kMaxContacts];
  for (dContact& contact : contacts) contact.surface = contactSurface;
  const int n = dCollide(o1, o2, kMaxContacts, &contacts[0].geom, sizeof(dContact));
  if (n == 0) return;

  PhysicsEntity* e1 = EntityOf(b1);
  PhysicsEntity* e2 = EntityOf(b2);

  // A live robot touching the static level is pushed away from the touching point.
  if ((e1 == nullptr) != (e2 == nullptr)) {
    PhysicsEntity* only = e1 != nullptr ? e1 : e2;
    if (only->kind == EntityKind::Robot && static_cast<Robot*>(only)->state != RobotState::Dead) {
      const dReal* p = dBodyGetPosition(only->body);
      const dReal* q = contacts[0].geom.pos;
      dBodyAddForce(only->body, kRobotFloorPush * (p[0] - q[0]), kRobotFloorPush * (p[1] - q[1]),
                    kRobotFloorPush * (p[2] - q[2]));
    }
  }

  // One bomb per call, the first geometry's first.
  PhysicsEntity* bomb = IsKind(e1, EntityKind::Bomb) ? e1 : IsKind(e2, EntityKind::Bomb) ? e2 : nullptr;
  if (bomb != nullptr) ApplyBombRule(static_cast<Bomb*>(bomb));

  if (e1 != nullptr && e2 != nullptr) {
    PhysicsEntity* crate = e1->kind == EntityKind::Crate ? e1 : e2->kind == EntityKind::Crate ? e2 : nullptr;
    PhysicsEntity* other = crate == e1 ? e2 : e1;
    if (crate != nullptr && other->kind == EntityKind::Player) {
      DamagePlayer(static_cast<Player*>(other), CrateImpactDamage(crate));
    } else if (crate != nullptr && other->kind == EntityKind::Robot) {
      static_cast<Robot*>(other)->Damage(CrateImpactDamage(crate));
    }
  }

  for (int i = 0; i < n; ++i) {
    dJointID joint = dJointCreateContact(game.world, game.contactGroup, &contacts[i]);
    dJointAttach(joint, b1, b2);
  }
}

void Detonate(Bomb* bomb) {
  if (bomb->state == BombState::Exploding || bomb->state == BombState::Finished) return;
  Game& game = Game::Instance();
  bomb->state = BombState::Exploding;
  if (BombType(bomb->type) == BombType::Dynamite) StopFuse(bomb);

  const dReal* position = dBodyGetPosition(bomb->body);
  PlayAt(SoundBank::Instance().explosion, position);
  const dReal c[3] = {position[0], position[1], position[2]};

  // Each list is copied first: damage may queue replacements or otherwise touch the lists.
  const std::vector<Player*> players = game.players;
  for (Player* player : players) {
    dReal d2 = Distance2(dBodyGetPosition(player->body), c);
    if (d2 < kMinPlayerDistance2) d2 = kMinPlayerDistance2;
    if (DamagePlayer(player, int(kBlastDamage / d2))) {
      player->killer = bomb->thrower;
      player->killWeapon = bomb->type;
    }
    if (player->isLocal) game.camera.shake = float(kBlastShake / d2);
  }

  const std::vector<Crate*> crates = game.level.GetCrates();
  for (Crate* crate : crates) PushFromBlast(crate->body, c);

  const std::vector<Pickup*> pickups = game.pickups;
  for (Pickup* pickup : pickups) PushFromBlast(pickup->body, c);

  const std::vector<Robot*> robots = game.robots;
  for (Robot* robot : robots) {
    if (!PushFromBlast(robot->body, c)) continue;
    dReal d2 = Distance2(dBodyGetPosition(robot->body), c);
    if (d2 < kMinRobotDistance2) d2 = kMinRobotDistance2;
    // Kills are credited to the thrower, player or nobody (a robot's bomb).
    if (robot->Damage(int(kBlastDamage / d2)) && bomb->thrower != nullptr) bomb->thrower->robotsKilled += 1;
  }
}

bool DamagePlayer(Player* player, int amount) {
  if (player->health <= 0 || amount < kMinDamage || player->Shielded()) return false;
  player->health -= amount;
  if (player->health < 0) player->health = 0;
  if (player->isLocal) Game::Instance().hud.targetHealth = player->health;
  return player->health == 0;
}
