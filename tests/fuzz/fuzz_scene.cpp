// libFuzzer driver: any byte string handed to Scene::Load must end in a controlled way.
#include <cstdint>
#include <string>

#include "model/loader3ds.h"
#include "tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzScratchPath("scene", ".3ds");
  if (!WriteFuzzInput(path, data, size)) return 0;
  Loader3ds scene;
  if (scene.Load(path.c_str())) {
    // Everything the drawing code and the collision mesh index must be inside the mesh.
    for (const Mesh& mesh : scene.meshes) {
      if (mesh.normals.size() != mesh.positions.size()) __builtin_trap();
      if (mesh.texCoords.size() != mesh.positions.size()) __builtin_trap();
      if (mesh.faceIndices.size() != mesh.faces.size()) __builtin_trap();
      if (mesh.positions.size() > 65536) __builtin_trap();
      for (const FaceIndices& f : mesh.faceIndices) {
        if (f.a >= mesh.positions.size() || f.b >= mesh.positions.size() ||
            f.c >= mesh.positions.size()) {
          __builtin_trap();
        }
      }
      for (int32_t id : mesh.materialIds) {
        if (id < 0 || size_t(id) >= scene.materials.size()) __builtin_trap();
      }
    }
  }
  return 0;
}
