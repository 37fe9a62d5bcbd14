// Load time of two large arenas (204,800 triangles each: four meshes of 51,200 triangles, and
// sixteen of 12,800 whose meshes hold under 20,000 vertices) through Scene::Load with its normals
// step, beside two other 3DS readers on the same files where they are available. Each reader
// loads each file once in a fresh process (median of 9, readers interleaved), as the game does;
// the repeated loads in one process, whose heap is already grown, follow.
//   model_bench                      every figure
//   model_bench --once READER FILE   one timed load in this process; prints milliseconds
//   model_bench --write FOLDER       only writes the two arenas there, for profiling a reader
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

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

constexpr int kRepeatedRuns = 5;
constexpr int kFreshRuns = 9;

// A wavy terrain tile of grid x grid quads; smoothing sets change in patches so the split has
// real work to do.
MeshDesc Tile(int index, int grid) {
  MeshDesc mesh;
  mesh.name = "Tile" + std::to_string(index);
  mesh.material = "Ground";
  for (int y = 0; y <= grid; ++y) {
    for (int x = 0; x <= grid; ++x) {
      float h = float((x * 7 + y * 13 + index * 5) % 17) * 0.25f;
      mesh.positions.insert(mesh.positions.end(), {float(x + index * grid), float(y), h});
      mesh.texCoords.insert(mesh.texCoords.end(), {float(x) / 8, float(y) / 8});
    }
  }
  for (int y = 0; y < grid; ++y) {
    for (int x = 0; x < grid; ++x) {
      uint16_t v = uint16_t(y * (grid + 1) + x);
      uint16_t right = uint16_t(v + 1), up = uint16_t(v + grid + 1), diagonal = uint16_t(up + 1);
      uint32_t set = 1u << ((x / 10 + y / 10) % 3);
      mesh.faces.insert(mesh.faces.end(), {v, right, diagonal, v, diagonal, up});
      mesh.smoothing.insert(mesh.smoothing.end(), {set, set});
    }
  }
  return mesh;
}

struct Arena {
  const char* label;
  int meshes;
  int grid;
  std::string path;
};

bool WriteArena(Arena& arena, const std::string& folder) {
  SceneDesc scene;
  MaterialDesc ground;
  ground.name = "Ground";
  scene.materials.push_back(ground);
  for (int i = 0; i < arena.meshes; ++i) scene.meshes.push_back(Tile(i, arena.grid));
  arena.path = folder + "/vexbolt-bench-" + std::to_string(arena.meshes) + "-meshes-" +
               std::to_string(getpid()) + ".3ds";
  return Write3ds(arena.path, scene);
}

// One reader: a load of the file that returns the triangles it read.
struct Reader {
  const char* name;
  const char* label;
  std::function<size_t(const std::string&)> load;
};

size_t LoadOurs(const std::string& path) {
  Loader3ds scene;
  if (!scene.Load(path.c_str())) std::fprintf(stderr, "Scene::Load failed\n");
  size_t faces = 0;
  for (const Mesh& mesh : scene.meshes) faces += mesh.faceIndices.size();
  return faces;
}

#ifdef VEXBOLT_BENCH_ASSIMP
size_t LoadAssimp(const std::string& path) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(path, 0);
  size_t faces = 0;
  for (unsigned i = 0; scene != nullptr && i < scene->mNumMeshes; ++i) {
    faces += scene->mMeshes[i]->mNumFaces;
  }
  return faces;
}
#endif

#ifdef VEXBOLT_BENCH_LIB3DS
size_t LoadLib3ds(const std::string& path) {
  Lib3dsFile* file = lib3ds_file_load(path.c_str());
  size_t faces = 0;
  for (Lib3dsMesh* m = file ? file->meshes : nullptr; m != nullptr; m = m->next) faces += m->faces;
  if (file) lib3ds_file_free(file);
  return faces;
}

size_t LoadLib3dsNormals(const std::string& path) {
  Lib3dsFile* file = lib3ds_file_load(path.c_str());
  size_t faces = 0;
  for (Lib3dsMesh* m = file ? file->meshes : nullptr; m != nullptr; m = m->next) {
    std::vector<Lib3dsVector> normals(size_t(m->faces) * 3);
    lib3ds_mesh_calculate_normals(m, normals.data());
    faces += m->faces;
  }
  if (file) lib3ds_file_free(file);
  return faces;
}
#endif

std::vector<Reader> Readers() {
  std::vector<Reader> readers = {{"ours", "Scene::Load with normals", LoadOurs}};
#ifdef VEXBOLT_BENCH_LIB3DS
  readers.push_back({"lib3ds", "lib3ds load", LoadLib3ds});
  readers.push_back({"lib3ds-normals", "lib3ds load + normals", LoadLib3dsNormals});
#endif
#ifdef VEXBOLT_BENCH_ASSIMP
  readers.push_back({"assimp", "assimp ReadFile", LoadAssimp});
#endif
  return readers;
}

double TimedLoad(const Reader& reader, const std::string& path, size_t* triangles) {
  auto start = std::chrono::steady_clock::now();
  *triangles = reader.load(path);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Milliseconds of one load in a fresh process running this program with --once; -1 on failure.
double FreshLoad(const Reader& reader, const std::string& path) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execl("/proc/self/exe", "model_bench", "--once", reader.name, path.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  char text[64] = {};
  ssize_t got = read(pipeEnds[0], text, sizeof text - 1);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (child < 0 || got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::atof(text);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Fresh-process medians, every reader once per round; returns them in reader order.
std::vector<double> FreshMedians(const std::vector<Reader>& readers, const Arena& arena) {
  std::vector<std::vector<double>> times(readers.size());
  for (int run = 0; run < kFreshRuns; ++run) {
    for (size_t r = 0; r < readers.size(); ++r) times[r].push_back(FreshLoad(readers[r], arena.path));
  }
  std::vector<double> medians;
  for (size_t r = 0; r < readers.size(); ++r) {
    medians.push_back(Median(times[r]));
    std::printf("  fresh process  %-26s median %8.2f ms (runs:", readers[r].label, medians[r]);
    for (double ms : times[r]) std::printf(" %.1f", ms);
    std::printf(")\n");
  }
  return medians;
}

// Best over repeated loads in this process.
std::vector<double> RepeatedBests(const std::vector<Reader>& readers, const Arena& arena) {
  std::vector<double> bests;
  for (const Reader& reader : readers) {
    double total = 0, fastest = 1e30;
    size_t triangles = 0;
    for (int run = 0; run < kRepeatedRuns; ++run) {
      double ms = TimedLoad(reader, arena.path, &triangles);
      total += ms;
      fastest = std::min(fastest, ms);
    }
    std::printf("  repeated loads %-26s best %8.2f ms  mean %8.2f ms  (%zu triangles)\n",
                reader.label, fastest, total / kRepeatedRuns, triangles);
    bests.push_back(fastest);
  }
  return bests;
}

// "peer / ours" for each peer, as lines tools/bench.sh reads: "<kind> <peer> / ours: <ratio>".
void PrintRatios(const char* kind, const std::vector<Reader>& readers,
                 const std::vector<double>& ms) {
  for (size_t r = 1; r < readers.size(); ++r) {
    std::printf("  %s %s / ours: %.2f\n", kind, readers[r].name, ms[r] / ms[0]);
  }
}

int Once(const char* name, const char* path) {
  for (const Reader& reader : Readers()) {
    if (std::strcmp(reader.name, name) != 0) continue;
    size_t triangles = 0;
    double ms = TimedLoad(reader, path, &triangles);
    std::printf("%.3f\n", ms);
    return triangles > 0 ? 0 : 1;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--once") == 0) return Once(argv[2], argv[3]);
  bool writeOnly = argc == 3 && std::strcmp(argv[1], "--write") == 0;
  std::string folder = writeOnly ? argv[2] : "/tmp";

  Arena arenas[] = {{"arena of 4 meshes of 51,200 triangles", 4, 160, ""},
                    {"arena of 16 meshes of 12,800 triangles (6,561 vertices)", 16, 80, ""}};
  std::vector<Reader> readers = Readers();
  int status = 0;
  for (Arena& arena : arenas) {
    if (!WriteArena(arena, folder)) {
      std::fprintf(stderr, "could not write %s\n", arena.path.c_str());
      status = 1;
      continue;
    }
    if (writeOnly) {
      std::printf("%s\n", arena.path.c_str());
      continue;
    }
    std::printf("%s\n", arena.label);
    PrintRatios("fresh", readers, FreshMedians(readers, arena));
    PrintRatios("repeated", readers, RepeatedBests(readers, arena));
    std::remove(arena.path.c_str());
  }
  return status;
}
