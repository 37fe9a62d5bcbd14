#pragma once
// The arena: model, collision triangles, lights, crate places and waypoints.
#include <ode/ode.h>

#include <cstdint>
#include <vector>

#include "model/model.h"

struct Crate;

struct WayPoint {
  float x = 0, y = 0, z = 0;  // world position
};

constexpr int maxLevelLights = 8;

class Level {
 public:
  virtual ~Level();
  // Reads the level file and builds everything from its arena; needs the GL context.
  bool Load(const char* levelFileName);
  std::vector<WayPoint*> GetWayPoints() const;
  std::vector<Crate*> GetCrates() const;
  void Draw() const;
  // The arena's triangle mesh and the crates in Game's current space.
  void CreateBodies();
  void DestroyCrates();

  Model model;
  dGeomID triMeshGeom = nullptr;         // per match; goes away with its space
  dTriMeshDataID triMeshData = nullptr;  // built once by Load
  std::vector<Crate*> crates;            // owned; the current match's crates
  std::vector<WayPoint*> wayPoints;      // owned; from "WP" objects in file order
  std::vector<float> crateX;             // world x of each "Box" object
  std::vector<float> crateY;
  std::vector<float> crateZ;
  char modelFileName[256] = {};
  float lightPositions[maxLevelLights][4] = {};  // homogeneous world positions
  int32_t lightCount = 0;                        // GL lights set up, 0..8
  // Collision arrays handed to ODE without copying: they live as long as the level.
  std::vector<dReal> collisionVertices;          // 4 per vertex (x, y, z, unused)
  std::vector<dTriIndex> collisionIndices;
};
