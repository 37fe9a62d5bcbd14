// The player's body, drive, throws, weapon slots and health.
#include <cmath>

#include "model/model.h"
#include "tests/app/game_fixture.h"
#include "tests/render/gl_context.h"

namespace {

using PlayerTest = GameTest;

TEST_F(PlayerTest, InitBuildsASphereOfMassPointOneAndFeedsTheHud) {
  game.hud.displayedWeapon = 1;
  Player* player = MakePlayer(30, 15, 0, 80);
  EXPECT_EQ(player->kind, EntityKind::Player);
  EXPECT_EQ(dGeomGetClass(player->geom), dSphereClass);
  EXPECT_DOUBLE_EQ(dGeomSphereGetRadius(player->geom), 5.0);
  EXPECT_NEAR(player->mass.mass, 0.1, 1e-12);
  EXPECT_EQ(EntityOf(player->body), static_cast<PhysicsEntity*>(player));
  EXPECT_EQ(game.hud.targetHealth, 80);
  EXPECT_EQ(game.hud.displayedAmmo, 50);
  EXPECT_EQ(game.hud.displayedWeapon, 1);  // left as it was
  for (int slot = 0; slot < kWeaponSlots; ++slot) EXPECT_EQ(player->ammo[slot], 50);
}

TEST_F(PlayerTest, FreeFloatingPlayerRestsAtThirteenAndAHalf) {
  Player* player = MakePlayer(30, 15, 0);
  for (int frame = 0; frame < 600; ++frame) StepFrame(player);
  EXPECT_NEAR(Position(player)[1], 13.5, 0.01);
  player->hoverHeight = 5.0f;
  for (int frame = 0; frame < 600; ++frame) StepFrame(player);
  EXPECT_NEAR(Position(player)[1], 3.5, 0.01);
}

TEST_F(PlayerTest, HeldKeyReachesTenTimesCosPitchPerSimulatedSecond) {
  const float yaw = 0.7f, pitch = 0.5f;
  Player* player = MakePlayer(0, 13.5f, 0);
  for (int frame = 0; frame < 400; ++frame) {
    player->MoveForward(yaw, pitch);
    StepFrame(player);
  }
  const dReal* v = dBodyGetLinearVel(player->body);
  const dReal expected = 10.0 * std::cos(pitch);
  EXPECT_NEAR(v[0], expected * std::cos(yaw), 1e-3);
  EXPECT_NEAR(v[2], expected * std::sin(yaw), 1e-3);
}

TEST_F(PlayerTest, DriveForcesCombineAndCancel) {
  Player* player = MakePlayer(0, 15, 0);
  const float yaw = 0.3f, pitch = 0.2f;
  const double single = 0.1 * 10.0 * std::cos(pitch);

  player->MoveForward(yaw, pitch);
  player->MoveBackward(yaw, pitch);
  EXPECT_NEAR(Force(player)[0], 0.0, 1e-9);
  EXPECT_NEAR(Force(player)[2], 0.0, 1e-9);
  player->StrafeLeft(yaw, pitch);
  player->StrafeRight(yaw, pitch);
  EXPECT_NEAR(Force(player)[0], 0.0, 1e-6);
  EXPECT_NEAR(Force(player)[2], 0.0, 1e-6);

  player->MoveForward(yaw, pitch);
  player->StrafeRight(yaw, pitch);
  const dReal* f = Force(player);
  EXPECT_NEAR(std::hypot(f[0], f[2]), std::sqrt(2.0) * single, 1e-6);
  EXPECT_EQ(f[1], 0.0);  // no vertical drive, whatever the pitch
  // Strafing right turns the drive a quarter toward +yaw: forward (cos, sin), right (-sin, cos).
  EXPECT_NEAR(f[0], single * (std::cos(yaw) - std::sin(yaw)), 1e-6);
  EXPECT_NEAR(f[2], single * (std::sin(yaw) + std::cos(yaw)), 1e-6);
}

TEST_F(PlayerTest, ThrowLaunchesTenUnitsAheadAndCostsOneAmmunition) {
  Player* player = MakePlayer(30, 15, 0);
  game.gameClock = 5.0f;
  player->ThrowBomb(0.0f, 0.0f);
  ASSERT_EQ(player->bombs[0].size(), 1u);
  const Bomb* bomb = player->bombs[0][0];
  EXPECT_EQ(bomb->kind, EntityKind::Bomb);
  EXPECT_EQ(bomb->type, 0);
  EXPECT_EQ(bomb->state, BombState::Live);
  EXPECT_EQ(bomb->thrower, player);  // credited with the robots it kills
  EXPECT_NEAR(Position(bomb)[0], 40.0, 1e-5);
  EXPECT_NEAR(Position(bomb)[1], 15.0, 1e-5);
  EXPECT_EQ(player->ammo[0], 49);
  EXPECT_EQ(game.hud.displayedAmmo, 49);
  EXPECT_FLOAT_EQ(player->lastThrowTime, 5.0f);
  // The launch force (20 along x) acts at a point above the centre, so it also turns the bomb.
  EXPECT_NEAR(Force(bomb)[0], 20.0, 1e-5);
  EXPECT_NE(dBodyGetTorque(bomb->body)[2], 0.0);
}

TEST_F(PlayerTest, ThrowCooldownIsRestartedEvenByAnEmptySlot) {
  Player* player = MakePlayer(30, 15, 0);
  game.gameClock = 5.0f;
  player->ThrowBomb(0, 0);
  game.gameClock = 6.5f;  // 1.5 s later: refused, the attempt time is kept
  player->ThrowBomb(0, 0);
  EXPECT_EQ(player->bombs[0].size(), 1u);
  EXPECT_FLOAT_EQ(player->lastThrowTime, 5.0f);

  player->ammo[1] = 0;
  player->SelectWeapon(1);
  game.gameClock = 10.0f;
  player->ThrowBomb(0, 0);
  EXPECT_TRUE(player->bombs[1].empty());
  EXPECT_FLOAT_EQ(player->lastThrowTime, 10.0f);

  player->SelectWeapon(0);
  game.gameClock = 11.0f;  // stocked slot, but the empty attempt restarted the cooldown
  player->ThrowBomb(0, 0);
  EXPECT_EQ(player->bombs[0].size(), 1u);
  game.gameClock = 12.0f;
  player->ThrowBomb(0, 0);
  EXPECT_EQ(player->bombs[0].size(), 2u);
  EXPECT_EQ(player->ammo[0], 48);
}

TEST_F(PlayerTest, SelectWeaponIgnoresSlotsOutsideZeroToThree) {
  Player* player = MakePlayer(30, 15, 0);
  player->ammo[1] = 7;
  player->SelectWeapon(1);
  EXPECT_EQ(player->weapon, 1);
  EXPECT_EQ(game.hud.displayedAmmo, 7);
  EXPECT_EQ(game.hud.displayedWeapon, 1);
  for (int slot : {4, -1}) {
    player->SelectWeapon(slot);
    EXPECT_EQ(player->weapon, 1);
    EXPECT_EQ(game.hud.displayedAmmo, 7);
    EXPECT_EQ(game.hud.displayedWeapon, 1);
  }
}

TEST_F(PlayerTest, HealthIsCappedAtOneHundred) {
  Player* player = MakePlayer(30, 15, 0, 90);
  player->AddHealth(20);
  EXPECT_EQ(player->health, 100);
  EXPECT_EQ(game.hud.targetHealth, 100);
  player->AddHealth(20);
  EXPECT_EQ(player->health, 100);
  player->health = 30;
  player->AddHealth(20);
  EXPECT_EQ(player->health, 50);
  EXPECT_EQ(game.hud.targetHealth, 50);
}

TEST_F(PlayerTest, ARemotePlayerLeavesTheHudAlone) {
  Player* player = new Player();
  const float position[3] = {0, 15, 0};
  player->Init(60, 3, position, false);
  game.players.push_back(player);
  game.player = player;
  EXPECT_EQ(game.hud.targetHealth, 100);
  EXPECT_EQ(game.hud.displayedAmmo, 0);
  player->AddHealth(10);
  player->SelectWeapon(1);
  DamagePlayer(player, 20);
  EXPECT_EQ(player->health, 50);
  EXPECT_EQ(game.hud.targetHealth, 100);
  EXPECT_EQ(game.hud.displayedWeapon, 0);
}

// Another player is its drone turned to its look, with its name over it. A one-point list stands
// in for the drone; feedback returns where it lands, and whether any text was drawn.
TEST_F(PlayerTest, ADrawnPlayerFacesItsLookWithItsNameOverIt) {
  REQUIRE_GL();
  ModelLibrary& library = ModelLibrary::Instance();
  const GLuint savedList = library.drone.displayList;
  const float savedScale = library.drone.scale;
  const bool savedBuilt = library.droneBuilt;
  library.drone.displayList = glGenLists(1);
  library.drone.scale = 2;
  library.droneBuilt = true;
  glNewList(library.drone.displayList, GL_COMPILE);
  glBegin(GL_POINTS);
  glVertex3f(1, 0, 0);  // the drone's front
  glEnd();
  glEndList();

  struct Case {
    float yaw, pitch;
    const char* name;
    bool dead;
    bool withName;  // the caller's word: the tag is in sight
    bool nameDrawn;
  } cases[] = {{0.5f, 0, "Guest", false, true, true},
               {-2.0f, 0.4f, "", false, true, false},
               {1.0f, 0, "Guest", true, true, false},
               {0.5f, 0, "Guest", false, false, false}};
  Player* player = MakePlayer(10, 15, -5, 100, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaw);
    player->yaw = c.yaw;
    player->pitch = c.pitch;
    player->name = c.name;
    player->dead = c.dead;
    UseOriginView();
    GLfloat buffer[4096];
    glFeedbackBuffer(4096, GL_3D, buffer);
    glRenderMode(GL_FEEDBACK);
    player->Draw(c.withName);
    const GLint used = glRenderMode(GL_RENDER);
    ASSERT_GE(used, 4);
    ASSERT_EQ(buffer[0], GL_POINT_TOKEN);
    // The front (2, 0, 0) goes along the look: (2 cos pitch cos yaw, 2 sin pitch, 2 cos pitch sin yaw).
    EXPECT_NEAR(buffer[1], 50 + 10 + 2 * std::cos(c.pitch) * std::cos(c.yaw), 1e-3);
    EXPECT_NEAR(buffer[2], 50 + 15 + 2 * std::sin(c.pitch), 1e-3);
    // Window z of glOrtho is -z mapped to 0..1: z = -5 + 2 cos pitch sin yaw.
    EXPECT_NEAR(buffer[3], (50 + 5 - 2 * std::cos(c.pitch) * std::sin(c.yaw)) / 100, 1e-4);
    EXPECT_EQ(used > 4, c.nameDrawn);
  }
  glDeleteLists(library.drone.displayList, 1);
  library.drone.displayList = savedList;
  library.drone.scale = savedScale;
  library.droneBuilt = savedBuilt;
}

}  // namespace
