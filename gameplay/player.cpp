#include "gameplay/player.h"

#include <GL/freeglut.h>

#include "app/game.h"  // a layer up: the world played on is the Game's, which holds the run-time state
#include "app/player_input.h"  // a layer up: a player moves by the game's input of a tick
#include "model/model.h"
#include "render/camera.h"

namespace {

constexpr dReal kPlayerMass = 0.1;
constexpr float kHoverStiffness = 0.1f;  // not scaled by mass: with gravity the rest is 2 lower
constexpr float kQuarterTurn = 1.5707963705062866f;
constexpr int kMaxHealth = 100;
constexpr float kLowHover = 5.0f;
constexpr float kHighHover = 15.0f;
constexpr float kNameHeight = 8.0f;  // a name is drawn this far above its player's centre

}  // namespace

Player::~Player() {
  DestroyBody();
  DestroyBombs(bombs);
}

void Player::Init(int startHealth, int ammoPerSlot, const float position[3], bool local) {
  Game& game = Game::Instance();
  weapon = 0;
  lastThrowTime = 0;
  isLocal = local;
  moveForce = 10.0f;
  hoverHeight = kHighHover;
  nextSweepTime = 0;
  robotsKilled = 0;
  timeSurvived = 0;
  dead = false;
  killer = nullptr;
  killWeapon = -1;
  shieldUntil = 0;

  for (BombList& list : bombs) list.clear();
  Refill(startHealth, ammoPerSlot);

  CreateBody();
  dBodySetPosition(body, position[0], position[1], position[2]);
  dMass sphereMass;
  dMassSetSphereTotal(&sphereMass, kPlayerMass, kPlayerRadius);
  geom = dCreateSphere(game.space, kPlayerRadius);
  dBodySetMass(body, &sphereMass);
  dGeomSetBody(geom, body);
  // The block, not the record: the record starts with its virtual table.
  dBodySetData(body, static_cast<PhysicsEntity*>(this));
  dBodyGetMass(body, &mass);
}

namespace {

// Ground drive along the horizontal part of the look direction; looking up or down slows it.
void AddDrive(dBodyID body, float force, float yaw, float pitch) {
  dMass current;
  dBodyGetMass(body, &current);
  const Vec3 d = LookDirection(yaw, pitch);
  const dReal scale = current.mass * force;
  dBodyAddForce(body, scale * d.x, 0, scale * d.z);
}

}  // namespace

void Player::MoveForward(float yaw, float pitch) { AddDrive(body, moveForce, yaw, pitch); }

void Player::MoveBackward(float yaw, float pitch) { AddDrive(body, -moveForce, yaw, pitch); }

void Player::StrafeLeft(float yaw, float pitch) { AddDrive(body, moveForce, yaw - kQuarterTurn, pitch); }

void Player::StrafeRight(float yaw, float pitch) { AddDrive(body, moveForce, yaw + kQuarterTurn, pitch); }

void Player::Drive() {
  // The order the key codes of a, d, s and w have always been applied in.
  if (held & kHoldLeft) StrafeLeft(yaw, pitch);
  if (held & kHoldRight) StrafeRight(yaw, pitch);
  if (held & kHoldBack) MoveBackward(yaw, pitch);
  if (held & kHoldForward) MoveForward(yaw, pitch);
}

void Player::ToggleHover() { hoverHeight = hoverHeight == kLowHover ? kHighHover : kLowHover; }

void Player::Update() {
  const dReal m = mass.mass;
  const dReal* v = dBodyGetLinearVel(body);
  dBodyAddForce(body, -m * v[0], -m * v[1], -m * v[2]);

  const dReal y = dBodyGetPosition(body)[1];
  dBodyAddForce(body, 0, -(y - hoverHeight) * kHoverStiffness, 0);

  UpdateAllBombs(bombs);
  SweepBombsWhenDue(bombs, nextSweepTime);
}

void Player::ThrowBomb(float yaw, float pitch) {
  // The cooldown restarts even when the slot turns out empty.
  if (!ThrowCooldownOver(lastThrowTime)) return;
  if (ammo[weapon] <= 0) return;
  ammo[weapon] -= 1;
  bombsThrown[weapon] += 1;
  if (isLocal) Game::Instance().hud.displayedAmmo = ammo[weapon];
  Bomb* bomb = LaunchBomb(dBodyGetPosition(body), weapon, yaw, pitch);
  bomb->thrower = this;
  bombs[weapon].push_back(bomb);
}

void Player::SelectWeapon(int slot) {
  if (slot < 0 || slot >= kWeaponSlots) return;
  weapon = slot;
  if (!isLocal) return;
  Game& game = Game::Instance();
  game.hud.displayedAmmo = ammo[slot];
  game.hud.displayedWeapon = slot;
}

void Player::AddHealth(int amount) {
  health += amount;
  if (health > kMaxHealth) health = kMaxHealth;
  if (isLocal) Game::Instance().hud.targetHealth = health;
}

void Player::Refill(int newHealth, int ammoPerSlot) {
  health = newHealth;
  for (int32_t& slot : ammo) slot = ammoPerSlot;
  if (!isLocal) return;
  Game& game = Game::Instance();
  game.hud.targetHealth = health;
  game.hud.displayedAmmo = ammo[weapon];
}

void Player::Revive(const float position[3]) {
  dBodySetPosition(body, position[0], position[1], position[2]);
  dBodySetLinearVel(body, 0, 0, 0);
  dBodySetAngularVel(body, 0, 0, 0);
  Refill(kPlayerStartHealth, kPlayerStartAmmo);
  dead = false;
  killer = nullptr;
  killWeapon = -1;
}

bool Player::Shielded() const { return Game::Instance().matchTicks < shieldUntil; }

void Player::DrawBombs() const { DrawAllBombs(bombs); }

void Player::NameTagPoint(float out[3]) const {
  const dReal* p = dBodyGetPosition(body);
  out[0] = float(p[0]);
  out[1] = float(p[1]) + kNameHeight;
  out[2] = float(p[2]);
}

void Player::Draw(bool withName) const {
  const dReal* p = dBodyGetPosition(body);
  constexpr float kDegreesPerRadian = 57.29578f;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(float(p[0]), float(p[1]), float(p[2]));
  // The drone faces +x: the yaw turns it about the vertical (toward +z as the yaw grows), the
  // pitch then raises its front.
  glRotatef(-yaw * kDegreesPerRadian, 0, 1, 0);
  glRotatef(pitch * kDegreesPerRadian, 0, 0, 1);
  const Model& model = ModelLibrary::Instance().Drone();
  glScalef(model.scale, model.scale, model.scale);
  glCallList(model.displayList);
  glPopMatrix();
  if (!withName || dead || name.empty()) return;

  // The name, centred over the drone, unlit and in front of everything.
  const unsigned char* text = reinterpret_cast<const unsigned char*>(name.c_str());
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glColor3f(0.6f, 1.0f, 0.7f);
  float tag[3];
  NameTagPoint(tag);
  glRasterPos3f(tag[0], tag[1], tag[2]);
  glBitmap(0, 0, 0, 0, -float(glutBitmapLength(GLUT_BITMAP_HELVETICA_18, text)) / 2, 0, nullptr);
  for (const unsigned char* c = text; *c != '\0'; ++c) glutBitmapCharacter(GLUT_BITMAP_HELVETICA_18, *c);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
}
