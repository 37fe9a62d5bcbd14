#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/game.h"  // a layer up: the world played on is the Game's, which holds the run-time state
#include "gameplay/crate.h"
#include "gameplay/player.h"
#include "gameplay/random.h"
#include "gameplay/robot.h"
#include "render/camera.h"

namespace {

constexpr float kDodgeCone = 0.6f;        // only bombs this far off the heading are dodged
constexpr float kDodgeMinDistSq = 1.0f;   // closer bombs give no direction to flee
constexpr float kDodgeStrength = 10000.0f;
constexpr float kDodgeMaxForce = 100.0f;
constexpr float kPatrolTurnDeadZone = 0.1f;
constexpr float kAttackTurnDeadZone = 0.02f;
constexpr float kDriveCone = 0.2f;        // drive or throw only when roughly facing the goal
constexpr float kArrivalDistSq = 5.0f;
constexpr float kViewDistance = 300.0f;
constexpr float kFieldOfView = 1.5f;      // half-angle about the heading, ground plane

// Heading of an upright body: the angle of its local -x axis in the ground plane.
float Heading(dBodyID body) {
  const dReal* r = dBodyGetRotation(body);
  return float(std::atan2(-r[8], r[10]));
}

float GroundDistanceSq(const dReal* a, float x, float z) {
  const float dx = float(a[0]) - x;
  const float dz = float(a[2]) - z;
  return dx * dx + dz * dz;
}

// True when the ray hits `geom` nearer than `distance`.
bool RayBlocked(dGeomID ray, dGeomID geom, float distance) {
  dContactGeom contact;
  return dCollide(ray, geom, 1, &contact, sizeof(dContactGeom)) != 0 && contact.depth < distance;
}

}  // namespace

void Robot::Think() {
  if (state == RobotState::Dead) return;
  Dodge();
  if (state == RobotState::Patrol) {
    Patrol();
  } else if (state == RobotState::Attack) {
    Attack();
  }
}

void Robot::Dodge() {
  const dReal* p = dBodyGetPosition(body);
  const float m = float(mass.mass);
  for (const Player* player : Game::Instance().players) {
    for (const BombList& list : player->bombs) {
      for (const Bomb* bomb : list) {
        const dReal* q = dBodyGetPosition(bomb->body);
        // Only the leading bombs of each list are looked at: the walk ends at the first one behind.
        if (std::fabs(BearingTo(float(q[0]), float(q[2]))) > kDodgeCone) break;
        const float distSq = GroundDistanceSq(p, float(q[0]), float(q[2]));
        if (distSq <= kDodgeMinDistSq) continue;
        const float push = std::min(kDodgeStrength * m / distSq, kDodgeMaxForce);
        const float away = float(std::atan2(p[2] - q[2], p[0] - q[0]));
        dBodyAddForce(body, push * std::cos(away), 0, push * std::sin(away));
      }
    }
  }
}

void Robot::Patrol() {
  if (SeesPlayer()) {
    state = RobotState::Attack;
    return;
  }
  if (target == nullptr) {
    target = NearestWayPoint();
    return;
  }
  const float bearing = BearingTo(target->x, target->z);
  TurnTowards(bearing, kPatrolTurnDeadZone);
  if (std::fabs(bearing) < kDriveCone) ThrustForward();
  if (GroundDistanceSq(dBodyGetPosition(body), target->x, target->z) < kArrivalDistSq) {
    target = NextWayPoint();
  }
}

void Robot::Attack() {
  const Player* hunted = SeenTarget();
  if (hunted == nullptr) {
    target = NearestWayPoint();
    state = RobotState::Patrol;
    return;
  }
  const dReal* playerPosition = dBodyGetPosition(hunted->body);
  const float px = float(playerPosition[0]), pz = float(playerPosition[2]);
  const float bearing = BearingTo(px, pz);
  const float ground = std::sqrt(GroundDistanceSq(dBodyGetPosition(body), px, pz));
  TurnTowards(bearing, kAttackTurnDeadZone);
  if (std::fabs(bearing) < kDriveCone && ground < attackRange) {
    // Within range the robot stands and throws, even while the cooldown refuses the throw.
    ThrowBomb((ground / attackRange - 0.2f) * 2.0f * 0.2f);
  } else {
    ThrustForward();
  }
}

void Robot::TurnTowards(float bearing, float deadZone) {
  if (bearing > deadZone) {
    dBodyAddTorque(body, 0, -drive, 0);
  } else if (bearing < -deadZone) {
    dBodyAddTorque(body, 0, drive, 0);
  }
}

float Robot::BearingTo(float x, float z) const {
  const dReal* p = dBodyGetPosition(body);
  return WrapAngle(float(std::atan2(p[2] - z, p[0] - x)) + Heading(body));
}

Player* Robot::SeenTarget() const {
  Player* nearest = nullptr;
  float nearestDistance = 0;
  for (Player* each : Game::Instance().players) {
    float distance = 0;
    if (each->dead || !Sees(each, &distance)) continue;
    if (nearest == nullptr || distance < nearestDistance) {
      nearest = each;
      nearestDistance = distance;
    }
  }
  return nearest;
}

bool Robot::Sees(const Player* player, float* distance) const {
  if (player->body == nullptr) return false;
  const dReal* p = dBodyGetPosition(body);
  const dReal* target3 = dBodyGetPosition(player->body);
  const dReal delta[3] = {target3[0] - p[0], target3[1] - p[1], target3[2] - p[2]};
  *distance = float(std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]));
  if (*distance > kViewDistance) return false;
  if (std::fabs(BearingTo(float(target3[0]), float(target3[2]))) > kFieldOfView) return false;
  return !ArenaBetween(p, target3, *distance);
}

bool ArenaBetween(const dReal* from, const dReal* to, float distance) {
  // Nothing can stand between two coincident points, and a ray needs a direction.
  if (distance <= 0) return false;
  Game& game = Game::Instance();
  dGeomID ray = dCreateRay(game.space, distance);
  dGeomRaySet(ray, from[0], from[1], from[2], to[0] - from[0], to[1] - from[1], to[2] - from[2]);
  // The nearest hit decides; the first one found may lie beyond the point.
  dGeomRaySetClosestHit(ray, 1);
  bool blocked = game.level.triMeshGeom != nullptr && RayBlocked(ray, game.level.triMeshGeom, distance);
  for (const Crate* crate : game.level.GetCrates()) {
    if (blocked) break;
    if (crate->geom != nullptr) blocked = RayBlocked(ray, crate->geom, distance);
  }
  dGeomDestroy(ray);
  return blocked;
}

const WayPoint* Robot::NearestWayPoint() const {
  const dReal* p = dBodyGetPosition(body);
  const WayPoint* nearest = nullptr;
  float nearestDistSq = 0;
  for (const WayPoint* wayPoint : Game::Instance().level.GetWayPoints()) {
    const float distSq = GroundDistanceSq(p, wayPoint->x, wayPoint->z);
    if (nearest == nullptr || distSq < nearestDistSq) {
      nearest = wayPoint;
      nearestDistSq = distSq;
    }
  }
  return nearest;
}

const WayPoint* Robot::NextWayPoint() const {
  const dReal* p = dBodyGetPosition(body);
  const WayPoint* nearest = nullptr;
  const WayPoint* second = nullptr;
  float nearestDistSq = 0, secondDistSq = 0;
  for (const WayPoint* wayPoint : Game::Instance().level.GetWayPoints()) {
    if (wayPoint == target) continue;
    const float distSq = GroundDistanceSq(p, wayPoint->x, wayPoint->z);
    if (nearest == nullptr) {
      nearest = wayPoint;
      nearestDistSq = distSq;
    } else if (distSq < nearestDistSq) {
      second = nearest;
      secondDistSq = nearestDistSq;
      nearest = wayPoint;
      nearestDistSq = distSq;
    } else if (second == nullptr || distSq < secondDistSq) {
      second = wayPoint;
      secondDistSq = distSq;
    }
  }
  // Odd picks the nearest, even the second nearest: patrols do not just shuttle between two points.
  return (NextRandom() % 2 == 1) ? nearest : second;
}

void Robot::ThrustForward() {
  const float psi = Heading(body);
  const float force = float(mass.mass) * drive;
  dBodyAddForce(body, -force * std::cos(psi), 0, force * std::sin(psi));
}

void Robot::ThrowBomb(float pitch) {
  if (!ThrowCooldownOver(lastThrowTime)) return;
  // Yaw pi - heading points the launch along the robot's forward axis.
  Bomb* bomb = LaunchBomb(dBodyGetPosition(body), weapon, kPi - Heading(body), pitch);
  if (bomb != nullptr) bombs[weapon].push_back(bomb);
}
