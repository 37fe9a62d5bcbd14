#pragma once
// Game::Instance() with a real ODE world and no window: the toolkit replaced by a host whose clock
// the test sets, and the match, the arena's objects and every field a test may touch put back
// before and after each test.
#include <gtest/gtest.h>
#include <ode/ode.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "app/game.h"
#include "gameplay/bomb.h"
#include "gameplay/crate.h"
#include "gameplay/pickup.h"
#include "gameplay/player.h"
#include "gameplay/robot.h"
#include "gameplay/world.h"
#include "model/model.h"

// What the game asked of the toolkit, and the clock it reads.
struct FakeHost {
  inline static int nowMs = 1000;
  inline static int redisplays = 0;
  inline static int exitStatus = -1;  // -1 while the game has not asked to exit
  inline static int warps = 0;
  inline static int warpX = -1, warpY = -1;
  inline static int fullScreens = 0;
  inline static int reshapes = 0;

  static void Reset() {
    nowMs = 1000;
    redisplays = 0;
    exitStatus = -1;
    warps = 0;
    warpX = warpY = -1;
    fullScreens = 0;
    reshapes = 0;
  }
  static Host Make() {
    return Host{[] { return nowMs; },
                [] { ++redisplays; },
                [](int x, int y) { ++warps, warpX = x, warpY = y; },
                [] { ++fullScreens; },
                [](int, int) { ++reshapes; },
                [](int status) { exitStatus = status; },
                {}};
  }
};

class GameTest : public testing::Test {
 protected:
  static constexpr float kFrameStep = 1.0f / 45;  // the frame update's longest step, seconds
  Game& game = Game::Instance();
  std::vector<Bomb*> looseBombs;  // bombs made by the test itself, not owned by a thrower

  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

  // No match, an empty world, no arena objects, a playing state at clock 0 and a fresh host.
  void Reset() {
    for (Bomb* bomb : looseBombs) DestroyBomb(bomb);
    looseBombs.clear();
    game.ClearMatch();
    ForgetArena();
    game.CreateWorld();

    FakeHost::Reset();
    game.host = FakeHost::Make();
    std::fill(std::begin(game.keyDown), std::end(game.keyDown), 0);
    game.leftButtonDown = game.middleButtonDown = game.rightButtonDown = false;
    game.windowWidth = 800;
    game.windowHeight = 600;
    game.camera.yaw = game.camera.pitch = game.camera.shake = 0;
    game.hud.targetHealth = 100;
    game.hud.displayedHealth = 0;
    game.hud.healthStepCarry = 0;
    game.hud.displayedAmmo = 0;
    game.hud.displayedWeapon = 0;
    game.hud.spinAngle = 0;
    game.maxPickups = 0;
    game.frameTime = game.lastFrameTime = game.gameClock = game.timeSurvived = 0;
    game.lastTickMs = 0;
    game.matchTicks = 0;
    game.state = GameState::Playing;
    game.menuSelection = 0;
    game.menuPointerX = game.menuPointerY = -1;
    game.arenas.clear();
    game.arenaChoice = game.loadedArena = 0;
    game.robotsKilled = 0;
    game.pendingRobotSpawns = 0;
    game.settings = Settings();
    game.lockstep = false;
    game.localPlayer = 0;
    game.localActions = 0;
    game.lobbyLine.clear();
    game.notice.clear();
    game.versus = Versus();
  }

  // Drops the arena's waypoints, crate places and collision triangles, as before a level loads.
  void ForgetArena() {
    Level& level = game.level;
    if (level.triMeshGeom != nullptr) dGeomDestroy(level.triMeshGeom);  // it refers to the data
    level.triMeshGeom = nullptr;
    if (level.triMeshData != nullptr) dGeomTriMeshDataDestroy(level.triMeshData);
    level.triMeshData = nullptr;
    for (WayPoint* point : level.wayPoints) delete point;
    level.wayPoints.clear();
    level.crateX.clear();
    level.crateY.clear();
    level.crateZ.clear();
    level.otherStarts.clear();
  }

  // Empties the game's models at the end of its scope, so that a test that loaded them leaves the
  // library as the other tests expect it.
  struct EmptyModelsAfterwards {
    ~EmptyModelsAfterwards() {
      for (Model& model : ModelLibrary::Instance().models) model.Clear();
    }
  };

  // The sample arena, and the game's models when `withModels`, loaded from the run folder: the
  // level file names its arena relative to it. The test's own folder is current again afterwards.
  // Call inside ASSERT_NO_FATAL_FAILURE.
  void LoadSampleArena(bool withModels) {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
    ASSERT_EQ(chdir(VEXBOLT_RUN_DIR), 0);
    game.LoadLevel("sample.level");
    if (withModels) ModelLibrary::Instance().LoadAll();
    ASSERT_EQ(chdir(here), 0);
  }

  // Runs one playing frame of the game `ms` milliseconds of host clock after the previous one.
  void Frame(int ms) {
    FakeHost::nowMs += ms;
    game.Update();
  }

  // One frame at the capped step for the given players and robots alone, in the frame update's
  // order: clock, world, then each one's own update (with its bombs), in the order given.
  template <typename... Entity>
  void StepFrame(Entity*... entities) {
    game.gameClock += kFrameStep;
    StepWorld(kFrameStep);
    (entities->Update(), ...);
  }

  // A player at the exact position (Init takes floats), made the game's player.
  Player* MakePlayer(dReal x, dReal y, dReal z, int health = 100, bool isLocal = true) {
    Player* player = new Player();
    const float position[3] = {float(x), float(y), float(z)};
    player->Init(health, 50, position, isLocal);
    dBodySetPosition(player->body, x, y, z);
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

  // A robot at the exact position (Init takes floats), turned about the vertical so that its
  // heading is `heading` (forward = (-cos heading, 0, sin heading)).
  Robot* MakeRobot(dReal x, dReal y, dReal z, dReal heading = 0) {
    Robot* robot = new Robot();
    robot->kind = EntityKind::Robot;
    game.robots.push_back(robot);
    const float start[3] = {0, 15, 0};
    robot->Init(start, 5.0f, 3.0f);
    dBodySetPosition(robot->body, x, y, z);
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 1, 0, heading);
    dBodySetRotation(robot->body, r);
    return robot;
  }

  // One of the level's crates, of the level's size.
  Crate* MakeCrate(float x, float y, float z) {
    Crate* crate = new Crate();
    crate->kind = EntityKind::Crate;
    const float position[3] = {x, y, z};
    crate->Init(position, kCrateSideX, kCrateSideY, kCrateSideZ, kCrateMass);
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

  WayPoint* AddWayPoint(float x, float y, float z) {
    WayPoint* point = new WayPoint{x, y, z};
    game.level.wayPoints.push_back(point);
    return point;
  }

  // A static floor: the plane y = 0, with no body, like the level mesh.
  dGeomID MakeFloor() { return dCreatePlane(game.space, 0, 1, 0, 0); }

  // Calls the contact rules for one pair, then throws its contacts away like StepWorld does.
  void Touch(dGeomID o1, dGeomID o2) {
    NearCallback(nullptr, o1, o2);
    dJointGroupEmpty(game.contactGroup);
  }
};

inline const dReal* Position(const PhysicsEntity* entity) { return dBodyGetPosition(entity->body); }
inline const dReal* Force(const PhysicsEntity* entity) { return dBodyGetForce(entity->body); }
