#include "render/camera.h"

#include <GL/glu.h>
#include <ode/ode.h>

#include <cmath>


Vec3 LookDirection(float yaw, float pitch) {
  return Vec3{std::cos(yaw) * std::cos(pitch), std::sin(pitch), std::sin(yaw) * std::cos(pitch)};
}

void Camera::Apply() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(fovY, aspect, zNear, zFar);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The jitter steps were drawn by the frame update: drawing (a redraw, a snapshot) takes none.
  gluLookAt(eye.x + jitter[0] * shake, eye.y + jitter[1] * shake, eye.z + jitter[2] * shake, center.x, center.y,
            center.z, up.x, up.y, up.z);
}

void Camera::DrawJitter(int (*nextRandom)()) {
  // z first, then y, then x: the order the generator has always been drawn in.
  jitter[2] = nextRandom() % 10;
  jitter[1] = nextRandom() % 10;
  jitter[0] = nextRandom() % 10;
}
