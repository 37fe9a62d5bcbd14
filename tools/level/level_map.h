#pragma once
// A top-down picture of an arena: the floor plan shaded by height, with markers on it.
#include <cstdint>
#include <string>
#include <vector>

#include "level/level.h"

enum class MarkerKind { Crate, WayPoint, Light, Start, Problem };

struct MapMarker {
  MarkerKind kind;
  float x, z;            // world position seen from above
  float halfX, halfZ;    // half footprint in world units; 0 draws a fixed-size dot
};

// Draws the level's collision triangles (world x to the right, world z downwards, brighter is
// higher) and the markers, and writes an RGB PNG file. False with a console line on failure.
bool WriteLevelMap(const Level& level, const std::vector<MapMarker>& markers, const std::string& path);
