// vexbolt-scene FILE.3ds: reads a 3DS file with the game's own reader and prints what it found
// as JSON on standard output, for people who make models and arenas.
#include <cmath>
#include <cstdio>
#include <string>

#include "model/loader3ds.h"

namespace {

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  // The loop variable is unsigned because bytes from 0x80 up would be negative where char is
  // signed, and would then pass the test for control characters.
  for (unsigned char ch : text) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += char(ch);
    } else if (ch < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
      out += escaped;
    } else {
      out += char(ch);
    }
  }
  return out + "\"";
}

// JSON has no infinities or NaN (a lens of 0 gives an infinite field of view).
std::string Number(float v) {
  if (!std::isfinite(v)) return "null";
  char text[32];
  // Nine significant digits are enough to read the same float back; 0.1f prints as 0.100000001.
  std::snprintf(text, sizeof text, "%.9g", double(v));
  return text;
}

std::string Triple(float x, float y, float z) {
  return "[" + Number(x) + ", " + Number(y) + ", " + Number(z) + "]";
}

std::string Triple(const Vec3& v) { return Triple(v.x, v.y, v.z); }
std::string Triple(const float v[3]) { return Triple(v[0], v[1], v[2]); }

// Bounding box of the mesh's positions in file axes and in world axes (x, y, z) -> (-x, z, y).
std::string Bounds(const Mesh& mesh) {
  // The result is two JSON members without braces, which PrintMeshes puts around them. With no
  // vertices there is no first position to start from, so both boxes are null.
  if (mesh.positions.empty()) return "\"file\": null, \"world\": null";
  Position lo = mesh.positions[0], hi = mesh.positions[0];
  for (const Position& p : mesh.positions) {
    // fmin and fmax ignore a NaN when the other operand is a number, so one such coordinate does
    // not spread to the whole box.
    lo.x = std::fmin(lo.x, p.x), hi.x = std::fmax(hi.x, p.x);
    lo.y = std::fmin(lo.y, p.y), hi.y = std::fmax(hi.y, p.y);
    lo.z = std::fmin(lo.z, p.z), hi.z = std::fmax(hi.z, p.z);
  }
  // Negating x swaps its ends, so the world minimum comes from hi.x: file x from 1 to 3 becomes
  // world x from -3 to -1. The other two axes only trade places.
  return "\"file\": {\"min\": " + Triple(lo.x, lo.y, lo.z) + ", \"max\": " +
         Triple(hi.x, hi.y, hi.z) + "}, \"world\": {\"min\": " + Triple(-hi.x, lo.z, lo.y) +
         ", \"max\": " + Triple(-lo.x, hi.z, hi.y) + "}";
}

void PrintMeshes(const Scene& scene) {
  std::printf("  \"meshes\": [");
  // Printed before each entry: a bare newline first, a comma and newline afterwards. No comma
  // trails the last entry, and an empty list is still valid JSON.
  const char* separator = "\n";
  for (const Mesh& mesh : scene.meshes) {
    std::string ids;
    for (size_t i = 0; i < mesh.materialIds.size(); ++i) {
      ids += (i ? ", " : "") + std::to_string(mesh.materialIds[i]);
    }
    // The temporary strings behind the c_str() pointers live until the end of this statement, so
    // they must stay inside the call.
    std::printf("%s    {\"name\": %s, \"vertices\": %zu, \"faces\": %zu, \"fileVertices\": %u, "
                "\"fileFaces\": %u, \"materialIds\": [%s], \"bounds\": {%s}}",
                separator, Quoted(mesh.name).c_str(), mesh.positions.size(), mesh.faces.size(),
                mesh.fileVertexCount, mesh.fileFaceCount, ids.c_str(), Bounds(mesh).c_str());
    separator = ",\n";
  }
  std::printf("\n  ],\n");
}

void PrintMaterials(const Scene& scene) {
  // The order must match that of the maps array, since one index picks both the key and the map.
  // All six keys are printed, with "" for an empty file name.
  static const char* const kMapNames[6] = {"texture1", "texture2", "opacity",
                                           "reflection", "bump", "specular"};
  std::printf("  \"materials\": [");
  const char* separator = "\n";
  for (const Material& m : scene.materials) {
    std::string maps;
    for (int i = 0; i < 6; ++i) {
      maps += std::string(i ? ", " : "") + "\"" + kMapNames[i] + "\": " + Quoted(m.maps[i].fileName);
    }
    std::printf("%s    {\"name\": %s, \"index\": %d, \"ambient\": %s, \"diffuse\": %s, "
                "\"specular\": %s, \"shininess\": %s, \"transparency\": %s, \"shading\": %d, "
                "\"maps\": {%s}}",
                separator, Quoted(m.name).c_str(), m.index, Triple(m.ambient).c_str(),
                Triple(m.diffuse).c_str(), Triple(m.specular).c_str(),
                Number(m.shininess).c_str(), Number(m.transparency).c_str(), m.shading,
                maps.c_str());
    separator = ",\n";
  }
  std::printf("\n  ],\n");
}

void PrintLights(const Scene& scene) {
  std::printf("  \"lights\": [");
  const char* separator = "\n";
  for (const SceneLight& l : scene.lights) {
    std::printf("%s    {\"name\": %s, \"position\": %s, \"color\": %s, \"target\": %s, "
                "\"hotspot\": %s, \"falloff\": %s, \"innerRange\": %s, \"outerRange\": %s}",
                separator, Quoted(l.name).c_str(), Triple(l.position).c_str(),
                Triple(l.color).c_str(), Triple(l.target).c_str(), Number(l.hotspot).c_str(),
                Number(l.falloff).c_str(), Number(l.innerRange).c_str(),
                Number(l.outerRange).c_str());
    separator = ",\n";
  }
  std::printf("\n  ],\n");
}

void PrintCameras(const Scene& scene) {
  std::printf("  \"cameras\": [");
  const char* separator = "\n";
  for (const SceneCamera& c : scene.cameras) {
    std::printf("%s    {\"name\": %s, \"position\": %s, \"target\": %s, \"bank\": %s, "
                "\"fieldOfView\": %s, \"nearRange\": %s, \"farRange\": %s}",
                separator, Quoted(c.name).c_str(), Triple(c.position).c_str(),
                Triple(c.target).c_str(), Number(c.bank).c_str(), Number(c.fieldOfView).c_str(),
                Number(c.nearRange).c_str(), Number(c.farRange).c_str());
    separator = ",\n";
  }
  // No comma follows the bracket because this is the last member of the top-level object; a
  // section added after it would need one here.
  std::printf("\n  ]\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage - vexbolt-scene FILE.3ds\n");
    return 1;
  }
  Loader3ds scene;
  // Loading comes before the JSON is started, so a failed load does not leave a half-written
  // object on standard output.
  if (!scene.Load(argv[1])) {
    std::fprintf(stderr, "vexbolt-scene: %s is not a readable 3DS file\n", argv[1]);
    return 1;
  }
  std::printf("{\n  \"file\": %s,\n", Quoted(argv[1]).c_str());
  PrintMeshes(scene);
  PrintMaterials(scene);
  PrintLights(scene);
  PrintCameras(scene);
  std::printf("}\n");
  return 0;
}
