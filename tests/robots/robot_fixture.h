#pragma once
// A real ODE world in Game::Instance() with helpers to place robots, the player, waypoints and
// crates exactly; everything is torn down after each test.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <vector>

#include "app/game.h"
#include "gameplay/bomb.h"
#include "gameplay/crate.h"
#include "gameplay/player.h"
#include "gameplay/robot.h"
#include "render/texture.h"

class RobotWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    // Bombs load their fire image on first use; an empty one keeps the tests off the disk and GL.
    if (fireTexture == nullptr) fireTexture = new Texture();
    Game& game = Game::Instance();
    game.CreateWorld();
    game.gameClock = 0;
    game.robotsKilled = 0;
    game.pendingRobotSpawns = 0;
  }

  void TearDown() override {
    Game& game = Game::Instance();
    game.ClearMatch();
    for (WayPoint* wayPoint : game.level.wayPoints) delete wayPoint;
    game.level.wayPoints.clear();
  }

  static Game& G() { return Game::Instance(); }

  static WayPoint* AddWayPoint(float x, float y, float z) {
    WayPoint* wayPoint = new WayPoint{x, y, z};
    G().level.wayPoints.push_back(wayPoint);
    return wayPoint;
  }

  // A robot at (x, y, z) turned about the vertical so that its heading is `heading`
  // (forward = (-cos heading, 0, sin heading)).
  static Robot* AddRobot(dReal x, dReal y, dReal z, dReal heading = 0) {
    Robot* robot = new Robot();
    robot->kind = EntityKind::Robot;
    G().robots.push_back(robot);
    const float start[3] = {0, 15, 0};
    robot->Init(start, 5.0f, 3.0f);
    dBodySetPosition(robot->body, x, y, z);
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 1, 0, heading);
    dBodySetRotation(robot->body, r);
    return robot;
  }

  static Player* AddPlayer(dReal x, dReal y, dReal z) {
    Player* player = new Player();
    player->kind = EntityKind::Player;
    const float start[3] = {0, 15, 0};
    player->Init(100, 50, start, false);
    dBodySetPosition(player->body, x, y, z);  // full precision, unlike Init's floats
    G().player = player;
    G().players.push_back(player);
    return player;
  }

  // A point `distance` away from the robot at ground bearing `bearing` (positive = counter-clockwise
  // from its forward axis in the x-z angle), `rise` above it.
  static void PointAt(const Robot* robot, double bearing, double distance, double rise, dReal out[3]) {
    const dReal* p = dBodyGetPosition(robot->body);
    const dReal* r = dBodyGetRotation(robot->body);
    const double heading = std::atan2(-r[8], r[10]);
    const double angle = M_PI - heading + bearing;
    out[0] = p[0] + distance * std::cos(angle);
    out[1] = p[1] + rise;
    out[2] = p[2] + distance * std::sin(angle);
  }

  // A loose box registered as one of the level's crates.
  static Crate* AddCrate(dReal x, dReal y, dReal z, dReal side) {
    Crate* crate = new Crate();
    crate->kind = EntityKind::Crate;
    crate->body = dBodyCreate(G().world);
    dBodySetPosition(crate->body, x, y, z);
    dMass boxMass;
    dMassSetBoxTotal(&boxMass, 1.0, side, side, side);
    dBodySetMass(crate->body, &boxMass);
    crate->geom = dCreateBox(G().space, side, side, side);
    dGeomSetBody(crate->geom, crate->body);
    dBodySetData(crate->body, static_cast<PhysicsEntity*>(crate));
    G().level.crates.push_back(crate);
    return crate;
  }

  static void ClearForces(const Robot* robot) {
    dBodySetForce(robot->body, 0, 0, 0);
    dBodySetTorque(robot->body, 0, 0, 0);
  }
};
