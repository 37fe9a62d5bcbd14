// Load time of a large arena (about 200,000 triangles in four meshes) through Scene::Load with
// its normals step, and, where available, through two other 3DS readers on the same file.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "model/loader3ds.h"
#include "tools/writer3ds.h"

#ifdef VEXBOLT_BENCH_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#endif
#ifdef VEXBOLT_BENCH_LIB3DS
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#endif

namespace {

constexpr int kGrid = 160;    // quads per side of one mesh: 2 x 160 x 160 = 51,200 triangles
constexpr int kMeshes = 4;
constexpr int kRuns = 5;

// A wavy terrain tile; smoothing sets change in patches so the split has real work to do.
MeshDesc Tile(int index) {
  MeshDesc mesh;
  mesh.name = "Tile" + std::to_string(index);
  mesh.material = "Ground";
  for (int y = 0; y <= kGrid; ++y) {
    for (int x = 0; x <= kGrid; ++x) {
      float h = float((x * 7 + y * 13 + index * 5) % 17) * 0.25f;
      mesh.positions.insert(mesh.positions.end(), {float(x + index * kGrid), float(y), h});
      mesh.texCoords.insert(mesh.texCoords.end(), {float(x) / 8, float(y) / 8});
    }
  }
  for (int y = 0; y < kGrid; ++y) {
    for (int x = 0; x < kGrid; ++x) {
      uint16_t v = uint16_t(y * (kGrid + 1) + x);
      uint16_t right = uint16_t(v + 1), up = uint16_t(v + kGrid + 1), diagonal = uint16_t(up + 1);
      uint32_t set = 1u << ((x / 10 + y / 10) % 3);
      mesh.faces.insert(mesh.faces.end(), {v, right, diagonal, v, diagonal, up});
      mesh.smoothing.insert(mesh.smoothing.end(), {set, set});
    }
  }
  return mesh;
}

// Best and mean milliseconds over kRuns calls.
void Time(const char* label, const std::function<size_t()>& load, double* best) {
  double total = 0, fastest = 1e30;
  size_t triangles = 0;
  for (int run = 0; run < kRuns; ++run) {
    auto start = std::chrono::steady_clock::now();
    triangles = load();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
    total += ms;
    if (ms < fastest) fastest = ms;
  }
  std::printf("%-28s best %8.2f ms  mean %8.2f ms  (%zu triangles)\n", label, fastest,
              total / kRuns, triangles);
  *best = fastest;
}

}  // namespace

int main() {
  SceneDesc arena;
  MaterialDesc ground;
  ground.name = "Ground";
  arena.materials.push_back(ground);
  for (int i = 0; i < kMeshes; ++i) arena.meshes.push_back(Tile(i));
  std::string path = "/tmp/vexbolt-bench-arena-" + std::to_string(getpid()) + ".3ds";
  if (!Write3ds(path, arena)) {
    std::fprintf(stderr, "could not write %s\n", path.c_str());
    return 1;
  }

  double ours = 0;
  Time("Scene::Load with normals", [&] {
    Loader3ds scene;
    if (!scene.Load(path.c_str())) std::fprintf(stderr, "Scene::Load failed\n");
    size_t faces = 0;
    for (const Mesh& mesh : scene.meshes) faces += mesh.faceIndices.size();
    return faces;
  }, &ours);

#ifdef VEXBOLT_BENCH_ASSIMP
  double assimp = 0;
  Time("assimp ReadFile", [&] {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    size_t faces = 0;
    for (unsigned i = 0; scene != nullptr && i < scene->mNumMeshes; ++i) {
      faces += scene->mMeshes[i]->mNumFaces;
    }
    return faces;
  }, &assimp);
  std::printf("assimp / ours: %.2f\n", assimp / ours);
#endif
#ifdef VEXBOLT_BENCH_LIB3DS
  double lib3ds = 0, lib3dsNormals = 0;
  Time("lib3ds load", [&] {
    Lib3dsFile* file = lib3ds_file_load(path.c_str());
    size_t faces = 0;
    for (Lib3dsMesh* m = file ? file->meshes : nullptr; m != nullptr; m = m->next) faces += m->faces;
    if (file) lib3ds_file_free(file);
    return faces;
  }, &lib3ds);
  Time("lib3ds load + normals", [&] {
    Lib3dsFile* file = lib3ds_file_load(path.c_str());
    size_t faces = 0;
    for (Lib3dsMesh* m = file ? file->meshes : nullptr; m != nullptr; m = m->next) {
      std::vector<Lib3dsVector> normals(size_t(m->faces) * 3);
      lib3ds_mesh_calculate_normals(m, normals.data());
      faces += m->faces;
    }
    if (file) lib3ds_file_free(file);
    return faces;
  }, &lib3dsNormals);
  std::printf("lib3ds / ours: %.2f (load only), %.2f (with normals)\n", lib3ds / ours,
              lib3dsNormals / ours);
#endif
  std::remove(path.c_str());
  return 0;
}
