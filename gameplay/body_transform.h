#pragma once
// The column-major GL matrix of a body or geometry pose, shared by every drawer.
#include <ode/ode.h>

// m = [R | p] from ODE's 3x4 row-major rotation R and position p, as GL expects it.
void BodyMatrix(const dReal* position, const dReal* rotation, float m[16]);

// The pose of a geometry (dGeomGetPosition / dGeomGetRotation) as a GL matrix.
void GeomMatrix(dGeomID geom, float m[16]);

// The pose of a body (dBodyGetPosition / dBodyGetRotation) as a GL matrix.
void BodyPoseMatrix(dBodyID body, float m[16]);
