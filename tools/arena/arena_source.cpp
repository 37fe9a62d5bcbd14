#include "tools/arena/arena_source.h"

#include "level/level.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The game's tiling textures an arena may name.
const char* const kTextures[] = {"floor_tiles.tif", "wall_panels.tif", "hazard_trim.tif",
                                 "concrete.tif",    "metal_plate.tif", "ceiling.tif"};

// Holds a reference to the caller's list, so faults land there directly. Fail only records;
// whoever calls it decides whether to go on.
struct Reader {
  std::vector<ArenaError>& errors;
  void Fail(int line, int column, const std::string& message) { errors.push_back({line, column, message}); }
};

std::string Trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  // Needed for blank strings: without it, substr would be called at npos and throw.
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Entry i is line i + 1 of the file, which the fault positions rely on; so only blank lines at the
// end are dropped, never those in between. "a\n\n" splits into "a", "", "" and comes back as just
// "a".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  while (!lines.empty() && Trimmed(lines.back()).empty()) lines.pop_back();
  return lines;
}

// A number in [lo, hi] spelled wholly as a decimal.
bool Number(const std::string& text, float lo, float hi, float& out) {
  // strtod leaves `end` on the terminator for an empty string too, so the test below would take it
  // for a complete number, 0.
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // A NaN would pass both range comparisons, so isfinite has to catch it. `out` is written only on
  // success, which leaves the field's default in place after a fault.
  if (*end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
  out = float(v);
  return true;
}

bool Colour(const std::string& text, float out[3]) {
  float c[3];
  char extra = 0;
  // The last conversion catches trailing text: "1 0 0 x" converts four items and "1 0" two, and
  // both are refused. Trailing blanks are allowed.
  if (std::sscanf(text.c_str(), "%f %f %f %c", &c[0], &c[1], &c[2], &extra) != 3) return false;
  for (int i = 0; i < 3; ++i) {
    // Written as a negation so that NaN, which fails every comparison, is refused as well.
    if (!(c[i] >= 0 && c[i] <= 1)) return false;
    out[i] = c[i];
  }
  return true;
}

bool KnownTexture(const std::string& name) {
  for (const char* t : kTextures)
    if (name == t) return true;
  return false;
}

// One row per numeric key: the member pointer says which field to set, and both ends of the range
// are allowed. A further numeric key needs only a new row.
struct NumberKey {
  const char* key;
  float ArenaSource::*field;
  float lo, hi;
};
const NumberKey kNumberKeys[] = {{"cell", &ArenaSource::cell, 4, 64}, {"height", &ArenaSource::height, 24, 200}};

struct TextureKey {
  const char* key;
  std::string ArenaSource::*field;
};
const TextureKey kTextureKeys[] = {{"floor", &ArenaSource::floorTexture},     {"walls", &ArenaSource::wallTexture},
                                   {"ceiling", &ArenaSource::ceilingTexture}, {"trim", &ArenaSource::trimTexture},
                                   {"raised", &ArenaSource::raisedTexture},   {"cover", &ArenaSource::coverTexture}};

// Needs the untrimmed line, since the columns it reports are counted in the file's own text. A
// repeated key overwrites the earlier value.
void HeaderLine(const std::string& line, int number, ArenaSource& source, Reader& r) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) {
    r.Fail(number, 1, "expected 'key = value' or 'plan:'");
    return;
  }
  const std::string key = Trimmed(line.substr(0, eq)), value = Trimmed(line.substr(eq + 1));
  const size_t valueAt = line.find_first_not_of(" \t", eq + 1);
  // Columns count from 1: in "cell = 2" the value is at index 7, so column 8. A missing value is
  // pointed at just past the end of the line.
  const int valueColumn = int(valueAt == std::string::npos ? line.size() : valueAt) + 1;
  if (key == "name") {
    bool printable = !value.empty() && value.size() <= 40;
    for (unsigned char ch : value) printable = printable && ch >= 0x20 && ch < 0x7f;
    if (!printable) r.Fail(number, valueColumn, "the name must be 1 to 40 printable characters");
    // Stored even when faulty, so that a bad but non-empty name is not reported a second time as
    // missing.
    source.name = value;
    return;
  }
  for (const NumberKey& k : kNumberKeys) {
    if (key != k.key) continue;
    if (!Number(value, k.lo, k.hi, source.*k.field)) {
      char text[80];
      std::snprintf(text, sizeof(text), "%s must be a number from %g to %g", k.key, k.lo, k.hi);
      r.Fail(number, valueColumn, text);
    }
    return;
  }
  for (const TextureKey& k : kTextureKeys) {
    if (key != k.key) continue;
    if (!KnownTexture(value)) {
      r.Fail(number, valueColumn, "unknown texture '" + value + "'");
    } else {
      source.*k.field = value;
    }
    return;
  }
  // The trimmed key must be exactly "light", one space and a capital letter, as in "light A".
  if (key.size() == 7 && key.compare(0, 6, "light ") == 0 && key[6] >= 'A' && key[6] <= 'Z') {
    const int letter = key[6] - 'A';
    if (!Colour(value, source.lightColors[letter])) {
      r.Fail(number, valueColumn, "a light's colour is three numbers from 0 to 1");
    }
    // Set even when the colour was bad, so that cells using this letter don't each add a fault of
    // their own.
    source.lightDefined[letter] = true;
    return;
  }
  r.Fail(number, int(line.find_first_not_of(" \t")) + 1, "unknown key '" + key + "'");
}

// Returns false for a character with no meaning and leaves the cell as it came, which for a new
// PlanCell is a wall. A capital letter counts only if the header defined that light.
bool Cell(char ch, const ArenaSource& source, PlanCell& cell) {
  struct Symbol {
    char ch;
    CellKind kind;
  };
  const Symbol symbols[] = {{'#', CellKind::Wall},     {'=', CellKind::Cover},   {'.', CellKind::Floor},
                            {'c', CellKind::Crate},    {'w', CellKind::WayPoint}, {'s', CellKind::Start},
                            {'p', CellKind::OtherStart}};
  struct Ramp {
    char ch;
    RampDirection rise;
  };
  const Ramp ramps[] = {{'>', RampDirection::East}, {'<', RampDirection::West}, {'v', RampDirection::South},
                        {'^', RampDirection::North}};
  for (const Symbol& s : symbols) {
    if (s.ch != ch) continue;
    cell.kind = s.kind;
    return true;
  }
  for (const Ramp& r : ramps) {
    if (r.ch != ch) continue;
    cell.kind = CellKind::Ramp;
    cell.rise = r.rise;
    return true;
  }
  if (ch >= '1' && ch <= '9') {
    cell.kind = CellKind::Raised;
    // '3' gives level 3, a floor 3 * 12 = 36 units up. There is no level 0: '0' is refused as
    // unknown.
    cell.level = ch - '0';
    return true;
  }
  if (ch >= 'A' && ch <= 'Z' && source.lightDefined[ch - 'A']) {
    cell.kind = CellKind::Light;
    cell.light = ch;
    return true;
  }
  return false;
}

// Appends exactly `columns` cells per row whatever the row's length, because ArenaSource::At
// computes its index from that width. The first row sets the width.
void PlanRows(const std::vector<std::string>& lines, size_t first, ArenaSource& source, Reader& r) {
  source.rows = int(lines.size() - first);
  source.columns = source.rows > 0 ? int(lines[first].size()) : 0;
  for (size_t i = first; i < lines.size(); ++i) {
    const std::string& row = lines[i];
    const int line = int(i + 1);
    if (int(row.size()) != source.columns) {
      char text[96];
      std::snprintf(text, sizeof(text), "this row has %zu cells, the plan's first row %d", row.size(), source.columns);
      // Points at the first missing or first extra cell: with a width of 10, a row of 7 is faulted
      // at column 8, and so is one of 12 at column 11.
      r.Fail(line, std::min(int(row.size()), source.columns) + 1, text);
    }
    for (int c = 0; c < source.columns; ++c) {
      PlanCell cell;
      cell.line = line;
      cell.column = c + 1;
      // Missing cells are filled with walls, so a short row gives one fault and not one more for
      // each gap. Extra characters are never looked at.
      const char ch = c < int(row.size()) ? row[size_t(c)] : '#';
      if (!Cell(ch, source, cell)) {
        const bool letter = ch >= 'A' && ch <= 'Z';
        r.Fail(line, c + 1,
               letter ? std::string("light ") + ch + " has no colour: add 'light " + ch + " = R G B' to the header"
                      : "unknown character '" + std::string(1, ch) + "'");
      }
      source.cells.push_back(cell);
    }
  }
}

// One start, at most one start for each other player, three waypoints, eight lights.
void CountMarkers(ArenaSource& source, Reader& r) {
  int starts = 0, otherStarts = 0, wayPoints = 0, lights = 0;
  for (const PlanCell& cell : source.cells) {
    // Comparing with == reports only the first marker over the limit; a third 's' adds no further
    // line.
    if (cell.kind == CellKind::Start && ++starts == 2) r.Fail(cell.line, cell.column, "a second start 's'");
    if (cell.kind == CellKind::OtherStart && ++otherStarts == kOtherStarts + 1)
      r.Fail(cell.line, cell.column, "a fourth other player's start 'p': players 2 to 4 have three");
    if (cell.kind == CellKind::Light && ++lights == kMaxPlanLights + 1)
      r.Fail(cell.line, cell.column, "more than 8 lights");
    // Leaves at least 24 units above a raised floor. At the default height of 72 the limit is 48,
    // so level 4 (48) passes and level 5 (60) does not.
    if (cell.kind == CellKind::Raised && cell.level * kStepHeight > source.height - 24)
      r.Fail(cell.line, cell.column, "raised floor too close to the ceiling");
    wayPoints += cell.kind == CellKind::WayPoint;
  }
  if (starts == 0) r.Fail(source.planLine, 1, "the plan has no start 's'");
  if (wayPoints < 3) r.Fail(source.planLine, 1, "fewer than 3 waypoints 'w'");
}

}  // namespace

bool ParseArena(const std::string& text, ArenaSource& source, std::vector<ArenaError>& errors) {
  Reader r{errors};
  // Success is judged by faults added in this call, so a list that already holds some does not
  // make a good source fail.
  const size_t before = errors.size();
  const std::vector<std::string> lines = Lines(text);
  size_t i = 0;
  for (; i < lines.size(); ++i) {
    const std::string line = Trimmed(lines[i]);
    if (line == "plan:") break;
    // Blank lines and ';' comments are skipped only in the header; below `plan:` each line is a
    // row and ';' an unknown character.
    if (line.empty() || line[0] == ';') continue;
    HeaderLine(lines[i], int(i + 1), source, r);
  }
  if (i == lines.size()) {
    r.Fail(int(lines.size()) + 1, 1, "no 'plan:' line");
    return false;
  }
  source.planLine = int(i + 1);
  if (source.name.empty()) r.Fail(source.planLine, 1, "no 'name = ...' line before the plan");
  // Trailing blank lines are already gone, so this also catches a plan of blank lines only.
  // PlanRows depends on it, as it reads its first row to get the width.
  if (i + 1 == lines.size()) {
    r.Fail(source.planLine + 1, 1, "the plan is empty");
    return false;
  }
  PlanRows(lines, i + 1, source, r);
  CountMarkers(source, r);
  return errors.size() == before;
}
