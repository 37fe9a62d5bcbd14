// Robots: spawning, hover physics, damage and death, in a real ODE world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "gameplay/random.h"
#include "gameplay/world.h"
#include "model/model.h"
#include "tests/render/gl_context.h"
#include "tests/robots/robot_fixture.h"

namespace {

using RobotSpawn = RobotWorld;
using RobotHover = RobotWorld;
using RobotDamage = RobotWorld;
using RobotDraw = RobotWorld;

// The waypoints' own heights (40, 2 and -8) all differ from 17, so a spawn that took its height
// from the waypoint would show.
TEST_F(RobotSpawn, AtHeight17OverTheWaypointRandPicks) {
  AddWayPoint(100, 40, -50);
  AddWayPoint(-30, 2, 70);
  AddWayPoint(5, -8, 12);
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    std::srand(seed);
    // The expected index is worked out from std::rand itself, so this holds only while the game's
    // generator gives the same first number for a seed. The 3 must match the number of waypoints
    // added above.
    const unsigned index = unsigned(std::rand()) % 3;
    SeedRandom(seed);
    game.SpawnRobot();
    const Robot* robot = game.robots.back();
    const WayPoint* wayPoint = game.level.wayPoints[index];
    const dReal* p = dBodyGetPosition(robot->body);
    EXPECT_FLOAT_EQ(p[0], wayPoint->x) << "seed " << seed;
    EXPECT_FLOAT_EQ(p[1], 17.0f) << "seed " << seed;
    EXPECT_FLOAT_EQ(p[2], wayPoint->z) << "seed " << seed;
  }
  ASSERT_EQ(game.robots.size(), 6u);

  // No Think or Update has run on this robot, so the values below are those that spawning itself
  // sets.
  const Robot* robot = game.robots.front();
  EXPECT_EQ(robot->kind, EntityKind::Robot);
  EXPECT_EQ(robot->state, RobotState::Patrol);
  EXPECT_EQ(robot->health, 50);
  EXPECT_EQ(robot->target, nullptr);
  EXPECT_FLOAT_EQ(robot->drive, 3.0f);
  EXPECT_NEAR(robot->attackRange, 202.908f, 0.001f);
  EXPECT_NEAR(robot->mass.mass, 5.0, 1e-9);
  // A living robot is held up by its own spring instead of gravity; death switches gravity on, as
  // KillQueuesOneReplacementAndCountsIt checks.
  EXPECT_EQ(dBodyGetGravityMode(robot->body), 0);
  EXPECT_EQ(EntityOf(robot->body), robot);
  EXPECT_EQ(dGeomGetBody(robot->geom), robot->body);
  dVector3 sides;
  dGeomBoxGetLengths(robot->geom, sides);
  EXPECT_NEAR(sides[0], 10.0, 1e-6);
  EXPECT_NEAR(sides[1], 9.5, 1e-6);
  EXPECT_NEAR(sides[2], 10.0, 1e-6);
}

TEST_F(RobotSpawn, NothingWithoutWaypoints) {
  game.SpawnRobot();
  // The queue is filled by hand. It must be emptied even when no robot can be placed, or the two
  // requests would stay pending.
  game.pendingRobotSpawns = 2;
  game.SpawnPendingRobots();
  EXPECT_TRUE(game.robots.empty());
  EXPECT_EQ(game.pendingRobotSpawns, 0);
}

// A tilted robot released at 17 rights itself and bobs inside the 13..17 band around 15.
TEST_F(RobotHover, SettlesUprightAroundFifteen) {
  Robot* robot = MakeRobot(0, 17, 0, 0.7);
  dMatrix3 tilt;
  dRFromEulerAngles(tilt, 0.3, 0.7, -0.25);
  dBodySetRotation(robot->body, tilt);

  // Both extremes start beyond any height expected here, so the first counted frame replaces them.
  float lowest = 100, highest = -100, sum = 0;
  int counted = 0;
  for (int frame = 0; frame < 900; ++frame) {
    StepFrame(robot);
    // The first 300 frames are left for the tilt and the drop to die down; the extremes and the
    // mean come from the other 600.
    if (frame >= 300) {
      const float y = float(dBodyGetPosition(robot->body)[1]);
      lowest = std::min(lowest, y);
      highest = std::max(highest, y);
      sum += y;
      ++counted;
    }
  }
  // Vertical damping sets in only outside 13..17, so the robot may overshoot the band a little:
  // half a unit is allowed on either side.
  EXPECT_GT(lowest, 12.5f);
  EXPECT_LT(highest, 17.5f);
  EXPECT_NEAR(sum / counted, 15.0f, 0.5f);
  // ODE keeps the rotation as three rows of four values, so elements 1, 5 and 9 are the second
  // column: the body's y axis in world coordinates, (0, 1, 0) when upright.
  const dReal* r = dBodyGetRotation(robot->body);
  EXPECT_NEAR(r[5], 1.0, 0.01);  // local y axis points up again
  EXPECT_NEAR(r[9], 0.0, 0.05);
  EXPECT_NEAR(r[1], 0.0, 0.05);
}

// Vertical damping applies only to motion leaving the 13..17 band; the spring only while alive.
TEST_F(RobotHover, VerticalForceByHeightAndVelocity) {
  struct Case {
    dReal y, vy;
    bool dead;
    dReal forceY;  // damping -5 * vy when leaving the band, plus the spring -(y - 15) * 0.3
  } cases[] = {
      {18, 1, false, -5 - 0.9},   // drifting up above 17: braked
      {18, -1, false, -0.9},      // coming back: only the spring
      {14, 1, false, 0.3},        // rising from 12 to 16: not braked
      {12, -2, false, 10 + 0.9},  // sinking below 13: braked
      {12, 2, false, 0.9},
      {18, 1, true, -5},          // a wreck has no spring
      {15, 0, true, 0},
  };
  Robot* robot = MakeRobot(0, 15, 0);
  for (const Case& c : cases) {
    robot->state = c.dead ? RobotState::Dead : RobotState::Patrol;
    dBodySetPosition(robot->body, 0, c.y, 0);
    dBodySetLinearVel(robot->body, 2, c.vy, -1);
    // ODE adds up forces until the world is stepped, and no step runs here; without clearing, each
    // case would also measure the ones before it.
    ClearForces(robot);
    robot->Update();
    const dReal* f = dBodyGetForce(robot->body);
    EXPECT_NEAR(f[1], c.forceY, 1e-5) << "y " << c.y << " vy " << c.vy << " dead " << c.dead;
    // Sideways motion is damped by -5 times the velocity in every case, inside or outside the
    // band, alive or dead: 2 gives -10 and -1 gives 5.
    EXPECT_NEAR(f[0], -10, 1e-5);
    EXPECT_NEAR(f[2], 5, 1e-5);
  }
}

TEST_F(RobotHover, TorquesDampSpinAndPullTiltBack) {
  Robot* robot = MakeRobot(0, 15, 0);
  dBodySetAngularVel(robot->body, 0.5, 1, -0.25);
  ClearForces(robot);
  robot->Update();
  const dReal* t = dBodyGetTorque(robot->body);
  // The robot is upright, so this is spin damping alone. The factor is -5 about x and z (0.5 gives
  // -2.5, -0.25 gives 1.25) but -15 about the vertical.
  EXPECT_NEAR(t[0], -2.5, 1e-6);
  EXPECT_NEAR(t[1], -15, 1e-6);
  EXPECT_NEAR(t[2], 1.25, 1e-6);

  // Tilted about x by 0.2 and then about z: the uprighting torque opposes both tilts.
  dBodySetAngularVel(robot->body, 0, 0, 0);
  dMatrix3 r;
  dRFromAxisAndAngle(r, 1, 0, 0, 0.2);
  dBodySetRotation(robot->body, r);
  ClearForces(robot);
  robot->Update();
  // The torque follows the angle, not its sine: -2 * 0.2 is -0.4, while the sine would give about
  // -0.397, well outside the tolerance.
  EXPECT_NEAR(dBodyGetTorque(robot->body)[0], -2 * 0.2, 1e-5);
  // The matrix is written afresh, so the tilt about x is gone and the robot now leans about z
  // alone.
  dRFromAxisAndAngle(r, 0, 0, 1, 0.2);
  dBodySetRotation(robot->body, r);
  ClearForces(robot);
  robot->Update();
  EXPECT_NEAR(dBodyGetTorque(robot->body)[2], -2 * 0.2, 1e-5);
}

TEST_F(RobotDamage, ConsoleLinesAndHealth) {
  // The rows 4 and 5 mark the threshold: a hit of 4 changes and prints nothing, a hit of 5 counts
  // in full. Health stops at 0, so 60 taken from 50 is reported as 0, not -10.
  struct Case {
    int health, amount;
    const char* line;
    int after;
    RobotState state;
  } cases[] = {
      {50, 4, "", 50, RobotState::Patrol},
      {50, -20, "", 50, RobotState::Patrol},
      {50, 5, "robot damaged from 50 to 45\n", 45, RobotState::Patrol},
      {50, 60, "robot damaged from 50 to 0\n", 0, RobotState::Dead},
      {5, 5, "robot damaged from 5 to 0\n", 0, RobotState::Dead},
      {0, 100, "", 0, RobotState::Dead},  // a wreck ignores everything
  };
  for (const Case& c : cases) {
    Robot* robot = MakeRobot(0, 15, 0);
    robot->health = c.health;
    // Writing health directly does not go through Damage, so the matching state has to be set as
    // well to get a wreck.
    if (c.health == 0) robot->state = RobotState::Dead;
    // Capturing starts after the robot is made, so only what Damage prints is compared.
    testing::internal::CaptureStdout();
    robot->Damage(c.amount);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.health << " - " << c.amount;
    EXPECT_EQ(robot->health, c.after);
    EXPECT_EQ(robot->state, c.state);
  }
}

TEST_F(RobotDamage, KillQueuesOneReplacementAndCountsIt) {
  AddWayPoint(40, 3, 40);
  Robot* robot = MakeRobot(0, 15, 0);
  testing::internal::CaptureStdout();
  robot->Damage(60);
  robot->Damage(60);  // the wreck: no second replacement
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "robot damaged from 50 to 0\n");
  EXPECT_EQ(game.robotsKilled, 1);
  EXPECT_EQ(game.pendingRobotSpawns, 1);
  EXPECT_EQ(dBodyGetGravityMode(robot->body), 1);
  // The wreck keeps its place in the list, and Damage only queues the replacement.
  // SpawnPendingRobots then appends it, which is why it is read at index 1 below.
  ASSERT_EQ(game.robots.size(), 1u);
  game.SpawnPendingRobots();
  ASSERT_EQ(game.robots.size(), 2u);
  EXPECT_EQ(game.pendingRobotSpawns, 0);
  EXPECT_EQ(game.robots[1]->state, RobotState::Patrol);
  EXPECT_NEAR(dBodyGetPosition(game.robots[1]->body)[0], 40, 1e-6);
}

// Six waypoints give two robots; three kills leave five records of which two are alive.
TEST_F(RobotDamage, KillsKeepTheLiveCountAndLeaveWrecks) {
  for (int i = 0; i < 6; ++i) AddWayPoint(float(i * 30), 0, 0);
  for (size_t i = 0; i < game.level.wayPoints.size() / 3; ++i) game.SpawnRobot();
  testing::internal::CaptureStdout();
  for (int kill = 0; kill < 3; ++kill) {
    // The loop walks a copy of the list, so it would stay valid even if a kill changed
    // game.robots. The break limits each round to one kill.
    for (Robot* robot : std::vector<Robot*>(game.robots)) {
      if (robot->state != RobotState::Dead) {
        robot->Damage(1000);
        break;
      }
    }
    // Spawning inside the round brings the living back to two before the next kill, and lets a
    // replacement be killed in its turn.
    game.SpawnPendingRobots();
  }
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(game.robots.size(), 5u);
  EXPECT_EQ(std::count_if(game.robots.begin(), game.robots.end(),
                          [](const Robot* r) { return r->state != RobotState::Dead; }),
            2);
  EXPECT_EQ(game.robotsKilled, 3);
}

// A crate slamming into a robot kills it inside the collision pass; the replacement appears only
// after the pass, when StepWorld hands the queue to SpawnPendingRobots.
TEST_F(RobotDamage, KillDuringCollisionIsReplacedAfterIt) {
  AddWayPoint(200, 0, 200);
  Robot* robot = MakeRobot(0, 15, 0);
  // The crate reaches from x = 4.5 to 8.5 and the robot's box to x = 5, so they overlap by half a
  // unit and touch at once, without a step to bring them together.
  Crate* crate = AddCrate(6.5, 15, 0, 4);
  dBodySetLinearVel(crate->body, -40, 0, 0);  // 1600 x 0.05 = 80 damage

  testing::internal::CaptureStdout();
  dSpaceCollide(game.space, nullptr, NearCallback);
  const std::string line = testing::internal::GetCapturedStdout();
  EXPECT_EQ(line, "robot damaged from 50 to 0\n");
  EXPECT_EQ(robot->state, RobotState::Dead);
  EXPECT_EQ(game.robots.size(), 1u);
  EXPECT_EQ(game.pendingRobotSpawns, 1);
  EXPECT_EQ(game.robotsKilled, 1);
  // The collision pass was run by hand with no step after it, so the contact joints are cleared by
  // hand too.
  dJointGroupEmpty(game.contactGroup);

  game.SpawnPendingRobots();
  EXPECT_EQ(game.robots.size(), 2u);
}

TEST_F(RobotDamage, KillDuringStepWorldGivesExactlyOneReplacement) {
  AddWayPoint(200, 0, 200);
  Robot* robot = MakeRobot(0, 15, 0);
  Crate* crate = AddCrate(6.5, 15, 0, 4);
  dBodySetLinearVel(crate->body, -40, 0, 0);
  testing::internal::CaptureStdout();
  // Here the whole sequence runs inside one call: the crate hits, the robot dies and the queue is
  // worked off, so the replacement is already in the list on return.
  StepWorld(kFrameStep);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(robot->state, RobotState::Dead);
  ASSERT_EQ(game.robots.size(), 2u);
  EXPECT_EQ(game.pendingRobotSpawns, 0);
  EXPECT_EQ(game.robotsKilled, 1);
}

TEST_F(RobotDamage, WreckFallsWhileTheLivingHover) {
  Robot* wreck = MakeRobot(0, 15, 0);
  // Placed 100 units away so that the falling wreck cannot touch it.
  Robot* alive = MakeRobot(100, 15, 0);
  testing::internal::CaptureStdout();
  // Damage equal to the remaining health is enough to kill.
  wreck->Damage(50);
  testing::internal::GetCapturedStdout();
  for (int frame = 0; frame < 100; ++frame) {
    StepFrame(wreck, alive);
  }
  EXPECT_LT(dBodyGetPosition(wreck->body)[1], 0.0);
  // A tolerance of 2 around 15 is just the 13..17 hover band.
  EXPECT_NEAR(dBodyGetPosition(alive->body)[1], 15.0, 2.0);
}

TEST_F(RobotDamage, DestroyReleasesBodyGeometryAndBombs) {
  Robot* robot = MakeRobot(0, 15, 0);
  game.gameClock = 5;
  robot->ThrowBomb(0.1f);
  ASSERT_EQ(robot->bombs[0].size(), 1u);
  // Counted after the throw, so the number includes the bomb. The two geometries gone after
  // Destroy are the robot's box and the bomb's.
  const int geoms = dSpaceGetNumGeoms(game.space);
  robot->Destroy();
  EXPECT_EQ(robot->body, nullptr);
  EXPECT_EQ(robot->geom, nullptr);
  EXPECT_TRUE(robot->bombs[0].empty());
  EXPECT_EQ(robot->channel, -1);
  EXPECT_EQ(dSpaceGetNumGeoms(game.space), geoms - 2);
}

// The robot model is drawn scaled by its model scale at the geometry's pose, leaving the
// matrix stack as it was. A one-point list stands in for the model; feedback returns where it lands.
TEST_F(RobotDraw, PlacesTheScaledModelAtThePose) {
  REQUIRE_GL();
  // The model library is shared by the whole process, so its display list and scale are saved here
  // and put back before the checks, where a failing ASSERT would leave the test early.
  Model& model = ModelLibrary::Instance().models[RobotModel];
  const GLuint savedList = model.displayList;
  const float savedScale = model.scale;
  model.displayList = glGenLists(1);
  glNewList(model.displayList, GL_COMPILE);
  glBegin(GL_POINTS);
  glVertex3f(1, 0, 0);
  glEnd();
  glEndList();
  model.scale = 2;

  Robot* robot = MakeRobot(10, 15, -5, 0.5);  // turned 0.5 about the vertical
  UseOriginView();
  GLint depthBefore = 0, depthAfter = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
  GLfloat buffer[64];
  glFeedbackBuffer(64, GL_3D, buffer);
  // In feedback mode OpenGL draws no pixels but writes the transformed vertices into the buffer;
  // switching back to GL_RENDER returns how many values were written.
  glRenderMode(GL_FEEDBACK);
  robot->Draw();
  const GLint used = glRenderMode(GL_RENDER);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
  // The test's own list is deleted while model.displayList still names it; after the next line the
  // field holds the saved one again.
  glDeleteLists(model.displayList, 1);
  model.displayList = savedList;
  model.scale = savedScale;

  EXPECT_EQ(depthAfter, depthBefore);
  // One point in GL_3D format takes four values: the token, then x, y and z. A clipped point would
  // give 0.
  ASSERT_EQ(used, 4);
  ASSERT_EQ(buffer[0], GL_POINT_TOKEN);
  // (2, 0, 0) turned by 0.5 about y is (2 cos 0.5, 0, -2 sin 0.5); window x = 50 + world x.
  EXPECT_NEAR(buffer[1], 50 + 10 + 2 * std::cos(0.5), 1e-3);
  // Turning about the vertical leaves the point's height alone, so it lands at the robot's 15,
  // which is 65 in the window.
  EXPECT_NEAR(buffer[2], 50 + 15, 1e-3);
}

}  // namespace
