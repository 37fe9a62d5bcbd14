// Bomb set-up, fuse, fireball, retirement and removal.
#include <cmath>

#include "model/model.h"
#include "tests/app/game_fixture.h"

namespace {

using BombTest = GameTest;

// Checks a bomb's life through real ODE bodies: the box and mass it gets when made, the fuse or
// contacts that set it off, the growing fireball, and the sweep that drops it from its thrower's
// list. A bomb's state goes from Live through Exploding to Finished, or straight to Finished when
// it falls out of the world. Some tests make a loose bomb and call its methods directly; others
// throw one through a player and run whole frames until the state changes.
TEST_F(BombTest, MissingModelStillGivesABoxWithSides) {
  // The tests load no models: every extent is zero.
  Bomb* bomb = MakeBomb(BombType::PipeBomb, 0, 10, 0);
  dVector3 sides;
  dGeomBoxGetLengths(bomb->geom, sides);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(float(sides[i]), 0.1f);
  dMass mass;
  dBodyGetMass(bomb->body, &mass);
  EXPECT_NEAR(mass.mass, 0.1, 1e-12);
  EXPECT_EQ(EntityOf(bomb->body), static_cast<PhysicsEntity*>(bomb));
  EXPECT_EQ(bomb->contactCount, 0);
  EXPECT_FLOAT_EQ(bomb->fireballRadius, 1.0f);
  EXPECT_NE(fireTexture, nullptr);  // made once, even when the image is missing
}

TEST_F(BombTest, DynamiteThrownIntoTheVoidIsRetiredWithoutExplodingAndStopsTicking) {
  Player* player = MakePlayer(30, 15, 0);
  player->SelectWeapon(1);
  game.gameClock = 2.0f;
  player->ThrowBomb(0, 0);
  ASSERT_EQ(player->bombs[1].size(), 1u);
  Bomb* stick = player->bombs[1][0];
  EXPECT_FLOAT_EQ(stick->fuseDeadline, 5.0f);
  // A real-looking channel must be set first, or the kNoVoice check at the end could pass without
  // retirement having cleared anything.
  stick->fuseChannel = 7;  // stands for the ticking channel

  bool exploded = false;
  int frames = 0;
  while (stick->state == BombState::Live && frames < 2000) {
    StepFrame(player);
    // Sampled after each step because leaving Live ends the loop; this tells a bomb that exploded
    // from one that went straight to Finished.
    exploded = exploded || stick->state == BombState::Exploding;
    ++frames;
  }
  EXPECT_FALSE(exploded);
  EXPECT_EQ(stick->state, BombState::Finished);
  EXPECT_LT(Position(stick)[1], -100.0);
  EXPECT_EQ(stick->fuseChannel, kNoVoice);
}

TEST_F(BombTest, FireballShowsForTwentyTwoFramesThenTheBombIsFinished) {
  Bomb* bomb = MakeBomb(BombType::PipeBomb, 0, 10, 0);
  Detonate(bomb);
  for (int frame = 1; frame <= 22; ++frame) {
    bomb->Update();
    ASSERT_EQ(bomb->state, BombState::Exploding) << "frame " << frame;
  }
  bomb->Update();
  EXPECT_EQ(bomb->state, BombState::Finished);
  // The radius starts at 1.0, and 10.2 matches 23 steps of 0.4, so the update that finishes the
  // bomb counts as well.
  EXPECT_NEAR(bomb->fireballRadius, 10.2f, 1e-4);
}

TEST_F(BombTest, FinishedBombsGoAtTheNextSweepInOrder) {
  Player* player = MakePlayer(30, 15, 0);
  for (int i = 0; i < 3; ++i) {
    game.gameClock = 2.0f + 2.0f * i;
    player->ThrowBomb(0, 0);
  }
  ASSERT_EQ(player->bombs[0].size(), 3u);
  // Pointers are kept because the sweep shifts the indices: the third bomb moves from place 2 to
  // place 1.
  Bomb* first = player->bombs[0][0];
  Bomb* third = player->bombs[0][2];
  player->bombs[0][1]->state = BombState::Finished;

  player->nextSweepTime = 7.0f;
  game.gameClock = 6.9f;
  player->Update();  // not yet time
  EXPECT_EQ(player->bombs[0].size(), 3u);

  game.gameClock = 7.1f;
  player->Update();
  ASSERT_EQ(player->bombs[0].size(), 2u);
  EXPECT_EQ(player->bombs[0][0], first);
  EXPECT_EQ(player->bombs[0][1], third);
  // The next sweep is two seconds after the scheduled 7.0, not after the clock's 7.1, which would
  // give 9.1.
  EXPECT_FLOAT_EQ(player->nextSweepTime, 9.0f);
}

TEST_F(BombTest, PipeBombLandingOnTheFloorGoesOffOnItsFourthStepOfContact) {
  MakeFloor();
  Player* player = MakePlayer(0, 15, 0);
  game.gameClock = 2.0f;
  player->ThrowBomb(0, -1.0f);  // steeply down: lands about 6 below and 5 ahead
  Bomb* bomb = player->bombs[0][0];
  int frames = 0;
  while (bomb->state == BombState::Live && frames < 1000) {
    StepFrame(player);
    if (bomb->state == BombState::Live) {
      EXPECT_LT(bomb->contactCount, 4);
    }
    ++frames;
  }
  EXPECT_EQ(bomb->state, BombState::Exploding);
  EXPECT_GE(bomb->contactCount, 4);
  EXPECT_LT(player->health, 100);  // the blast is about 8 units away
}

TEST_F(BombTest, DynamiteLyingOnTheFloorGoesOffThreeSecondsAfterTheThrow) {
  MakeFloor();
  Player* player = MakePlayer(0, 15, 0);
  player->SelectWeapon(1);
  game.gameClock = 2.0f;
  player->ThrowBomb(0, -1.0f);
  Bomb* stick = player->bombs[1][0];
  while (stick->state == BombState::Live && game.gameClock < 10.0f) StepFrame(player);
  EXPECT_EQ(stick->state, BombState::Exploding);
  // It goes off on the first frame whose clock is past the deadline of 5 s.
  EXPECT_GT(game.gameClock, 5.0f);
  // The clock moves in steps of kFrameStep, so the first frame past the deadline overshoots by at
  // most one step; the extra 1e-4 absorbs float rounding.
  EXPECT_LE(game.gameClock, 5.0f + kFrameStep + 1e-4f);
  EXPECT_LT(Position(stick)[1], 0.5);  // it stopped on the floor
}

TEST_F(BombTest, StoppedDynamiteGathersNoTorqueWhileItLies) {
  dGeomID floor = MakeFloor();
  Bomb* stick = MakeBomb(BombType::Dynamite, 0, 0, 0);
  dBodySetAngularVel(stick->body, 3, 0, 0);
  Touch(stick->geom, floor);
  ASSERT_FALSE(dBodyIsEnabled(stick->body));
  // Only Update runs here, never a world step, so nothing would clear ODE's torque accumulator and
  // damping added on each call would pile up.
  for (int frame = 0; frame < 100; ++frame) stick->Update();
  EXPECT_EQ(dBodyGetTorque(stick->body)[0], 0.0);
}

TEST_F(BombTest, SlenderBombsTumblingOnTheFloorStayFinite) {
  // Thin bombs of about the shipped models' size: their spin damping must not overshoot.
  Model* models = ModelLibrary::Instance().models;
  // The model table is shared by the whole process, so the extents are put back at the end; the
  // checks between are EXPECTs, which do not leave the function early.
  const float saved[2][3] = {{models[0].extentX, models[0].extentY, models[0].extentZ},
                             {models[1].extentX, models[1].extentY, models[1].extentZ}};
  models[0].extentX = 3.6f, models[0].extentY = 1.16f, models[0].extentZ = 1.0f;
  models[1].extentX = 3.3f, models[1].extentY = 1.0f, models[1].extentZ = 1.0f;
  MakeFloor();
  // The large health keeps the player alive through the blasts of twenty bombs.
  Player* player = MakePlayer(0, 15, 0, 100000);
  for (int throwIndex = 0; throwIndex < 20; ++throwIndex) {
    player->SelectWeapon(throwIndex % 2);
    game.gameClock += 2.1f;
    player->ThrowBomb(0.3f * throwIndex, -0.6f);
    for (int frame = 0; frame < 60; ++frame) StepFrame(player);
  }
  for (const BombList& list : player->bombs) {
    for (const Bomb* bomb : list) {
      const dReal* w = dBodyGetAngularVel(bomb->body);
      // A NaN fails this comparison too, so it catches broken spins as well as huge ones.
      EXPECT_LT(std::fabs(w[0]) + std::fabs(w[1]) + std::fabs(w[2]), 100.0);
    }
  }
  for (int slot = 0; slot < 2; ++slot) {
    models[slot].extentX = saved[slot][0], models[slot].extentY = saved[slot][1], models[slot].extentZ = saved[slot][2];
  }
}

}  // namespace
