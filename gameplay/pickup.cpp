// Pickups: boxes dropped at random waypoints, drawn as their item turning inside a glassy box.
#include "gameplay/pickup.h"

#include <GL/freeglut.h>

#include <cstdlib>

#include "app/game.h"  // a layer up: the world played on is the Game's, which holds the run-time state
#include "gameplay/body_transform.h"
#include "gameplay/random.h"
#include "model/model.h"

namespace {

constexpr float kPickupSide = 4.0f;      // collision box and drawn box
constexpr float kPickupMass = 5.0f;
constexpr float kPickupDropHeight = 4.0f;

struct PickupLook {
  int modelSlot;
  float extraScale;
};

// Indexed by PickupKind.
const PickupLook kPickupLooks[] = {
    {PipeBombModel, 0.5f},
    {DynamiteModel, 0.7f},
    {HealthCrossModel, 1.0f},
};
constexpr int kPickupKinds = sizeof(kPickupLooks) / sizeof(kPickupLooks[0]);

const GLfloat kBoxDiffuse[4] = {0.16f, 0.04f, 0.95f, 0.4f};
const GLfloat kBoxAmbient[4] = {0.16f, 0.04f, 0.95f, 1.0f};
const GLfloat kBoxSpecular[4] = {0.49f, 0.87f, 0.70f, 1.0f};
const GLfloat kBoxShininess = 60;

}  // namespace

void Game::SpawnPickup() {
  const std::vector<WayPoint*> points = level.GetWayPoints();
  // Without waypoints there is nowhere to put a pickup.
  if (points.empty()) return;
  Pickup* pickup = new Pickup();
  const WayPoint* point = points[static_cast<unsigned>(NextRandom()) % points.size()];
  const float position[3] = {point->x, kPickupDropHeight, point->z};
  const int32_t kind = NextRandom() % kPickupKinds;
  pickup->Init(position, kind);
  pickups.push_back(pickup);
}

void Pickup::Init(const float position[3], int32_t k) {
  pickupKind = k;
  spin = 0;
  // The record's own mass block stays unfilled.
  CreateBoxBody(position, kPickupMass, kPickupSide, kPickupSide, kPickupSide);
}

void Pickup::Draw() const {
  float m[16];
  BodyPoseMatrix(body, m);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);

  glPushMatrix();
  glMultMatrixf(m);
  glRotatef(spin, 0, 1, 0);
  glRotatef(45, 0, 0, 1);
  if (pickupKind >= 0 && pickupKind < kPickupKinds) {
    const PickupLook& look = kPickupLooks[pickupKind];
    Model& model = ModelLibrary::Instance().GetModel(look.modelSlot);
    glScalef(look.extraScale, look.extraScale, look.extraScale);
    glScalef(model.scale, model.scale, model.scale);
    glCallList(model.displayList);
  }
  glPopMatrix();

  // The translucent box the size of the collision box, neither spun nor tilted.
  glPushMatrix();
  glMultMatrixf(m);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kBoxDiffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kBoxAmbient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kBoxSpecular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, kBoxShininess);
  glutSolidCube(kPickupSide);
  glPopMatrix();
  glDisable(GL_BLEND);
}

void DestroyPickup(Pickup* pickup) {
  if (!pickup) return;
  pickup->DestroyBody();
  delete pickup;
}
