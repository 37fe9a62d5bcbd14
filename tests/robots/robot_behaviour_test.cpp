// Robot decisions: seeing, turning, driving, throwing, patrolling and dodging.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "gameplay/random.h"
#include "tests/robots/robot_fixture.h"

namespace {

using RobotSight = RobotWorld;
using RobotAttack = RobotWorld;
using RobotPatrol = RobotWorld;
using RobotDodge = RobotWorld;

TEST_F(RobotSight, BearingIsTheSignedAngleFromTheForwardAxis) {
  for (double heading : {0.0, 1.0, 3.0, -2.5}) {
    for (double bearing : {0.0, 0.5, -1.2, 2.9, -3.0}) {
      Robot* robot = MakeRobot(10, 15, -20, heading);
      dReal point[3];
      PointAt(robot, bearing, 50, 0, point);
      EXPECT_NEAR(robot->BearingTo(float(point[0]), float(point[2])), bearing, 1e-4)
          << "heading " << heading << " bearing " << bearing;
    }
  }
}

TEST_F(RobotSight, DistanceAndFieldOfView) {
  struct Case {
    double bearing, ground, rise;
    bool seen;
  } cases[] = {
      {0, 100, 0, true},
      {0, 350, 0, false},
      {0, 300, 0, true},     // exactly at the view distance
      {1.5, 300, 0, true},   // and at the edge of the field of view
      {-1.5, 300, 0, true},
      {1.6, 100, 0, false},
      {-1.6, 100, 0, false},
      {M_PI, 50, 0, false},  // directly behind
      {0, 250, 200, false},  // the distance is three-dimensional: 320
      {0, 0, 40, true},      // straight above: no ground direction, bearing of the heading
  };
  Robot* robot = MakeRobot(0, 15, 0);
  Player* player = AddPlayer(0, 0, 0);
  for (const Case& c : cases) {
    dReal at[3];
    PointAt(robot, c.bearing, c.ground, c.rise, at);
    dBodySetPosition(player->body, at[0], at[1], at[2]);
    const int geoms = dSpaceGetNumGeoms(game.space);
    EXPECT_EQ(robot->SeesPlayer(), c.seen) << "bearing " << c.bearing << " ground " << c.ground;
    EXPECT_EQ(dSpaceGetNumGeoms(game.space), geoms);  // the ray is gone again
  }
}

TEST_F(RobotSight, CratesBlockRobotsDoNot) {
  Robot* robot = MakeRobot(0, 15, 0);  // facing -x
  AddPlayer(-100, 15, 0);
  EXPECT_TRUE(robot->SeesPlayer());
  MakeRobot(-50, 15, 0);  // another robot in between
  EXPECT_TRUE(robot->SeesPlayer());
  Crate* beyond = AddCrate(-150, 15, 0, 10);
  EXPECT_TRUE(robot->SeesPlayer());
  Crate* between = AddCrate(-30, 15, 0, 10);
  EXPECT_FALSE(robot->SeesPlayer());
  (void)beyond;
  (void)between;
}

// A wall of the level mesh between the two blocks the view, even though the same mesh has a
// wall beyond the player that the ray also crosses.
TEST_F(RobotSight, LevelMeshBlocks) {
  static const dReal vertices[] = {
      -150, -100, -100, 0, -150, 100, -100, 0, -150, 100, 100, 0, -150, -100, 100, 0,  // beyond
      -50,  -100, -100, 0, -50,  100, -100, 0, -50,  100, 100, 0, -50,  -100, 100, 0,  // between
  };
  static const dTriIndex indices[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  dTriMeshDataID data = dGeomTriMeshDataCreate();
  dGeomTriMeshDataBuildDouble(data, vertices, 4 * sizeof(dReal), 8, indices, 12, 3 * sizeof(dTriIndex));

  Robot* robot = MakeRobot(0, 15, 0);
  Player* player = AddPlayer(-100, 15, 0);
  EXPECT_TRUE(robot->SeesPlayer());  // no mesh at all
  game.level.triMeshGeom = dCreateTriMesh(game.space, data, nullptr, nullptr, nullptr);
  EXPECT_FALSE(robot->SeesPlayer());
  dBodySetPosition(player->body, -40, 15, 0);  // now in front of both walls
  EXPECT_TRUE(robot->SeesPlayer());

  dGeomDestroy(game.level.triMeshGeom);
  game.level.triMeshGeom = nullptr;
  dGeomTriMeshDataDestroy(data);
}

// With two players the robot goes for the nearest it sees; a tie goes to the first in players order.
TEST_F(RobotSight, TargetIsTheNearestPlayerSeen) {
  struct Case {
    const char* what;
    double bearing[2], ground[2];  // of the first and the second player
    bool crateBeforeSecond, secondDead;
    int target;  // index into players, -1 for none
  } cases[] = {
      {"second nearer", {0.2, -0.3}, {120, 60}, false, false, 1},
      {"first nearer", {0.2, -0.3}, {60, 120}, false, false, 0},
      {"a tie", {0.5, -0.5}, {80, 80}, false, false, 0},
      {"nearer one behind a crate", {0.2, 0}, {120, 60}, true, false, 0},
      {"nearer one dead", {0.2, -0.3}, {120, 60}, false, true, 0},
      {"first out of view", {M_PI, 0.3}, {40, 200}, false, false, 1},
      {"neither in view", {M_PI, 2.0}, {40, 40}, false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Robot* robot = MakeRobot(0, 15, 0, 0.4);
    for (int i = 0; i < 2; ++i) {
      dReal at[3];
      PointAt(robot, c.bearing[i], c.ground[i], 0, at);
      AddPlayer(at[0], at[1], at[2]);
    }
    if (c.crateBeforeSecond) {
      dReal at[3];
      PointAt(robot, c.bearing[1], 30, 0, at);
      AddCrate(at[0], at[1], at[2], 10);
    }
    game.players[1]->dead = c.secondDead;
    const Player* expected = c.target < 0 ? nullptr : game.players[size_t(c.target)];
    EXPECT_EQ(robot->SeenTarget(), expected);
    EXPECT_EQ(robot->SeesPlayer(), expected != nullptr);
  }
}

TEST_F(RobotAttack, PatrollingRobotThatSeesThePlayerOnlySwitches) {
  Robot* robot = MakeRobot(0, 15, 0);
  AddPlayer(-100, 15, 0);
  ClearForces(robot);
  robot->Think();
  EXPECT_EQ(robot->state, RobotState::Attack);
  const dReal* f = dBodyGetForce(robot->body);
  const dReal* t = dBodyGetTorque(robot->body);
  EXPECT_EQ(f[0] * f[0] + f[1] * f[1] + f[2] * f[2] + t[0] * t[0] + t[1] * t[1] + t[2] * t[2], 0);
}

TEST_F(RobotAttack, TurnsAndDrivesWhenOutOfRange) {
  const double heading = 0.8;
  struct Case {
    double bearing;
    dReal torqueY;
  } cases[] = {{0.1, -3}, {-0.1, 3}, {0.01, 0}};
  for (const Case& c : cases) {
    Robot* robot = MakeRobot(0, 15, 0, heading);
    robot->state = RobotState::Attack;
    dReal at[3];
    PointAt(robot, c.bearing, 250, 0, at);
    delete game.player;
    game.players.clear();
    AddPlayer(at[0], at[1], at[2]);
    ClearForces(robot);
    robot->Think();
    EXPECT_EQ(robot->state, RobotState::Attack);
    EXPECT_NEAR(dBodyGetTorque(robot->body)[1], c.torqueY, 1e-9) << c.bearing;
    const dReal* f = dBodyGetForce(robot->body);  // m * drive = 15 along the forward axis
    EXPECT_NEAR(f[0], -15 * std::cos(heading), 1e-4);
    EXPECT_NEAR(f[1], 0, 1e-9);
    EXPECT_NEAR(f[2], 15 * std::sin(heading), 1e-4);
    EXPECT_TRUE(robot->bombs[0].empty());
  }
}

TEST_F(RobotAttack, StandsAndThrowsEveryTwoSecondsInRange) {
  const double heading = -0.6;
  Robot* robot = MakeRobot(0, 15, 0, heading);
  robot->state = RobotState::Attack;
  dReal at[3];
  PointAt(robot, 0, 150, 0, at);
  AddPlayer(at[0], at[1], at[2]);

  const float clocks[] = {2.5f, 3.5f, 4.49f, 4.5f, 6.0f, 6.6f};
  const size_t thrown[] = {1, 1, 1, 2, 2, 3};
  for (int i = 0; i < 6; ++i) {
    game.gameClock = clocks[i];
    ClearForces(robot);
    robot->Think();
    const dReal* f = dBodyGetForce(robot->body);
    EXPECT_EQ(f[0] * f[0] + f[2] * f[2], 0) << "no drive while in range, at " << clocks[i];
    EXPECT_EQ(robot->bombs[0].size(), thrown[i]) << "at " << clocks[i];
  }
  EXPECT_FLOAT_EQ(robot->lastThrowTime, 6.6f);

  // Launched 10 units along the forward axis, pitched up by (150 / range - 0.2) * 0.4.
  const double pitch = (150.0 / 202.908 - 0.2) * 0.4;
  EXPECT_NEAR(pitch, 0.216, 0.001);
  const Bomb* bomb = robot->bombs[0].front();
  EXPECT_EQ(bomb->type, 0);
  const dReal* q = dBodyGetPosition(bomb->body);
  EXPECT_NEAR(q[0], -10 * std::cos(heading) * std::cos(pitch), 1e-3);
  EXPECT_NEAR(q[1], 15 + 10 * std::sin(pitch), 1e-3);
  EXPECT_NEAR(q[2], 10 * std::sin(heading) * std::cos(pitch), 1e-3);
}

TEST_F(RobotAttack, CloseThrowsPitchDown) {
  Robot* robot = MakeRobot(0, 15, 0);
  robot->state = RobotState::Attack;
  AddPlayer(-20, 15, 0);
  game.gameClock = 3;
  robot->Think();
  ASSERT_EQ(robot->bombs[0].size(), 1u);
  const double pitch = std::asin((dBodyGetPosition(robot->bombs[0][0]->body)[1] - 15) / 10);
  EXPECT_NEAR(pitch, (20.0 / 202.908 - 0.2) * 0.4, 1e-4);
  EXPECT_LT(pitch, -0.03);
}

TEST_F(RobotAttack, LosingSightReturnsToPatrolAtTheNearestWaypoint) {
  AddWayPoint(80, 0, 80);
  WayPoint* nearest = AddWayPoint(10, 0, -10);
  Robot* robot = MakeRobot(0, 15, 0);
  robot->state = RobotState::Attack;
  AddPlayer(100, 15, 0);  // behind
  ClearForces(robot);
  robot->Think();
  EXPECT_EQ(robot->state, RobotState::Patrol);
  EXPECT_EQ(robot->target, nearest);
  EXPECT_EQ(dBodyGetForce(robot->body)[0], 0);
}

TEST_F(RobotPatrol, TurnsTowardTheTargetAndDrivesWhenFacingIt) {
  struct Case {
    double bearing;
    dReal torqueY;
    bool drives;
  } cases[] = {{0.15, -3, true}, {-0.15, 3, true}, {0.05, 0, true}, {0.5, -3, false}, {-2.0, 3, false}};
  for (const Case& c : cases) {
    Robot* robot = MakeRobot(0, 15, 0, 0.3);
    dReal at[3];
    PointAt(robot, c.bearing, 60, 0, at);
    robot->target = AddWayPoint(float(at[0]), 0, float(at[2]));
    ClearForces(robot);
    robot->Think();
    EXPECT_NEAR(dBodyGetTorque(robot->body)[1], c.torqueY, 1e-9) << c.bearing;
    const dReal* f = dBodyGetForce(robot->body);
    EXPECT_NEAR(std::sqrt(f[0] * f[0] + f[2] * f[2]), c.drives ? 15 : 0, 1e-4) << c.bearing;
  }
}

TEST_F(RobotPatrol, NoTargetTakesTheNearestFirstOnTies) {
  AddWayPoint(50, 0, 0);
  WayPoint* first = AddWayPoint(0, 99, 20);
  AddWayPoint(-20, 0, 0);  // as near as `first`, later in the list
  Robot* robot = MakeRobot(0, 15, 0);
  EXPECT_EQ(robot->NearestWayPoint(), first);
  robot->Think();
  EXPECT_EQ(robot->target, first);
}

// On arrival the next target is the nearest other waypoint on an odd rand(), the second nearest
// on an even one; of two equally near, the earlier one ranks first.
TEST_F(RobotPatrol, ArrivalPicksNearestOrSecondByRandParity) {
  WayPoint* here = AddWayPoint(1, 0, 1);
  WayPoint* far = AddWayPoint(0, 0, 90);
  WayPoint* second = AddWayPoint(0, 0, 50);
  AddWayPoint(50, 0, 0);  // ties with `second`, comes later
  WayPoint* nearest = AddWayPoint(-30, 0, 0);
  (void)far;
  bool sawOdd = false, sawEven = false;
  for (unsigned seed = 1; seed < 40 && !(sawOdd && sawEven); ++seed) {
    std::srand(seed);
    const bool odd = std::rand() % 2 == 1;
    sawOdd |= odd;
    sawEven |= !odd;
    Robot* robot = MakeRobot(0, 15, 0);
    robot->target = here;
    SeedRandom(seed);
    robot->Think();
    EXPECT_EQ(robot->target, odd ? nearest : second) << "seed " << seed;
  }
  EXPECT_TRUE(sawOdd && sawEven);
}

TEST_F(RobotPatrol, SingleWaypointIsLostOnArrivalAndTakenAgain) {
  WayPoint* only = AddWayPoint(1, 40, 1);
  Robot* robot = MakeRobot(0, 15, 0);
  robot->target = only;
  robot->Think();
  EXPECT_EQ(robot->target, nullptr);
  robot->Think();
  EXPECT_EQ(robot->target, only);
}

// The player stands behind the robot (unseen, no waypoints), so the only force is the dodge.
TEST_F(RobotDodge, PushesAwayFromBombsAhead) {
  struct Case {
    double bearing, ground, rise;
    double push;  // 10000 * 5 / d^2, at most 100
  } cases[] = {
      {0, 10, 0, 100},
      {0.5, 10, 3, 100},
      {0, 30, 0, 50000.0 / 900},
      {-0.55, 40, -5, 50000.0 / 1600},
      {0, 1, 0, 0},     // too close to tell a direction
      {0, 0.5, 0, 0},
      {0.7, 10, 0, 0},  // outside the dodging cone
      {M_PI, 10, 0, 0},
  };
  for (const Case& c : cases) {
    Robot* robot = MakeRobot(0, 15, 0, 2.0);
    dReal at[3];
    PointAt(robot, M_PI, 150, 0, at);
    if (game.player == nullptr) AddPlayer(at[0], at[1], at[2]);
    PointAt(robot, c.bearing, c.ground, c.rise, at);
    Bomb* bomb = LaunchBomb(at, 0, 0, 0);
    dBodySetPosition(bomb->body, at[0], at[1], at[2]);
    game.player->bombs[0].push_back(bomb);

    ClearForces(robot);
    robot->Think();
    const dReal* f = dBodyGetForce(robot->body);
    EXPECT_NEAR(f[1], 0, 1e-9);
    EXPECT_NEAR(std::sqrt(f[0] * f[0] + f[2] * f[2]), c.push, 1e-3) << "bearing " << c.bearing << " ground " << c.ground;
    if (c.push > 0) {  // straight away from the bomb
      const dReal* p = dBodyGetPosition(robot->body);
      const double away = std::atan2(p[2] - at[2], p[0] - at[0]);
      EXPECT_NEAR(std::atan2(f[2], f[0]), away, 1e-4);
    }
    DestroyBombs(game.player->bombs);
  }
}

// The walk of a list ends at its first bomb behind the robot; the other lists are still walked.
TEST_F(RobotDodge, FirstBombBehindEndsThatListOnly) {
  Robot* robot = MakeRobot(0, 15, 0);
  dReal at[3];
  PointAt(robot, M_PI, 150, 0, at);
  Player* player = AddPlayer(at[0], at[1], at[2]);
  auto bombAt = [&](double bearing) {
    dReal q[3];
    PointAt(robot, bearing, 10, 0, q);
    Bomb* bomb = LaunchBomb(q, 0, 0, 0);
    dBodySetPosition(bomb->body, q[0], q[1], q[2]);
    return bomb;
  };
  player->bombs[0].push_back(bombAt(M_PI));  // behind
  player->bombs[0].push_back(bombAt(0));     // ahead, but not looked at
  ClearForces(robot);
  robot->Think();
  EXPECT_EQ(dBodyGetForce(robot->body)[0], 0);

  player->bombs[1].push_back(bombAt(0));  // a later list is walked on its own
  ClearForces(robot);
  robot->Think();
  EXPECT_NEAR(dBodyGetForce(robot->body)[0], 100, 1e-4);  // the bomb is at -x: pushed to +x

  // Ahead first, then behind, then ahead: the walk stops at the second, so one push of 100.
  DestroyBombs(player->bombs);
  player->bombs[2].push_back(bombAt(0.1));
  player->bombs[2].push_back(bombAt(M_PI));
  player->bombs[2].push_back(bombAt(-0.1));
  ClearForces(robot);
  robot->Think();
  const dReal* f = dBodyGetForce(robot->body);
  EXPECT_NEAR(std::sqrt(f[0] * f[0] + f[2] * f[2]), 100, 1e-4);
}

TEST_F(RobotDodge, BombsOfEveryPlayerAreDodged) {
  Robot* robot = MakeRobot(0, 15, 0);
  dReal behind[3], ahead[3];
  PointAt(robot, M_PI, 150, 0, behind);
  PointAt(robot, 0, 10, 0, ahead);
  AddPlayer(behind[0], behind[1], behind[2] + 20);
  Player* second = AddPlayer(behind[0], behind[1], behind[2] - 20);
  Bomb* bomb = LaunchBomb(ahead, 0, 0, 0);
  dBodySetPosition(bomb->body, ahead[0], ahead[1], ahead[2]);
  second->bombs[0].push_back(bomb);
  ClearForces(robot);
  robot->Think();
  EXPECT_NEAR(dBodyGetForce(robot->body)[0], 100, 1e-4);  // the bomb is at -x: pushed to +x
}

TEST_F(RobotDodge, DeadRobotsDecideNothing) {
  Robot* robot = MakeRobot(0, 15, 0);
  AddPlayer(-10, 15, 0);
  AddWayPoint(0, 0, 50);
  robot->state = RobotState::Dead;
  ClearForces(robot);
  robot->Think();
  EXPECT_EQ(robot->state, RobotState::Dead);
  EXPECT_EQ(robot->target, nullptr);
  EXPECT_EQ(dBodyGetForce(robot->body)[0], 0);
}

}  // namespace
