// Contact rules and explosions against a real ODE world.
#include <cmath>

#include "tests/app/game_fixture.h"

namespace {

using WorldTest = GameTest;

// One row of the blast table. The expected damage is 3000 / d2 cut to a whole number and the shake
// is 15 / d2, with d2 the squared distance: 3000 / 30 = 100 and 15 / 30 = 0.5.
struct BlastCase {
  dReal x, y, z;  // offset from the blast centre
  int amount;     // damage taken
  float shake;
};

TEST_F(WorldTest, BlastHurtsAndShakesThePlayerByItsSquaredDistance) {
  const BlastCase cases[] = {
      {0, 0, 0, 3000, 15.0f},                         // at the centre: d2 raised to 1
      {1, 0, 0, 3000, 15.0f},                         // d2 1
      {5, 2, 1, 100, 0.5f},                           // d2 30
      {20, 10, 10, 5, 15.0f / 600},                   // d2 600: the smallest amount that hurts
      {std::sqrt(700.0), 0, 0, 0, 15.0f / 700},       // d2 700: 4 is below 5, but it still shakes
  };
  for (const BlastCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.x << ", " << c.y << ", " << c.z);
    Reset();
    // Health of 5000 outlasts the strongest row, 3000, so the stop at zero cannot hide a wrong
    // amount.
    Player* player = MakePlayer(0, 0, 0, 5000);
    dBodySetPosition(player->body, c.x, c.y, c.z);
    Bomb* bomb = MakeBomb(BombType::PipeBomb, 0, 0, 0);
    // Preset because a hit that does not hurt leaves the display alone: the d2 700 row expects to
    // read 5000 here after the blast.
    game.hud.targetHealth = 5000;
    Detonate(bomb);
    EXPECT_EQ(player->health, 5000 - c.amount);
    EXPECT_EQ(game.hud.targetHealth, 5000 - c.amount);
    EXPECT_FLOAT_EQ(game.camera.shake, c.shake);
    EXPECT_EQ(bomb->state, BombState::Exploding);
  }
}

TEST_F(WorldTest, PlayerHealthStopsAtZeroAndADeadPlayerTakesNoMore) {
  Player* player = MakePlayer(0, 0, 0);
  Bomb* first = MakeBomb(BombType::PipeBomb, 0, 0, 0);
  Detonate(first);
  EXPECT_EQ(player->health, 0);
  EXPECT_EQ(game.hud.targetHealth, 0);

  game.hud.targetHealth = 77;  // a further hit would overwrite it
  Detonate(MakeBomb(BombType::PipeBomb, 0, 0, 0));
  EXPECT_EQ(player->health, 0);
  EXPECT_EQ(game.hud.targetHealth, 77);

  // 50 is well above the smallest amount that hurts, so the small-amount rule is not what keeps
  // health at zero here.
  DamagePlayer(player, 50);
  EXPECT_EQ(player->health, 0);
}

TEST_F(WorldTest, SmallAmountsDoNotHurtThePlayer) {
  Player* player = MakePlayer(0, 0, 0);
  DamagePlayer(player, 4);
  EXPECT_EQ(player->health, 100);
  // Ending at 95 rather than 91 also confirms that the earlier 4 was dropped, not saved up.
  DamagePlayer(player, 5);
  EXPECT_EQ(player->health, 95);
}

TEST_F(WorldTest, ASecondDetonationOfTheSameBombDoesNothing) {
  Player* player = MakePlayer(0, 0, 10);  // d2 100: 30 per blast
  Bomb* bomb = MakeBomb(BombType::PipeBomb, 0, 0, 0);
  Detonate(bomb);
  EXPECT_EQ(player->health, 70);
  // Cleared so that a second blast would show: at d2 100 it would set 15 / 100 = 0.15 again.
  game.camera.shake = 0;
  Detonate(bomb);
  EXPECT_EQ(player->health, 70);
  EXPECT_EQ(game.camera.shake, 0);
  // A finished bomb must be refused as well, and must not be put back into the Exploding state.
  bomb->state = BombState::Finished;
  Detonate(bomb);
  EXPECT_EQ(player->health, 70);
  EXPECT_EQ(bomb->state, BombState::Finished);
}

TEST_F(WorldTest, BlastHurtsAndPushesRobotsButNotOneOnTheCentre) {
  struct RobotCase {
    dReal x, y, z;
    int amount;
    bool pushed;
  };
  const RobotCase cases[] = {
      {std::sqrt(0.05), 0, 0, 0, false},              // d2 0.05: within 0.1, left alone
      {1, 1, 0, 1000, true},                          // d2 2 raised to 3
      {std::sqrt(30.0), std::sqrt(30.0), 0, 50, true},  // d2 60: exactly a full-health robot
  };
  for (const RobotCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.x << ", " << c.y << ", " << c.z);
    Reset();
    Robot* robot = MakeRobot(c.x, c.y, c.z);
    // More than the strongest row's 1000, so the robot survives and the full amount can be read
    // from its health.
    robot->health = 5000;
    // Copied by value before the blast: ODE adds forces up on a body until the next step, so the
    // blast's share is the difference.
    const dReal before[3] = {Force(robot)[0], Force(robot)[1], Force(robot)[2]};
    Detonate(MakeBomb(BombType::PipeBomb, 0, 0, 0));
    EXPECT_EQ(robot->health, 5000 - c.amount);
    const dReal d2 = c.x * c.x + c.y * c.y + c.z * c.z;
    // The push divides by the true d2, while damage uses d2 raised to at least 3. Offset (1, 1, 0)
    // therefore gets 5000 / 2 = 2500 per unit of offset but 3000 / 3 = 1000 damage.
    const dReal scale = c.pushed ? 5000.0 / d2 : 0.0;
    EXPECT_NEAR(Force(robot)[0] - before[0], c.x * scale, 1e-6);
    EXPECT_NEAR(Force(robot)[1] - before[1], c.y * scale, 1e-6);
    EXPECT_NEAR(Force(robot)[2] - before[2], c.z * scale, 1e-6);
  }
}

TEST_F(WorldTest, FullHealthRobotDiesAtSquaredDistanceSixtyAndItsReplacementIsQueued) {
  // d2 is 30 + 30 = 60, and 3000 / 60 = 50 is a new robot's whole health.
  Robot* robot = MakeRobot(std::sqrt(30.0), std::sqrt(30.0), 0);
  Detonate(MakeBomb(BombType::PipeBomb, 0, 0, 0));
  EXPECT_EQ(robot->health, 0);
  EXPECT_EQ(robot->state, RobotState::Dead);
  // The kill just raises this counter; StepWorld later turns it into a robot, which
  // StepWorldReplacesARobotKilledDuringTheCollision checks.
  EXPECT_EQ(game.pendingRobotSpawns, 1);
  EXPECT_EQ(game.robots.size(), 1u);  // nothing is created while ODE may be walking the space
}

// A kill counts for the match and for the player whose bomb it was; a robot's bomb credits nobody.
TEST_F(WorldTest, KillsAreCreditedToTheThrower) {
  // Both players stand at d2 200 * 200 + 15 * 15 = 40225, where the damage rounds down to 0, so
  // they outlive every blast here.
  Player* first = MakePlayer(200, 15, 0);
  Player* second = MakePlayer(-200, 15, 0, 100, false);
  struct Case {
    Player* thrower;
    // Running totals, since nothing is reset between rows: the second player's bomb gives 0 and 1,
    // the first player's then 1 and 1, and the bomb without a thrower leaves both as they are.
    int first, second;  // robotsKilled after the blast
  } cases[] = {{second, 0, 1}, {first, 1, 1}, {nullptr, 1, 1}};
  int kills = 0;
  for (const Case& c : cases) {
    // Wrecks from earlier rows still lie at this spot, so each blast hits them too and must count
    // just the new robot.
    MakeRobot(std::sqrt(30.0), std::sqrt(30.0), 0);
    MakeRobot(std::sqrt(30.0) + 500, 0, 0);  // far away: unhurt, credits nothing
    Bomb* bomb = MakeBomb(BombType::PipeBomb, 0, 0, 0);
    bomb->thrower = c.thrower;
    Detonate(bomb);
    EXPECT_EQ(game.robotsKilled, ++kills);
    EXPECT_EQ(first->robotsKilled, c.first);
    EXPECT_EQ(second->robotsKilled, c.second);
  }
  // A wreck hit again is no second kill.
  Bomb* again = MakeBomb(BombType::PipeBomb, 0, 0, 0);
  again->thrower = first;
  Detonate(again);
  EXPECT_EQ(first->robotsKilled, 1);
}

TEST_F(WorldTest, BlastPushesCratesAndPickupsAwayUnlessOnTheCentre) {
  // 5000 / 25 = 200 per unit of offset, which gives the 600 along x and 800 along y expected
  // below.
  Crate* nearCrate = MakeCrate(3, 4, 0);       // d2 25
  Crate* centredCrate = MakeCrate(0.1f, 0.1f, 0.1f);  // d2 0.03
  Pickup* pickup = MakePickup(0, 0, 6, PickupKind::Health);  // d2 36
  const dReal crateBefore[3] = {Force(nearCrate)[0], Force(nearCrate)[1], Force(nearCrate)[2]};
  const dReal centredBefore[3] = {Force(centredCrate)[0], Force(centredCrate)[1], Force(centredCrate)[2]};
  const dReal pickupBefore[3] = {Force(pickup)[0], Force(pickup)[1], Force(pickup)[2]};

  Detonate(MakeBomb(BombType::PipeBomb, 0, 0, 0));

  // (p - c) * 5000 / d2; float positions, so a loose tolerance.
  EXPECT_NEAR(Force(nearCrate)[0] - crateBefore[0], 600.0, 1e-3);
  EXPECT_NEAR(Force(nearCrate)[1] - crateBefore[1], 800.0, 1e-3);
  EXPECT_NEAR(Force(nearCrate)[2] - crateBefore[2], 0.0, 1e-3);
  // Compared exactly, because a crate within d2 0.1 of the centre must receive no force at all,
  // not merely a small one.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Force(centredCrate)[i], centredBefore[i]);
  EXPECT_NEAR(Force(pickup)[0] - pickupBefore[0], 0.0, 1e-3);
  EXPECT_NEAR(Force(pickup)[2] - pickupBefore[2], 6.0 * 5000.0 / 36.0, 1e-3);
}

TEST_F(WorldTest, PipeBombGoesOffOnItsFourthContact) {
  dGeomID floor = MakeFloor();
  Player* player = MakePlayer(0, 0, 10);  // d2 100 from the bomb: 30 damage
  Bomb* bomb = MakeBomb(BombType::PipeBomb, 0, 0, 0);  // half sunk into the floor
  for (int contact = 1; contact <= 3; ++contact) {
    Touch(bomb->geom, floor);
    EXPECT_EQ(bomb->contactCount, contact);
    EXPECT_EQ(bomb->state, BombState::Live);
    EXPECT_EQ(player->health, 100);
  }
  // ODE may report a pair in either order, so the bomb has to be recognised as the second geom
  // too.
  Touch(floor, bomb->geom);  // either side of the pair
  EXPECT_EQ(bomb->contactCount, 4);
  EXPECT_EQ(bomb->state, BombState::Exploding);
  EXPECT_EQ(player->health, 70);
  // The bomb is already Exploding, so Detonate ignores the call although the contact counter goes
  // on rising.
  Touch(bomb->geom, floor);  // still touching: counted, but no second blast
  EXPECT_EQ(bomb->contactCount, 5);
  EXPECT_EQ(player->health, 70);
}

TEST_F(WorldTest, OnlyTheFirstOfTwoTouchingBombsIsHandled) {
  Bomb* a = MakeBomb(BombType::PipeBomb, 0, 5, 0);
  Bomb* b = MakeBomb(BombType::PipeBomb, 0.02f, 5, 0);
  Touch(a->geom, b->geom);
  EXPECT_EQ(a->contactCount, 1);
  EXPECT_EQ(b->contactCount, 0);
  // With the order swapped the contact goes to b, and a keeps its count of 1.
  Touch(b->geom, a->geom);
  EXPECT_EQ(a->contactCount, 1);
  EXPECT_EQ(b->contactCount, 1);
}

TEST_F(WorldTest, DynamiteStopsAtFirstContactAndGoesOffOnlyAfterItsFuse) {
  dGeomID floor = MakeFloor();
  // Set before the bomb is made, because the fuse deadline is taken from the clock at that moment:
  // 1 + 3 seconds = 4.
  game.gameClock = 1.0f;
  Bomb* stick = MakeBomb(BombType::Dynamite, 0, 0.02f, 0);
  EXPECT_FLOAT_EQ(stick->fuseDeadline, 4.0f);
  stick->fuseChannel = 7;  // stands for the ticking channel
  dBodySetLinearVel(stick->body, 3, 0, 0);

  Touch(stick->geom, floor);
  EXPECT_FALSE(dBodyIsEnabled(stick->body));
  EXPECT_EQ(stick->state, BombState::Live);

  game.gameClock = 4.0f;  // the deadline must have passed, not just arrived
  Touch(floor, stick->geom);
  EXPECT_EQ(stick->state, BombState::Live);
  EXPECT_EQ(stick->fuseChannel, 7);

  // The explosion comes from a contact made after the deadline, so a stopped stick still depends
  // on its contacts being handled.
  game.gameClock = 4.01f;
  Touch(stick->geom, floor);
  EXPECT_EQ(stick->state, BombState::Exploding);
  EXPECT_EQ(stick->fuseChannel, kNoVoice);
}

TEST_F(WorldTest, DynamiteStopsOnThePlayerWithoutHurtingIt) {
  Player* player = MakePlayer(0, 15, 0);
  Bomb* stick = MakeBomb(BombType::Dynamite, 4.9f, 15, 0);
  // A crate this fast would cost the player 20 health; a stick must cost nothing, whatever its
  // speed.
  dBodySetLinearVel(stick->body, -20, 0, 0);
  Touch(player->geom, stick->geom);
  EXPECT_FALSE(dBodyIsEnabled(stick->body));
  EXPECT_EQ(player->health, 100);
}

TEST_F(WorldTest, FlyingCrateHurtsFromTenUnitsPerSecond) {
  const struct {
    dReal speed;
    // At 10 and above the damage equals the speed, so 20 costs 20, while 9.9 costs nothing.
    int amount;
  } cases[] = {{0, 0}, {9.9, 0}, {20, 20}};
  for (const auto& c : cases) {
    for (bool crateFirst : {true, false}) {
      SCOPED_TRACE(testing::Message() << "speed " << c.speed << (crateFirst ? ", crate first" : ", player first"));
      Reset();
      Player* player = MakePlayer(0, 15, 0);
      // Near enough to touch: the crate reaches 9.5 along z and the player's sphere 5, together
      // 14.5, more than the distance of 12.
      Crate* crate = MakeCrate(0, 15, 12);
      dBodySetLinearVel(crate->body, 0, 0, -c.speed);
      if (crateFirst) {
        Touch(crate->geom, player->geom);
      } else {
        Touch(player->geom, crate->geom);
      }
      EXPECT_EQ(player->health, 100 - c.amount);
    }
  }
}

TEST_F(WorldTest, FlyingCrateHurtsARobot) {
  Robot* robot = MakeRobot(0, 15, 0);
  Crate* crate = MakeCrate(0, 15, 12);
  // The crate lies along z from the robot but moves along x, so the damage of 20 (50 to 30)
  // follows from its speed, not from its direction.
  dBodySetLinearVel(crate->body, 20, 0, 0);
  Touch(robot->geom, crate->geom);
  EXPECT_EQ(robot->health, 30);
  dBodySetLinearVel(crate->body, 9.9, 0, 0);
  Touch(crate->geom, robot->geom);
  EXPECT_EQ(robot->health, 30);
}

TEST_F(WorldTest, LiveRobotIsPushedOffTheFloorButADeadOneIsNot) {
  dGeomID floor = MakeFloor();
  // The box reaches 4.75 below its centre, so its underside is at 4 - 4.75 = -0.75.
  Robot* robot = MakeRobot(0, 4, 0);  // its 9.5-high box reaches below the floor
  Touch(robot->geom, floor);
  EXPECT_GT(Force(robot)[1], 0.0);

  Reset();
  // Reset discards the earlier world, so the floor and the robot both have to be made again before
  // they are used.
  floor = MakeFloor();
  robot = MakeRobot(0, 4, 0);
  robot->state = RobotState::Dead;
  Touch(floor, robot->geom);
  EXPECT_EQ(Force(robot)[0], 0.0);
  EXPECT_EQ(Force(robot)[1], 0.0);
  EXPECT_EQ(Force(robot)[2], 0.0);
}

TEST_F(WorldTest, PushedRobotOrPlayerTouchingTakesNoDamage) {
  Player* player = MakePlayer(0, 15, 0);
  Robot* robot = MakeRobot(8, 15, 0);
  // Three times the speed at which a crate starts to hurt, which shows that the speed rule does
  // not extend to robots.
  dBodySetLinearVel(robot->body, -30, 0, 0);
  Touch(player->geom, robot->geom);
  EXPECT_EQ(player->health, 100);
  EXPECT_EQ(robot->health, 50);
}

TEST_F(WorldTest, StepWorldReplacesARobotKilledDuringTheCollision) {
  // The replacement appears at a waypoint; the x of 200 tells it apart from the wreck near the
  // origin.
  AddWayPoint(200, 0, 200);
  Robot* robot = MakeRobot(0, 15, 0);
  // Less than the 20 damage of the crate below, so this one collision kills.
  robot->health = 10;
  Crate* crate = MakeCrate(0, 15, 11);
  dBodySetLinearVel(crate->body, 0, 0, -20);
  // One call covers both halves: the collision kills the robot and queues a replacement, and the
  // queue is emptied before the call returns.
  StepWorld(1.0f / 60);
  EXPECT_EQ(robot->state, RobotState::Dead);
  EXPECT_EQ(game.robotsKilled, 1);
  EXPECT_EQ(game.pendingRobotSpawns, 0);
  // The wreck stays in the list at index 0, and the check must stop the test on failure because
  // the next line reads index 1.
  ASSERT_EQ(game.robots.size(), 2u);
  EXPECT_NEAR(Position(game.robots[1])[0], 200.0, 1e-3);
}

TEST_F(WorldTest, StepWorldAdvancesSixFrameTimes) {
  Bomb* bomb = MakeBomb(BombType::PipeBomb, 0, 50, 0);
  // 6 / 60 gives the 0.1 s step; at height 50 the bomb falls freely, with nothing to touch.
  StepWorld(1.0f / 60);
  // One step of 0.1 s under gravity 1.5 (semi-implicit Euler).
  EXPECT_NEAR(dBodyGetLinearVel(bomb->body)[1], -0.15, 1e-6);
  // The position moves with the already updated velocity, 0.15 * 0.1 = 0.015; using the old
  // velocity of zero would leave the bomb at 50.
  EXPECT_NEAR(Position(bomb)[1], 50 - 0.015, 1e-6);
}

}  // namespace
