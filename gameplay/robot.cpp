#include "gameplay/robot.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/game.h"  // a layer up: the world played on is the Game's, which holds the run-time state
#include "gameplay/body_transform.h"
#include "gameplay/random.h"
#include "gameplay/world.h"
#include "model/model.h"
#include "sound/sound_bank.h"

namespace {

constexpr float kSpawnHeight = 17.0f;  // whatever the waypoint's own height
constexpr float kRobotMass = 5.0f;
constexpr float kRobotDrive = 3.0f;
constexpr float kHoverHeight = 15.0f;
constexpr float kHoverBandLow = 13.0f;   // vertical motion out of this band is damped
constexpr float kHoverBandHigh = 17.0f;
constexpr float kHoverSpring = 0.3f;     // not scaled by mass
constexpr float kUprightGain = 2.0f;

// The ground distance at which a throw at the launch speed lands on the player; computed in
// double so the float result does not depend on the platform's float trigonometry.
float AttackRange() {
  const double theta = 0.31415927;
  return float(20.0 * std::cos(theta) * (26.666666 * std::sin(theta) + 0.75 / std::sin(theta)));
}

}  // namespace

void Game::SpawnRobot() {
  std::vector<WayPoint*> wayPoints = level.GetWayPoints();
  // The spawn point is drawn from the waypoints; a level without any gets no robots.
  if (wayPoints.empty()) return;
  Robot* robot = new Robot();
  robot->kind = EntityKind::Robot;
  robots.push_back(robot);
  const WayPoint* wayPoint = wayPoints[unsigned(NextRandom()) % unsigned(wayPoints.size())];
  const float position[3] = {wayPoint->x, kSpawnHeight, wayPoint->z};
  robots.back()->Init(position, kRobotMass, kRobotDrive);
}

void Game::SpawnPendingRobots() {
  while (pendingRobotSpawns > 0) {
    --pendingRobotSpawns;
    SpawnRobot();
  }
}

void Robot::Init(const float position[3], float totalMass, float driveForce) {
  size[0] = 10.0f;
  size[1] = 10.0f;
  size[2] = 9.5f;
  drive = driveForce;
  lastThrowTime = 0;
  health = 50;
  nextSweepTime = 0;
  state = RobotState::Patrol;
  weapon = 0;
  attackRange = AttackRange();
  for (BombList& list : bombs) list.clear();

  CreateBoxBody(position, totalMass, size[0], size[2], size[1]);  // sides stored x, z, y
  dBodySetGravityMode(body, 0);  // a live robot hovers on its spring alone
  dBodyGetMass(body, &mass);

  target = nullptr;
  channel = Game::Instance().effects.PlaySound(SoundBank::Instance().robotHover);
}

void Robot::Update() {
  SweepBombsWhenDue(bombs, nextSweepTime);
  UpdateAllBombs(bombs);

  const dReal* v = dBodyGetLinearVel(body);
  const dReal* w = dBodyGetAngularVel(body);
  const dReal* p = dBodyGetPosition(body);
  const dReal* r = dBodyGetRotation(body);
  const float soundPosition[3] = {float(p[0]), float(p[1]), float(p[2])};
  const float soundVelocity[3] = {float(v[0]), float(v[1]), float(v[2])};
  Game::Instance().effects.PlaceSound(channel, soundPosition, soundVelocity);

  const dReal m = mass.mass;
  const bool leavingBand = (p[1] > kHoverBandHigh && v[1] > 0) || (p[1] < kHoverBandLow && v[1] < 0);
  dBodyAddForce(body, -m * v[0], leavingBand ? -m * v[1] : 0, -m * v[2]);
  dBodyAddTorque(body, -m * w[0], -3 * m * w[1], -m * w[2]);

  // Rounding can push the matrix entry just past 1, where asin has no value.
  const dReal tiltX = std::asin(std::clamp<dReal>(r[9], -1, 1));
  const dReal tiltZ = std::atan2(-r[1], r[5]);
  dBodyAddTorque(body, -kUprightGain * tiltX, 0, -kUprightGain * tiltZ);

  if (state != RobotState::Dead) dBodyAddForce(body, 0, -(p[1] - kHoverHeight) * kHoverSpring, 0);
}

bool Robot::Damage(int amount) {
  if (health <= 0 || amount < kMinDamage) return false;
  Game& game = Game::Instance();
  const int32_t before = health;
  health -= amount;
  if (health <= 0) {
    health = 0;
    state = RobotState::Dead;
    // Damage arrives from the near callback while ODE walks the space, where no geometry may be
    // created: the replacement is made by StepWorld once the collision pass is over.
    game.pendingRobotSpawns += 1;
    game.robotsKilled += 1;
    dBodySetGravityMode(body, 1);
    game.effects.StopSound(channel);
    channel = game.effects.PlaySound(SoundBank::Instance().robotDeath);
  }
  game.effects.Line("robot damaged from " + std::to_string(before) + " to " + std::to_string(health) + "\n");
  return health == 0;
}

void Robot::Draw() const {
  float matrix[16];
  GeomMatrix(geom, matrix);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixf(matrix);
  const Model& model = ModelLibrary::Instance().GetModel(RobotModel);
  glScalef(model.scale, model.scale, model.scale);
  glCallList(model.displayList);
  glPopMatrix();
  DrawAllBombs(bombs);
}

void Robot::Destroy() {
  DestroyBody();
  DestroyBombs(bombs);
  // The hover loop would otherwise go on playing for a robot that no longer exists.
  Game::Instance().effects.StopSound(channel);
  channel = kNoVoice;
}
