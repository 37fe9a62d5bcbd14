#pragma once
// The game fixture with helpers to place robots, the player, waypoints and crates exactly where a
// robot's view or bearing test needs them.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>

#include "render/texture.h"
#include "tests/app/game_fixture.h"

class RobotWorld : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Bombs load their fire image on first use; an empty one keeps the tests off the disk and GL.
    if (fireTexture == nullptr) fireTexture = new Texture();
  }

  // A player that does not drive the HUD.
  Player* AddPlayer(dReal x, dReal y, dReal z) { return MakePlayer(x, y, z, 100, false); }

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

  // A loose cube of mass 1 at the exact position, registered as one of the level's crates.
  Crate* AddCrate(dReal x, dReal y, dReal z, dReal side) {
    Crate* crate = new Crate();
    crate->kind = EntityKind::Crate;
    const float start[3] = {float(x), float(y), float(z)};
    crate->CreateBoxBody(start, 1.0, side, side, side);
    dBodySetPosition(crate->body, x, y, z);
    game.level.crates.push_back(crate);
    return crate;
  }

  static void ClearForces(const Robot* robot) {
    dBodySetForce(robot->body, 0, 0, 0);
    dBodySetTorque(robot->body, 0, 0, 0);
  }
};
