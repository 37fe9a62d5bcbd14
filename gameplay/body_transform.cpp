/*
 * Turns ODE poses into column-major GL matrices; the geometry and body versions only fetch
 * position and rotation for BodyMatrix.
 */
#include "gameplay/body_transform.h"

void BodyMatrix(const dReal* position, const dReal* rotation, float m[16]) {
  // ODE keeps R row-major with a padding column; GL wants columns.
  for (int column = 0; column < 3; ++column) {
    // Row 0, column 1 of R is rotation[1] and lands in m[4].
    for (int row = 0; row < 3; ++row) m[column * 4 + row] = float(rotation[row * 4 + column]);
    m[column * 4 + 3] = 0.0f;
  }
  m[12] = float(position[0]);
  m[13] = float(position[1]);
  m[14] = float(position[2]);
  m[15] = 1.0f;
}

void GeomMatrix(dGeomID geom, float m[16]) { BodyMatrix(dGeomGetPosition(geom), dGeomGetRotation(geom), m); }

void BodyPoseMatrix(dBodyID body, float m[16]) { BodyMatrix(dBodyGetPosition(body), dBodyGetRotation(body), m); }
