/*
 * Supplies the pieces from which arena scenes are put together: materials, walls with a trim band,
 * hanging lamps, named markers, and the level file that points to the arena. The mesh helpers
 * append to builders owned by the caller, so many walls or lamps can share one mesh. Geometry and
 * marker positions are given in world axes; only Marker converts, to the file's axes.
 */
#include "tools/content/arena_parts.h"

#include <algorithm>
#include <cstdio>

namespace {

const float kLampHalf = 1.6f;

}  // namespace

MaterialDesc Surface(const char* name, const char* texture, float brightness, float specular, int shininess) {
  MaterialDesc m;
  m.name = name;
  for (int i = 0; i < 3; ++i) {
    m.diffuse[i] = brightness;
    m.ambient[i] = brightness;
    m.specular[i] = specular;
  }
  m.shininessPercent = shininess;
  m.textureFile = texture;
  return m;
}

MaterialDesc Coloured(const char* name, float r, float g, float b, float specular) {
  // Surface sets everything to grey first; the loop then replaces diffuse and ambient, leaving the
  // specular grey.
  MaterialDesc m = Surface(name, "", 1, specular, 20);
  const float c[3] = {r, g, b};
  for (int i = 0; i < 3; ++i) m.diffuse[i] = m.ambient[i] = c[i];
  return m;
}

void HallWall(MeshBuilder& walls, MeshBuilder& trim, V3 corner, V3 along, float height, float trimHeight,
              float cell, float tile) {
  V3 up{0, 1, 0};
  walls.TiledPatch(corner + up * trimHeight, along, up * (height - trimHeight), cell, tile);
  float length = Length(along);
  // Truncates, but never below one cell, so a wall shorter than a cell still gets its band. A
  // length of 320 with cells of 20 gives 16.
  int cells = std::max(1, int(length / cell));
  // The band shows the whole stripe image over its height.
  trim.Patch(corner, along, up * trimHeight, cells, 1, 0, 0, length / (trimHeight * 2), 1);
}

// The lamp is a small shell turned inside out: its inner faces look at the light in its middle,
// so the lit far side shows through and the lamp glows in its light's colour.
void AddLamp(MeshBuilder& lamps, MeshBuilder& rods, V3 position, float ceiling) {
  V3 half{kLampHalf, kLampHalf * 0.6f, kLampHalf};
  // Taken before the box is added, so that only this lamp's faces are flipped and not those of
  // lamps already in the same builder.
  size_t first = lamps.FaceCount();
  lamps.Box(position - half, position + half, 10, 10);
  lamps.FlipFrom(first);
  V3 top = position + V3{0, half.y, 0};
  rods.Box(top - V3{0.3f, 0, 0.3f}, V3{top.x + 0.3f, ceiling, top.z + 0.3f}, 10, 10, 4 | 8);
}

MaterialDesc LampGlass() { return Coloured("LampGlass", 1.0f, 1.0f, 1.0f, 0.0f); }
MaterialDesc LampRods() { return Coloured("LampRods", 0.15f, 0.15f, 0.17f, 0.3f); }

LightDesc Marker(const std::string& name, V3 world, const float color[3]) {
  LightDesc l;
  l.name = name;
  V3 f = WorldToFile(world);
  l.position[0] = f.x;
  l.position[1] = f.y;
  l.position[2] = f.z;
  for (int i = 0; i < 3; ++i) l.color[i] = color[i];
  return l;
}

std::string Numbered(const char* prefix, int n) {
  char name[16];
  // The width of 2 is a minimum: "WP" gives "WP07" for 7 and "WP123" for 123. Anything beyond 15
  // characters is cut off.
  std::snprintf(name, sizeof(name), "%s%02d", prefix, n);
  return name;
}

bool WriteLevelFile(const std::string& path, const std::string& arenaFile, const std::string& rest) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  // The separating space is written only when something follows the arena's name.
  bool ok = std::fprintf(f, "%s%s%s\n", arenaFile.c_str(), rest.empty() ? "" : " ", rest.c_str()) > 0;
  ok = std::fclose(f) == 0 && ok;
  return ok;
}
