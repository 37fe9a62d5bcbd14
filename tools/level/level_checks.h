#pragma once
// What a match would get from a loaded level and what would spoil one: the arena checker's
// report and warnings, also run by the arena compiler before it writes anything.
#include <cstdio>
#include <string>
#include <vector>

#include "level/level.h"
#include "tools/level/level_map.h"

// What a warning is about, so a caller can point at the marker behind it.
enum class CheckSubject { Arena, Lights, Crate, WayPoint, Start, OtherStart };

struct LevelWarning {
  CheckSubject subject;
  size_t index;      // the crate's, waypoint's or other start's number in the level for those subjects, else 0
  std::string text;  // one line without "warning: "
};

struct LevelCheck {
  FILE* out = nullptr;                  // report and warning lines as they are found; null for none
  std::vector<LevelWarning> warnings;   // every warning in the order found
  std::vector<MapMarker> markers;       // what a map of the level shows
  void Warn(CheckSubject subject, size_t index, const std::string& text);
};

// Checks a level loaded with or without GL (ODE initialised): triangles, lights, crates,
// waypoints, robots and pickups, the player's start and a second player's start.
void CheckLevel(const Level& level, LevelCheck& check);
