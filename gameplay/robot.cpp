#include "gameplay/robot.h"

#include "app/game.h"

void Game::SpawnRobot() {}

void Game::SpawnPendingRobots() {}

void Robot::Init(const float position[3], float totalMass, float drive) {}

void Robot::Update() {}

void Robot::Damage(int amount) {}

void Robot::Draw() const {}

void Robot::Destroy() {}
