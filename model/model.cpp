// Models compiled into display lists, and the library of the four entity models.
#include "model/model.h"

bool Model::Build(const char* fileName, float newScale) { return false; }

ModelLibrary& ModelLibrary::Instance() {
  static ModelLibrary* library = new ModelLibrary();
  return *library;
}

void ModelLibrary::LoadAll() {}

Model& ModelLibrary::GetModel(int slot) {
  if (slot < 0 || slot >= 4) slot = 0;
  return models[slot];
}
