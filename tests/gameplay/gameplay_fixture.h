#pragma once
// A real ODE world inside Game::Instance(), a host with a clock the test sets, and a clean match
// state for every test.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <vector>

#include "app/game.h"
#include "gameplay/bomb.h"
#include "gameplay/crate.h"
#include "gameplay/pickup.h"
#include "gameplay/player.h"
#include "gameplay/robot.h"
#include "gameplay/world.h"

struct FakeHost {
  inline static int nowMs = 1000;
  inline static int redisplays = 0;
  inline static int exits = 0;
  static int ElapsedMs() { return nowMs; }
  static void PostRedisplay() { ++redisplays; }
  static void WarpPointer(int, int) {}
  static void FullScreen() {}
  static void ReshapeWindow(int, int) {}
  static void ExitProcess(int) { ++exits; }
  static Host Make() { return Host{ElapsedMs, PostRedisplay, WarpPointer, FullScreen, ReshapeWindow, ExitProcess}; }
};

class GameplayTest : public testing::Test {
 protected:
  Game& game = Game::Instance();
  std::vector<Bomb*> looseBombs;  // bombs made by the test itself, not owned by a thrower

  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

  void Reset() {
    for (Bomb* bomb : looseBombs) DestroyBomb(bomb);
    looseBombs.clear();
    game.ClearMatch();
    for (WayPoint* point : game.level.wayPoints) delete point;
    game.level.wayPoints.clear();
    game.CreateWorld();

    game.host = FakeHost::Make();
    FakeHost::nowMs = 1000;
    FakeHost::redisplays = 0;
    FakeHost::exits = 0;
    for (uint8_t& flag : game.keyDown) flag = 0;
    game.leftButtonDown = game.middleButtonDown = game.rightButtonDown = false;
    game.windowWidth = 800;
    game.windowHeight = 600;
    game.camera.yaw = game.camera.pitch = game.camera.shake = 0;
    game.hud.targetHealth = 100;
    game.hud.displayedHealth = 0;
    game.hud.displayedAmmo = 0;
    game.hud.displayedWeapon = 0;
    game.hud.spinAngle = 0;
    game.maxPickups = 0;
    game.frameTime = game.lastFrameTime = game.gameClock = game.timeSurvived = 0;
    game.lastTickMs = 0;
    game.state = GameState::Playing;
    game.menuSelection = 0;
    game.robotsKilled = 0;
    game.pendingRobotSpawns = 0;
  }

  Player* MakePlayer(float x, float y, float z, int health = 100) {
    Player* player = new Player();
    const float position[3] = {x, y, z};
    player->Init(health, 50, position, true);
    game.player = player;
    game.players.push_back(player);
    return player;
  }

  // A bomb lying still at the position, outside any thrower's lists.
  Bomb* MakeBomb(BombType type, float x, float y, float z) {
    Bomb* bomb = new Bomb();
    bomb->kind = EntityKind::Bomb;
    bomb->type = int32_t(type);
    const float position[3] = {x, y, z};
    const float noForce[3] = {0, 0, 0};
    bomb->Init(position, noForce);
    looseBombs.push_back(bomb);
    return bomb;
  }

  Robot* MakeRobot(dReal x, dReal y, dReal z) {
    Robot* robot = new Robot();
    robot->kind = EntityKind::Robot;
    const float position[3] = {0, 0, 0};
    robot->Init(position, 5.0f, 3.0f);
    dBodySetPosition(robot->body, x, y, z);  // exact double positions for the distance table
    game.robots.push_back(robot);
    return robot;
  }

  Crate* MakeCrate(float x, float y, float z) {
    Crate* crate = new Crate();
    crate->kind = EntityKind::Crate;
    const float position[3] = {x, y, z};
    crate->Init(position, 13.0f, 16.0f, 19.0f, 1.25f);
    game.level.crates.push_back(crate);
    return crate;
  }

  Pickup* MakePickup(float x, float y, float z, PickupKind kind) {
    Pickup* pickup = new Pickup();
    pickup->kind = EntityKind::Pickup;
    const float position[3] = {x, y, z};
    pickup->Init(position, int32_t(kind));
    game.pickups.push_back(pickup);
    return pickup;
  }

  void AddWayPoint(float x, float y, float z) {
    WayPoint* point = new WayPoint();
    point->x = x;
    point->y = y;
    point->z = z;
    game.level.wayPoints.push_back(point);
  }

  // A static floor: the plane y = 0, with no body, like the level mesh.
  dGeomID MakeFloor() { return dCreatePlane(game.space, 0, 1, 0, 0); }

  // Calls the contact rules for one pair, then throws its contacts away like StepWorld does.
  void Touch(dGeomID o1, dGeomID o2) {
    NearCallback(nullptr, o1, o2);
    dJointGroupEmpty(game.contactGroup);
  }

  // Runs one playing frame `ms` milliseconds after the previous one.
  void Frame(int ms) {
    FakeHost::nowMs += ms;
    game.Update();
  }
};

inline const dReal* Position(const PhysicsEntity* entity) { return dBodyGetPosition(entity->body); }
inline const dReal* Force(const PhysicsEntity* entity) { return dBodyGetForce(entity->body); }
