#pragma once
// The arena: model, collision triangles, lights, crate places and waypoints.
#include <ode/ode.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"

struct Crate;

struct WayPoint {
  float x = 0, y = 0, z = 0;  // world position
};

constexpr int maxLevelLights = 8;

// What a light object of the arena file stands for, told by its name.
enum class ObjectRole { None, Light, Crate, WayPoint, OtherStart };

// The objects marking where players 2, 3 and 4 start; single-player play only records them.
constexpr int kOtherStarts = 3;
constexpr const char* otherStartNames[kOtherStarts] = {"Player2", "Player3", "Player4"};

// "Light" (while fewer than eight lights are set up), else "Box", else "WP", else one of
// otherStartNames; case-sensitive.
ObjectRole ClassifyObject(const std::string& name, int lightsSetUp);

// The level file's first token (the arena's 3DS file) into `name` of `size` bytes; false, with
// `name` empty and nothing printed, when the file is unreadable or the token empty or too long.
bool ReadArenaFileName(const char* levelFileName, char* name, size_t size);

class Level {
 public:
  virtual ~Level();
  // Reads the level file and builds everything from its arena, in place of what an earlier load
  // built; needs the GL context.
  bool Load(const char* levelFileName);
  // Load without a GL context: reads the arena's scene directly; no textures, list or GL lights.
  bool LoadWithoutGl(const char* levelFileName);
  std::vector<WayPoint*> GetWayPoints() const;
  std::vector<Crate*> GetCrates() const;
  void Draw() const;
  // The arena's triangle mesh and the crates in Game's current space.
  void CreateBodies();
  void DestroyCrates();
  // How far one can see from `from` toward `to` before the arena's surface, at most their distance.
  // A ray against the mesh alone and outside the collision space: the match never sees it.
  float ClearReach(const float from[3], const float to[3]) const;

  // The steps of Load.
  void Clear();                                   // empty again, as constructed; no match may hold it
  bool ReadLevelFile(const char* levelFileName);  // first token into modelFileName
  void BuildCollision();                          // triangles of model.scene for ODE
  void PlaceObjects();                            // lights, crate places, waypoints, other starts
  void PrintLightBanner() const;                  // the count of the arena's light objects
  void SetUpLights() const;                       // GL state of the lights PlaceObjects chose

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
  // World positions of the other players' start objects in file order, whatever their number: the
  // first is player 2's, the next player 3's; past kOtherStarts they are ignored.
  std::vector<WayPoint> otherStarts;
  float lightColors[maxLevelLights][4] = {};     // diffuse and specular of each light, alpha 1
  // Collision arrays handed to ODE without copying: they live as long as the level.
  std::vector<dReal> collisionVertices;          // 4 per vertex (x, y, z, unused)
  std::vector<dTriIndex> collisionIndices;
};
