#pragma once
// The arena source format: a header of `key = value` lines, a `plan:` line, then the floor plan,
// one character per cell. Read into a plan that knows, for every cell, where in the file it was.
#include <string>
#include <vector>

// A fault in the source, pointed at by line and column (both from 1).
struct ArenaError {
  int line = 0;
  int column = 0;
  std::string message;
};

enum class CellKind { Wall, Cover, Floor, Raised, Ramp, Light, Crate, WayPoint, Start, OtherStart };

// Which way a ramp rises, as the plan is drawn: east is to the right, north is up.
enum class RampDirection { East, West, South, North };

struct PlanCell {
  CellKind kind = CellKind::Wall;
  int level = 0;                              // Raised: height in steps above the ground, 1..9
  RampDirection rise = RampDirection::East;   // Ramp only
  char light = 0;                             // Light: its colour's letter, 'A'..'Z'
  int line = 0, column = 0;                   // where the cell's character stands
};

constexpr int kMaxPlanLights = 8;  // the game lights at most eight

struct ArenaSource {
  std::string name;                 // shown in the menu
  float cell = 20;                  // side of a plan cell in world units
  float height = 72;                // ceiling above the ground
  std::string floorTexture = "floor_tiles.tif";
  std::string wallTexture = "wall_panels.tif";
  std::string ceilingTexture = "ceiling.tif";
  std::string trimTexture = "hazard_trim.tif";
  std::string raisedTexture = "metal_plate.tif";
  std::string coverTexture = "concrete.tif";
  float lightColors[26][3] = {};    // by letter, 'A' first
  bool lightDefined[26] = {};
  int planLine = 0;                 // the `plan:` line
  int columns = 0, rows = 0;
  std::vector<PlanCell> cells;      // row by row from the top, `columns` per row

  const PlanCell& At(int column, int row) const { return cells[size_t(row * columns + column)]; }
};

// World units per raised-floor step, and the height of low walls.
constexpr float kStepHeight = 12;
constexpr float kCoverHeight = 12;

// Reads `text`; false with every fault found in `errors`, in file order.
bool ParseArena(const std::string& text, ArenaSource& source, std::vector<ArenaError>& errors);
