#include "gameplay/bomb.h"

#include <GL/freeglut.h>

#include <algorithm>

#include "app/game.h"  // a layer up: the world played on is the Game's, which holds the run-time state
#include "gameplay/body_transform.h"
#include "model/model.h"
#include "render/camera.h"
#include "render/texture.h"
#include "sound/sound_bank.h"

Texture* fireTexture = nullptr;

namespace {

constexpr dReal kBombMass = 0.1;
// A missing model has zero extents; ODE needs a box of positive size.
constexpr float kMinBoxSide = 0.1f;
constexpr dReal kLaunchPointHeight = 0.4;  // off-centre, so the bomb tumbles
constexpr float kFuseSeconds = 3.0f;
constexpr float kFireballStartRadius = 1.0f;
constexpr float kFireballGrowth = 0.4f;  // per frame
constexpr float kFireballMaxRadius = 10.0f;
constexpr dReal kSpinDamping = 0.5;
// The longest simulated step (6 x the 1/45 s cap). The damping torque is applied explicitly, so
// about an axis whose moment of inertia is below kSpinDamping x this it would overshoot and the
// spin would grow every step until ODE fails; such axes get the strongest damping that stays
// stable instead (it stops the spin in one step).
constexpr dReal kLongestStep = 6.0 / 45.0;
constexpr dReal kFallenOutHeight = -100.0;
constexpr float kThrowForce = 20.0f;
constexpr float kThrowLead = 0.05f * 10.0f;  // start = origin + force * this: 10 units ahead
constexpr float kThrowCooldown = 2.0f;       // seconds of gameClock between throws
constexpr float kSweepInterval = 2.0f;       // seconds of gameClock between sweeps

const char* const kFireTextureFile = "textures/fire.tif";

void LoadFireTexture() {
  fireTexture = new Texture();
  // A failed load is not retried: the empty texture stays and binds GL's default.
  if (!fireTexture->Load(kFireTextureFile)) return;
  fireTexture->Upload(true);
  fireTexture->ReleasePixels();  // GL holds the image from here on
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
}

void SetMaterial(const GLfloat colour[4]) {
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, colour);
}

// Torque -0.5 w about each principal axis of the box, limited to what an explicit step can take.
void DampSpin(dBodyID body) {
  dMass boxMass;
  dBodyGetMass(body, &boxMass);
  const dReal* w = dBodyGetAngularVel(body);
  dVector3 local;
  dBodyVectorFromWorld(body, w[0], w[1], w[2], local);
  dReal torque[3];
  for (int axis = 0; axis < 3; ++axis) {
    const dReal stable = boxMass.I[axis * 4 + axis] / kLongestStep;
    torque[axis] = -std::min(kSpinDamping, stable) * local[axis];
  }
  dBodyAddRelTorque(body, torque[0], torque[1], torque[2]);
}

const GLfloat kLiveColour[4] = {1, 1, 1, 1};
const GLfloat kExplodingColour[4] = {1, 0, 0, 1};

}  // namespace

void Bomb::Init(const float position[3], const float force[3]) {
  Game& game = Game::Instance();
  const Model& model = ModelLibrary::Instance().GetModel(type);
  const float lx = std::max(model.extentX, kMinBoxSide);
  const float ly = std::max(model.extentY, kMinBoxSide);
  const float lz = std::max(model.extentZ, kMinBoxSide);

  CreateBoxBody(position, kBombMass, lx, ly, lz);

  dBodyAddForceAtRelPos(body, force[0], force[1], force[2], 0, kLaunchPointHeight, 0);

  state = BombState::Live;
  contactCount = 0;
  fireballRadius = kFireballStartRadius;
  if (fireTexture == nullptr) LoadFireTexture();

  if (BombType(type) == BombType::Dynamite) {
    fuseDeadline = game.gameClock + kFuseSeconds;
    fuseChannel = game.effects.PlaySound(SoundBank::Instance().clockTick);
  }
}

void Bomb::Update() {
  // A disabled body is not stepped, so a torque added to it would pile up and be released at
  // once when something wakes it.
  if (dBodyIsEnabled(body)) DampSpin(body);

  // The fireball grows per frame, so it shows for the same number of frames at any rate.
  if (state == BombState::Exploding) {
    fireballRadius += kFireballGrowth;
    if (fireballRadius > kFireballMaxRadius) state = BombState::Finished;
  }

  const dReal* p = dBodyGetPosition(body);
  if (state != BombState::Exploding && BombType(type) == BombType::Dynamite) {
    const float at[3] = {float(p[0]), float(p[1]), float(p[2])};
    Game::Instance().effects.PlaceSound(fuseChannel, at);
  }

  // Fallen out of the arena: retired without an explosion, and a fuse stops ticking.
  if (p[1] < kFallenOutHeight) {
    state = BombState::Finished;
    StopFuse(this);
  }
}

void Bomb::Draw() const {
  if (state != BombState::Live && state != BombState::Exploding) return;
  float matrix[16];
  GeomMatrix(geom, matrix);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixf(matrix);

  if (state == BombState::Live) {
    SetMaterial(kLiveColour);
    const Model& model = ModelLibrary::Instance().GetModel(type);
    glScalef(model.scale, model.scale, model.scale);
    glCallList(model.displayList);
  } else {
    SetMaterial(kExplodingColour);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glBindTexture(GL_TEXTURE_2D, fireTexture != nullptr ? fireTexture->textureId : 0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glutSolidSphere(fireballRadius, 10, 10);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
  }
  glPopMatrix();
}

Bomb* LaunchBomb(const dReal* origin, int32_t type, float yaw, float pitch) {
  Bomb* bomb = new Bomb();
  bomb->kind = EntityKind::Bomb;
  bomb->type = type;
  const Vec3 d = LookDirection(yaw, pitch);
  const float force[3] = {kThrowForce * d.x, kThrowForce * d.y, kThrowForce * d.z};
  const float start[3] = {float(origin[0]) + force[0] * kThrowLead, float(origin[1]) + force[1] * kThrowLead,
                          float(origin[2]) + force[2] * kThrowLead};
  bomb->Init(start, force);
  return bomb;
}

void StopFuse(Bomb* bomb) {
  if (bomb->fuseChannel == kNoVoice) return;
  Game::Instance().effects.StopSound(bomb->fuseChannel);
  bomb->fuseChannel = kNoVoice;
}

void DestroyBomb(Bomb* bomb) {
  StopFuse(bomb);
  bomb->DestroyBody();
  delete bomb;
}

void DestroyBombs(BombList bombs[kWeaponSlots]) {
  for (int slot = 0; slot < kWeaponSlots; ++slot) {
    for (Bomb* bomb : bombs[slot]) DestroyBomb(bomb);
    bombs[slot].clear();
  }
}

void SweepBombs(BombList bombs[kWeaponSlots]) {
  for (int slot = 0; slot < kWeaponSlots; ++slot) {
    BombList kept;
    for (Bomb* bomb : bombs[slot]) {
      if (bomb->state == BombState::Finished) {
        DestroyBomb(bomb);
      } else {
        kept.push_back(bomb);
      }
    }
    bombs[slot].swap(kept);
  }
}

bool ThrowCooldownOver(float& lastThrowTime) {
  const float t = Game::Instance().gameClock;
  if (t - lastThrowTime < kThrowCooldown) return false;
  lastThrowTime = t;
  return true;
}

void SweepBombsWhenDue(BombList bombs[kWeaponSlots], float& nextSweepTime) {
  if (Game::Instance().gameClock > nextSweepTime) {
    nextSweepTime += kSweepInterval;
    SweepBombs(bombs);
  }
}

void UpdateAllBombs(BombList bombs[kWeaponSlots]) {
  for (int slot = 0; slot < kWeaponSlots; ++slot) {
    for (Bomb* bomb : bombs[slot]) bomb->Update();
  }
}

void DrawAllBombs(const BombList bombs[kWeaponSlots]) {
  for (int slot = 0; slot < kWeaponSlots; ++slot) {
    for (const Bomb* bomb : bombs[slot]) bomb->Draw();
  }
}
