#include "render/camera.h"

#include <GL/glu.h>
#include <ode/ode.h>

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "app/game.h"
#include "gameplay/player.h"

Vec3 LookDirection(float yaw, float pitch) {
  return Vec3{std::cos(yaw) * std::cos(pitch), std::sin(pitch), std::sin(yaw) * std::cos(pitch)};
}

void Camera::Apply() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(fovY, aspect, zNear, zFar);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Three draws on every call, z first, so the shared generator advances the same way each frame.
  int rz = std::rand() % 10;
  int ry = std::rand() % 10;
  int rx = std::rand() % 10;
  gluLookAt(eye.x + rx * shake, eye.y + ry * shake, eye.z + rz * shake, center.x, center.y, center.z, up.x, up.y,
            up.z);
}

void Game::UpdateCamera() {
  if (player == nullptr || player->body == nullptr) return;
  const dReal* p = dBodyGetPosition(player->body);
  camera.eye = Vec3{float(p[0]), float(p[1]), float(p[2])};
  Vec3 d = LookDirection(camera.yaw, camera.pitch);
  camera.center = Vec3{camera.eye.x + d.x, camera.eye.y + d.y, camera.eye.z + d.z};
  camera.shake *= 0.9f;
}

void Game::Reshape(int width, int height) {
  if (width <= 5 || height <= 5) {
    std::cerr << "Game::Reshape - bad window size: " << width << ", " << height << std::endl;
    return;
  }
  windowWidth = uint16_t(width);
  windowHeight = uint16_t(height);
  camera.aspect = float(width) / float(height);
  assert(camera.aspect > 0 && "aspect > 0");
}
