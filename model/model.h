#pragma once
// A 3DS file compiled into one GL display list, and the library of the four entity models.
#include <GL/gl.h>

#include <string>

#include "model/loader3ds.h"
#include "render/texture.h"

constexpr int kModelTextureSlots = 32;

class Model {
 public:
  virtual ~Model() = default;
  // Reads the file, loads its material textures and compiles the list; needs a GL context.
  bool Build(const char* fileName, float scale);
  // Back to an empty model: the scene, the GL list and textures of an earlier build are dropped.
  void Clear();

  GLuint displayList = 0;                 // 0 until a successful build (draws nothing)
  Texture textures[kModelTextureSlots];   // slot i: texture of the i-th textured material
  Loader3ds scene;
  float scale = 1.0f;
  float extentX = 0;  // bounding size along world x, times scale; set once the file is read
  float extentY = 0;  // along world y (the file's z)
  float extentZ = 0;  // along world z (the file's y)

  // Build's first step, from the scene read: also all a match without a window needs (the bombs'
  // boxes).
  void MeasureExtents();

 private:
  // Build's other steps, in order; the last three record into the open display list.
  bool LoadTextures();
  void RecordMeshes();
  void RecordTextureState(const Material& material);
  void RecordMaterialColours(const Material& material);
};

// The first texture a model built from `scene` would load that the game cannot (absent from the
// "textures/" folder, or named to leave it), as the scene names it; empty when there is none.
std::string MissingTexture(const Scene& scene);

enum ModelSlot { PipeBombModel = 0, DynamiteModel = 1, RobotModel = 2, HealthCrossModel = 3 };

class ModelLibrary {
 public:
  virtual ~ModelLibrary() = default;
  static ModelLibrary& Instance();
  void LoadAll();
  // The model in `slot`, or slot 0's for a number outside 0..3.
  Model& GetModel(int slot);
  // The file the model of `slot` (0..3) is built from, relative to the working directory.
  static const char* FileName(int slot);
  // The other player's drone ("resources/drone.3ds"), built on first use: only a match played
  // together draws it, and a single-player run loads nothing more than before.
  Model& Drone();

  Model models[4];
  Model drone;
  bool droneBuilt = false;  // a failed build is not retried
};
