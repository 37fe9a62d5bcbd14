#pragma once
// Pieces every arena is made of, shared by the sample arena and the arena compiler: materials, the
// hall wall with its hazard band, lamps, the marker objects the level loader reads, and the level
// file that names the arena.
#include <string>

#include "tools/content/geometry.h"
#include "tools/writer3ds.h"

// A textured material lit evenly by ambient and diffuse light.
MaterialDesc Surface(const char* name, const char* texture, float brightness, float specular, int shininess);
// An untextured material of one colour.
MaterialDesc Coloured(const char* name, float r, float g, float b, float specular);

// A wall facing along `along` x up: an upper panelled part from `trimHeight` to `height` and a
// hazard band below it; tessellated by `cell`, panels repeated every `tile` units.
void HallWall(MeshBuilder& walls, MeshBuilder& trim, V3 corner, V3 along, float height, float trimHeight,
              float cell, float tile);

// A lamp around the light at `position`, hung from a rod that reaches up to `ceiling`.
void AddLamp(MeshBuilder& lamps, MeshBuilder& rods, V3 position, float ceiling);
// The lamp materials named by AddLamp's meshes.
MaterialDesc LampGlass();
MaterialDesc LampRods();

// A marker (light object) at a world point.
LightDesc Marker(const std::string& name, V3 world, const float color[3]);
// "Box07" and the like: a marker prefix and a two-digit number.
std::string Numbered(const char* prefix, int n);

// The level file: the arena's 3DS file name, then anything else the line should carry.
bool WriteLevelFile(const std::string& path, const std::string& arenaFile, const std::string& rest);
