#pragma once
// An arena plan made into its 3DS scene: floor, walls, ceiling, trim and lamps in world axes, the
// player's start cell placed at the game's start point, and the markers the level loader reads.
#include <vector>

#include "tools/arena/arena_source.h"
#include "tools/writer3ds.h"

// Where each marker of the scene came from, in the scene's order per kind, to point a check's
// warning back at the plan.
struct MarkerCells {
  std::vector<const PlanCell*> crates;
  std::vector<const PlanCell*> wayPoints;
  const PlanCell* start = nullptr;
  std::vector<const PlanCell*> otherStarts;  // players 2, 3, 4 in plan order; as many as the plan has
};

// The faults that only the placed plan shows (a plan larger than the view reaches); true when none.
bool CheckPlacement(const ArenaSource& source, std::vector<ArenaError>& errors);

// Builds the scene of a parsed, placed plan.
SceneDesc BuildArena(const ArenaSource& source, MarkerCells& cells);
