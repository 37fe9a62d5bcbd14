// vexbolt-arena: every fault of a source named by line and column with nothing written, a small
// plan compiled and read back through the game's 3DS reader, and the shape of the versus arenas.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "model/loader3ds.h"
#include "tests/temp_folder.h"
#include "tools/arena/arena_source.h"

namespace {

const char* kHeader = "name = Test Room\ncell = 20\nheight = 60\nlight A = 1 0.5 0\n";

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct ToolRun {
  int status = -1;
  std::string errors;
};

ToolRun Compile(const TempFolder& folder, const std::string& source, const std::string& outDir) {
  const std::string path = folder.File("room.arena"), errors = folder.File("errors.txt");
  WriteText(path, source);
  const std::string command = std::string(VEXBOLT_ARENA_TOOL) + " " + path + " " + outDir + " > /dev/null 2> " + errors;
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(errors)};
}

TEST(ArenaCompiler, EveryFaultIsOneLineWithItsPlaceAndNothingIsWritten) {
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> lines;  // each the start of one line of the error stream, after "FILE:"
  };
  const std::string h = kHeader;  // four lines; "plan:" is line 5, the first row line 6
  const std::string room = "#######\n#w.w.w#\n#..s.A#\n#######\n";
  const Case cases[] = {
      {"unknown character", h + "plan:\n#######\n#w.w.w#\n#..s.x#\n#######\n", {"8:6: unknown character 'x'"}},
      {"rows of different length", h + "plan:\n#######\n#w.w.w#\n#..s.A\n#######\n",
       {"8:7: this row has 6 cells, the plan's first row 7"}},
      {"no start", h + "plan:\n#######\n#w.w.w#\n#....A#\n#######\n", {"5:1: the plan has no start 's'"}},
      {"two starts", h + "plan:\n#######\n#w.w.w#\n#.ss.A#\n#######\n", {"8:4: a second start 's'"}},
      {"four other players' starts", h + "plan:\n########\n#w.w.wp#\n#ps.ppA#\n########\n",
       {"8:6: a fourth other player's start 'p': players 2 to 4 have three"}},
      {"fewer than three waypoints", h + "plan:\n#######\n#w.w..#\n#..s.A#\n#######\n",
       {"5:1: fewer than 3 waypoints 'w'"}},
      {"more than eight lights", h + "plan:\n###########\n#w.w.w.AAA#\n#..sAAAAAA#\n###########\n",
       {"8:10: more than 8 lights"}},
      {"a light without a colour", h + "plan:\n#######\n#w.w.w#\n#..s.B#\n#######\n",
       {"8:6: light B has no colour: add 'light B = R G B' to the header"}},
      {"a crate inside a wall", "name = T\ncell = 12\nheight = 60\nlight A = 1 1 1\nplan:\n#########\n#w.w.w.c#\n#..s...A#\n#########\n",
       {"7:8: marker inside a wall: crate 0 at"}},
      {"player 3's start in a pocket of wall",
       "name = T\ncell = 8\nheight = 60\nlight A = 1 1 1\nplan:\n###########\n#.........#\n#.w..w..w.#\n#..p......#\n"
       "#..s...A..#\n#.........#\n#####p#####\n###########\n",
       {"12:6: marker inside a wall: player 3's start ("}},
      {"a plan beyond the view", h + "plan:\n" + std::string(28, '#') + "\n#w.w.w.s" + std::string(18, '.') + "A#\n" +
                                     std::string(28, '#') + "\n",
       {"7:27: the open plan spans 524 units corner to corner, beyond the view's 500-unit reach"}},
      {"no lights", "name = T\nplan:\n#######\n#w.w.w#\n#..s..#\n#######\n",
       {"2:1: no lights: the arena is lit by the dim ambient light only"}},
      {"raised floor at the ceiling", h + "plan:\n#######\n#w.w.w#\n#4.s.A#\n#######\n",
       {"8:2: raised floor too close to the ceiling"}},
      {"header faults", "name = T\ncell = 2\nfloor = marble.tif\ncolour = red\nlight C = 1 2 3\nno equals\nplan:\n" + room,
       {"2:8: cell must be a number from 4 to 64", "3:9: unknown texture 'marble.tif'", "4:1: unknown key 'colour'",
        "5:11: a light's colour is three numbers from 0 to 1", "6:1: expected 'key = value' or 'plan:'",
        "10:6: light A has no colour"}},
      {"no name", "cell = 20\nlight A = 1 1 1\nplan:\n" + room, {"3:1: no 'name = ...' line before the plan"}},
      {"no plan", h, {"5:1: no 'plan:' line"}},
      {"an empty plan", h + "plan:\n\n\n", {"6:1: the plan is empty"}},
  };
  TempFolder folder("vexbolt-arena-faults");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = folder.File("out");
    const ToolRun run = Compile(folder, c.source, out);
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(std::filesystem::exists(out));
    const std::vector<std::string> lines = SplitLines(run.errors);
    ASSERT_EQ(lines.size(), c.lines.size()) << run.errors;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string expected = folder.File("room.arena") + ":" + c.lines[i];
      EXPECT_EQ(lines[i].compare(0, expected.size(), expected), 0) << lines[i] << "\nexpected " << expected;
    }
  }
}

TEST(ArenaCompiler, SmallPlanReadsBackPlacedAtTheStart) {
  // Open cells three rows by five columns; the start in the second column of the middle row.
  const std::string source = std::string(kHeader) +
                             "plan:\n"
                             "#######\n"
                             "#w.=.w#\n"
                             "#.s.1>#\n"
                             "#wc.pA#\n"
                             "#######\n";
  TempFolder folder("vexbolt-arena-small");
  const std::string out = folder.File("out");
  const ToolRun run = Compile(folder, source, out);
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(Slurp(out + "/room.level"), "resources/room.3ds Test Room\n");

  Loader3ds scene;
  ASSERT_TRUE(scene.Load((out + "/resources/room.3ds").c_str()));
  // Floor, ceiling, walls, trim, deck, concrete, lamp glass and rods.
  EXPECT_EQ(scene.meshes.size(), 8u);
  // World x = -file x, world y = file z, world z = file y.
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (const Mesh& m : scene.meshes)
    for (const Position& p : m.positions) {
      const float w[3] = {-p.x, p.z, p.y};
      for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], w[i]), hi[i] = std::max(hi[i], w[i]);
    }
  // The start cell's centre is (30, 0); cells are 20 wide.
  EXPECT_FLOAT_EQ(lo[0], 0);
  EXPECT_FLOAT_EQ(hi[0], 100);
  EXPECT_FLOAT_EQ(lo[1], 0);
  EXPECT_FLOAT_EQ(hi[1], 60);
  EXPECT_FLOAT_EQ(lo[2], -30);
  EXPECT_FLOAT_EQ(hi[2], 30);

  std::vector<std::string> names;
  for (const SceneLight& l : scene.lights) names.push_back(l.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Light01", "Box01", "WP01", "WP02", "WP03", "Player2"}));
  const SceneLight& player2 = scene.lights.back();
  EXPECT_FLOAT_EQ(-player2.position.x, 70);  // two cells east of the start
  EXPECT_FLOAT_EQ(player2.position.z, 15);
  EXPECT_FLOAT_EQ(player2.position.y, 20);   // one row south
  const SceneLight& crate = scene.lights[1];
  EXPECT_FLOAT_EQ(-crate.position.x, 30);
  EXPECT_FLOAT_EQ(crate.position.y, 20);
}

// The README's complete example, as a player would copy it out, compiles.
TEST(ArenaCompiler, ReadmeExampleCompiles) {
  std::istringstream readme(Slurp(std::string(VEXBOLT_SOURCE_DIR) + "/README.md"));
  std::string source, line;
  bool inExample = false;
  while (std::getline(readme, line)) {
    if (line.rfind("A complete example", 0) == 0) inExample = true;
    if (!inExample) continue;
    // Numbered lines: spaces, the number, two spaces, the line.
    const size_t digits = line.find_first_not_of(' ');
    const bool numbered = digits != std::string::npos && digits > 0 &&
                          std::isdigit(static_cast<unsigned char>(line[digits])) &&
                          line.find("  ", digits) != std::string::npos;
    if (numbered) {
      source += line.substr(line.find("  ", digits) + 2) + "\n";
    } else if (!source.empty()) {
      break;
    }
  }
  ASSERT_NE(source.find("plan:"), std::string::npos);
  TempFolder folder("vexbolt-arena-readme");
  const ToolRun run = Compile(folder, source, folder.File("out"));
  EXPECT_EQ(run.status, 0) << run.errors << source;
}

// ---- The arenas made for versus ------------------------------------------------------------------

// A cell a player floats through at floor level. Raised floor and ramps count as closed: a step up
// without a ramp beside it stops a player, and these arenas need none. Crates count as open, being
// loose.
bool Open(const ArenaSource& plan, int column, int row) {
  if (column < 0 || row < 0 || column >= plan.columns || row >= plan.rows) return false;
  switch (plan.At(column, row).kind) {
    case CellKind::Floor:
    case CellKind::Light:
    case CellKind::Crate:
    case CellKind::WayPoint:
    case CellKind::Start:
    case CellKind::OtherStart:
      return true;
    default:
      return false;
  }
}

// How many open cells are reached from the first open cell other than `blocked` (an index into
// the cells, or -1), through open cells other than `blocked`.
int Reached(const ArenaSource& plan, int blocked) {
  std::vector<bool> seen(plan.cells.size(), false);
  std::vector<int> todo;
  for (int i = 0; i < int(plan.cells.size()) && todo.empty(); ++i)
    if (i != blocked && Open(plan, i % plan.columns, i / plan.columns)) todo.push_back(i), seen[size_t(i)] = true;
  int reached = 0;
  while (!todo.empty()) {
    const int i = todo.back();
    todo.pop_back();
    ++reached;
    const int column = i % plan.columns, row = i / plan.columns;
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& step : steps) {
      const int c = column + step[0], r = row + step[1], next = r * plan.columns + c;
      if (!Open(plan, c, r) || next == blocked || seen[size_t(next)]) continue;
      seen[size_t(next)] = true;
      todo.push_back(next);
    }
  }
  return reached;
}

// The four starts lie in the plan at least `apart` cells from each other.
void ExpectStartsApart(const ArenaSource& plan, float apart) {
  std::vector<int> starts;
  for (int i = 0; i < int(plan.cells.size()); ++i) {
    const CellKind kind = plan.cells[size_t(i)].kind;
    if (kind == CellKind::Start || kind == CellKind::OtherStart) starts.push_back(i);
  }
  ASSERT_EQ(starts.size(), 4u);
  for (size_t a = 0; a < starts.size(); ++a)
    for (size_t b = a + 1; b < starts.size(); ++b) {
      const int dc = starts[a] % plan.columns - starts[b] % plan.columns;
      const int dr = starts[a] / plan.columns - starts[b] / plan.columns;
      EXPECT_GE(std::hypot(float(dc), float(dr)), apart) << "starts " << a << " and " << b << " are too close";
    }
}

ArenaSource ShippedPlan(const char* name) {
  const std::string path = std::string(VEXBOLT_SOURCE_DIR) + "/tools/arena/arenas/" + name + ".arena";
  ArenaSource plan;
  std::vector<ArenaError> errors;
  EXPECT_TRUE(ParseArena(Slurp(path), plan, errors));
  return plan;
}

// No open cell is a dead end, nor the only way between two places: with any one cell blocked (a
// player or a crate in it) every other is still reached. The four starts lie in the plan at least
// half its longer side from each other.
TEST(VersusArenas, EveryPlaceHasTwoWaysInAndTheFourStartsLieApart) {
  for (const char* name : {"lattice"}) {
    SCOPED_TRACE(name);
    const ArenaSource plan = ShippedPlan(name);
    std::vector<int> open;
    for (int i = 0; i < int(plan.cells.size()); ++i)
      if (Open(plan, i % plan.columns, i / plan.columns)) open.push_back(i);
    ASSERT_EQ(Reached(plan, -1), int(open.size())) << "some open cells cannot be reached";
    for (int blocked : open) {
      const PlanCell& cell = plan.cells[size_t(blocked)];
      EXPECT_EQ(Reached(plan, blocked), int(open.size()) - 1)
          << "line " << cell.line << ", column " << cell.column << " is a dead end or the only way through";
    }
    ExpectStartsApart(plan, std::max(plan.columns, plan.rows) / 2.0f);
  }
}

// Every other shipped arena spreads its four starts too, if less far: a versus respawn picks the
// one farthest from the opponents.
TEST(ShippedArenas, TheFourStartsLieApart) {
  for (const char* name : {"crossroads", "foundry", "pit"}) {
    SCOPED_TRACE(name);
    const ArenaSource plan = ShippedPlan(name);
    ExpectStartsApart(plan, std::max(plan.columns, plan.rows) / 4.0f);
  }
}

}  // namespace
