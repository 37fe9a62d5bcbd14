// Level loading: the level file, the arena's collision triangles, lights, crate places, waypoints.
#include "level/level.h"

#include <GL/gl.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "app/game.h"  // two layers up: the arena's geometry goes into the game's collision space
#include "gameplay/crate.h"  // a layer up: the level places its crates, which play as bodies

// Only reached when the level itself goes away (tests, tools); the game keeps it to the end.
Level::~Level() { Clear(); }

ObjectRole ClassifyObject(const std::string& name, int lightsSetUp) {
  if (name.find("Light") != std::string::npos && lightsSetUp < maxLevelLights) return ObjectRole::Light;
  if (name.find("Box") != std::string::npos) return ObjectRole::Crate;
  if (name.find("WP") != std::string::npos) return ObjectRole::WayPoint;
  for (const char* start : otherStartNames) {
    if (name.find(start) != std::string::npos) return ObjectRole::OtherStart;
  }
  return ObjectRole::None;
}

bool ReadArenaFileName(const char* levelFileName, char* name, size_t size) {
  name[0] = '\0';
  FILE* file = levelFileName ? std::fopen(levelFileName, "r") : nullptr;
  if (!file) return false;
  // The token is read by hand so that a name longer than the buffer is refused, not truncated.
  int c = std::fgetc(file);
  while (c != EOF && std::isspace(c)) c = std::fgetc(file);
  size_t length = 0;
  bool tooLong = false;
  while (c != EOF && c != '\0' && !std::isspace(c)) {
    if (length + 1 >= size) {
      tooLong = true;
      break;
    }
    name[length++] = static_cast<char>(c);
    c = std::fgetc(file);
  }
  std::fclose(file);
  name[length] = '\0';
  if (length == 0 || tooLong) {
    name[0] = '\0';
    return false;
  }
  return true;
}

void Level::Clear() {
  DestroyCrates();
  for (WayPoint* point : wayPoints) delete point;
  wayPoints.clear();
  crateX.clear();
  crateY.clear();
  crateZ.clear();
  if (triMeshData) dGeomTriMeshDataDestroy(triMeshData);
  triMeshData = nullptr;
  collisionVertices.clear();
  collisionIndices.clear();
  model.Clear();
  modelFileName[0] = '\0';
  lightCount = 0;
  otherStarts.clear();
}

bool Level::ReadLevelFile(const char* levelFileName) {
  if (!ReadArenaFileName(levelFileName, modelFileName, sizeof(modelFileName))) {
    std::cerr << "Error reading level file" << std::endl;
    return false;
  }
  return true;
}

void Level::BuildCollision() {
  // Data built earlier points into the arrays about to be refilled.
  if (triMeshData) dGeomTriMeshDataDestroy(triMeshData);
  triMeshData = nullptr;
  collisionVertices.clear();
  collisionIndices.clear();
  size_t base = 0;
  for (const Mesh& mesh : model.scene.meshes) {
    for (const Position& p : mesh.positions) {
      collisionVertices.insert(collisionVertices.end(), {-p.x, p.z, p.y, 0});
    }
    const size_t count = mesh.positions.size();
    for (const FaceIndices& f : mesh.faceIndices) {
      // A face naming a vertex the mesh lacks would make ODE read past the vertex array.
      if (f.a >= count || f.b >= count || f.c >= count) continue;
      collisionIndices.insert(collisionIndices.end(),
                              {static_cast<dTriIndex>(base + f.a), static_cast<dTriIndex>(base + f.b),
                               static_cast<dTriIndex>(base + f.c)});
    }
    base += count;
  }
  // ODE cannot build a mesh without triangles; CreateBodies then makes no arena geometry.
  if (collisionIndices.empty()) return;
  triMeshData = dGeomTriMeshDataCreate();
  dGeomTriMeshDataBuildSimple(triMeshData, collisionVertices.data(),
                              static_cast<int>(collisionVertices.size() / 4), collisionIndices.data(),
                              static_cast<int>(collisionIndices.size()));
}

void Level::PrintLightBanner() const {
  std::printf("*****\n%d lights.\n*****\n", static_cast<int>(model.scene.lights.size()));
  std::fflush(stdout);
}

void Level::PlaceObjects() {
  int k = 0;
  for (const SceneLight& light : model.scene.lights) {
    const Vec3& p = light.position;
    switch (ClassifyObject(light.name, k)) {
      case ObjectRole::Light:
        lightPositions[k][0] = -p.x;
        lightPositions[k][1] = p.z;
        lightPositions[k][2] = p.y;
        lightPositions[k][3] = 1.0f;
        lightColors[k][0] = light.color[0];
        lightColors[k][1] = light.color[1];
        lightColors[k][2] = light.color[2];
        lightColors[k][3] = 1.0f;
        k += 1;
        break;
      case ObjectRole::Crate:
        crateX.push_back(-p.x);
        crateY.push_back(p.z);
        crateZ.push_back(p.y);
        break;
      case ObjectRole::WayPoint:
        wayPoints.push_back(new WayPoint{-p.x, p.z, p.y});
        break;
      case ObjectRole::OtherStart:
        if (otherStarts.size() < size_t(kOtherStarts)) otherStarts.push_back(WayPoint{-p.x, p.z, p.y});
        break;
      case ObjectRole::None:
        break;
    }
  }
  lightCount = k;
}

void Level::SetUpLights() const {
  glEnable(GL_LIGHTING);
  const GLfloat ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  for (int k = 0; k < lightCount; ++k) {
    const GLenum unit = GL_LIGHT0 + k;
    glEnable(unit);
    glLightfv(unit, GL_DIFFUSE, lightColors[k]);
    glLightfv(unit, GL_SPECULAR, lightColors[k]);
    glLighti(unit, GL_CONSTANT_ATTENUATION, 1);
    glLightf(unit, GL_LINEAR_ATTENUATION, 0.01f);
  }
  // Lights of an arena loaded before stay off.
  for (int k = lightCount; k < maxLevelLights; ++k) glDisable(GL_LIGHT0 + k);
}

bool Level::Load(const char* levelFileName) {
  Clear();
  if (!ReadLevelFile(levelFileName)) return false;
  // A missing arena leaves an empty scene: no triangles, lights, crates or waypoints.
  model.Build(modelFileName, 1.0f);
  BuildCollision();
  PrintLightBanner();
  PlaceObjects();
  SetUpLights();
  return true;
}

bool Level::LoadWithoutGl(const char* levelFileName) {
  Clear();
  if (!ReadLevelFile(levelFileName)) return false;
  model.scene.Load(modelFileName);
  BuildCollision();
  PrintLightBanner();
  PlaceObjects();
  return true;
}

std::vector<WayPoint*> Level::GetWayPoints() const { return wayPoints; }

std::vector<Crate*> Level::GetCrates() const { return crates; }

void Level::CreateBodies() {
  Game& game = Game::Instance();
  triMeshGeom = triMeshData ? dCreateTriMesh(game.space, triMeshData, nullptr, nullptr, nullptr) : nullptr;
  for (size_t i = 0; i < crateX.size(); ++i) {
    Crate* crate = new Crate();
    crate->kind = EntityKind::Crate;
    crates.push_back(crate);
    const float position[3] = {crateX[i], crateY[i], crateZ[i]};
    crate->Init(position, kCrateSideX, kCrateSideY, kCrateSideZ, kCrateMass);
  }
}

float Level::ClearReach(const float from[3], const float to[3]) const {
  const float delta[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  const float distance = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
  // Nothing stands between coincident points, and a ray needs a direction.
  if (triMeshGeom == nullptr || distance <= 0) return distance;
  dGeomID ray = dCreateRay(nullptr, distance);
  dGeomRaySet(ray, from[0], from[1], from[2], delta[0], delta[1], delta[2]);
  // The nearest hit decides; the first one found may lie farther.
  dGeomRaySetClosestHit(ray, 1);
  dContactGeom contact;
  const bool hit = dCollide(ray, triMeshGeom, 1, &contact, sizeof(contact)) != 0;
  dGeomDestroy(ray);
  return hit && contact.depth < distance ? float(contact.depth) : distance;
}

void Level::DestroyCrates() {
  for (Crate* crate : crates) {
    crate->DestroyBody();
    delete crate;
  }
  crates.clear();
  // The next match makes the texture again; without this every match would leave one GL texture
  // (about 350 kB with its mipmaps) behind for the rest of the process.
  if (crateTexture != nullptr && crateTexture->textureId != 0) glDeleteTextures(1, &crateTexture->textureId);
  delete crateTexture;
  crateTexture = nullptr;
}
