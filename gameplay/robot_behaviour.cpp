#include "gameplay/robot.h"

void Robot::Think() {}

float Robot::BearingTo(float x, float z) const { return 0; }

bool Robot::SeesPlayer() const { return false; }

const WayPoint* Robot::NearestWayPoint() const { return nullptr; }

void Robot::ThrustForward() {}

void Robot::ThrowBomb(float pitch) {}
