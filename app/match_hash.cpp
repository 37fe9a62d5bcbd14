/*
 * Reduces a match to one hash or to labelled text lines by sending the same walk to two consumers.
 * WalkMatch visits the players, robots, pickups, crates, game fields and random generator in a
 * fixed order and hands each value to `out`: Hasher folds its bytes into a running number,
 * PartWriter adds it to the current line. The hash depends on that order and on each value's type,
 * so moving, adding or retyping a Field call changes the hash of an unchanged match.
 * DiffMatchParts compares two listings by label.
 */
#include "app/match_hash.h"

#include <cassert>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <type_traits>

#include "app/game.h"
#include "app/bytes.h"
#include "app/game_fields.h"
#include "gameplay/crate.h"
#include "gameplay/pickup.h"
#include "gameplay/player.h"
#include "gameplay/random.h"
#include "gameplay/robot.h"

namespace {

// The one walk over a match's state, in hash order, for two consumers: the hash (which takes
// each value's bytes) and the part list (which writes each part as a labelled line). `Out` has
// Part(depth, kind, index) to begin a part (a bomb under its slot under its owner), Field(name,
// value) for one value of the current part and Body(body) for a body's motion.
template <typename Out>
void WalkBombs(Out& out, const BombList bombs[kWeaponSlots]) {
  for (int slot = 0; slot < kWeaponSlots; ++slot) {
    out.Part(1, "slot", slot);
    // The count ties bombs to their slot: one bomb in slot 0 gives counts 1, 0 and the same bomb
    // in slot 1 gives 0, 1, which the hash could not otherwise tell apart, as it ignores Part.
    out.Field("bombs", uint32_t(bombs[slot].size()));
    int index = 0;
    for (const Bomb* bomb : bombs[slot]) {
      out.Part(2, "bomb", index++);
      out.Body(bomb->body);
      out.Field("state", int32_t(bomb->state));
      out.Field("type", bomb->type);
    }
  }
}

template <typename Out>
void WalkPlayer(Out& out, const Player* player, int index) {
  out.Part(0, "player", index);
  out.Body(player->body);
  out.Field("health", player->health);
  // The name repeats for each slot, so a line reads "ammo 5 ammo 0" and position alone tells the
  // slots apart.
  for (int32_t ammo : player->ammo) out.Field("ammo", ammo);
  out.Field("weapon", player->weapon);
  WalkBombs(out, player->bombs);
}

template <typename Out>
void WalkVersus(const Versus& versus, Out& out) {
  for (int i = 0; i < versus.playerCount; ++i) {
    const VersusScore& score = versus.scores[i];
    out.Part(0, "versus", i);
    out.Field("score", score.score);
    out.Field("kills", score.kills);
    out.Field("deaths", score.deaths);
    out.Field("respawnAt", score.respawnAt);
    out.Field("left", int32_t(score.left ? 1 : 0));
  }
}

template <typename Out>
void WalkBots(const std::vector<Bot>& bots, Out& out) {
  int index = 0;
  for (const Bot& bot : bots) {
    out.Part(0, "bot", index++);
    out.Field("player", bot.player);
    out.Field("skill", int32_t(bot.skill));
    out.Field("target", bot.target);
    out.Field("targetSince", bot.targetSince);
    for (float each : bot.seen) out.Field("seen", each);
    out.Field("seenAt", bot.seenAt);
    for (float each : bot.heard) out.Field("heard", each);
    out.Field("heardAt", bot.heardAt);
    out.Field("wayPoint", bot.wayPoint);
    out.Field("lastWayPoint", bot.lastWayPoint);
    out.Field("routeAt", bot.routeAt);
    out.Field("unstickUntil", bot.unstickUntil);
    out.Field("unstickYaw", bot.unstickYaw);
    out.Field("weaveUntil", bot.weaveUntil);
    out.Field("weave", bot.weave);
    out.Field("stillSince", bot.stillSince);
    for (float each : bot.stillPos) out.Field("stillPos", each);
  }
}

bool Hashed(const FieldRow& row, const Game& game) {
  switch (row.hash) {
    case FieldHash::Never: return false;
    case FieldHash::Always: return true;
    case FieldHash::Alone: return !game.lockstep;
    case FieldHash::Lockstep: return game.lockstep;
  }
  // Reached only by a value outside the four cases, which is then left out of the hash.
  return false;
}

// The game's hashed rows in table order, each under its part, a part begun where the last row's
// differs.
template <typename Out>
void WalkGameFields(const Game& game, Out& out) {
  const char* part = nullptr;
  EachGameField(game, [&](const FieldRow& row, const auto& field) {
    using T = std::remove_const_t<std::remove_reference_t<decltype(field)>>;
    // A run-time test, so the branches below are compiled for the types of unhashed rows too; that
    // is why the last one asserts when reached instead of failing to compile.
    if (!Hashed(row, game)) return;
    if constexpr (std::is_same_v<T, Versus>) {
      if (field.on) WalkVersus(field, out);
      // The walk above may have begun parts of its own. Forgetting the part makes the next plain
      // row begin its line again instead of landing on the last player's or bot's.
      part = nullptr;
    } else if constexpr (std::is_same_v<T, std::vector<Bot>>) {
      WalkBots(field, out);
      part = nullptr;
    } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> || std::is_same_v<T, float>) {
      // Compared as text, since equal literals need not share an address. Rows of one part must
      // stand together in the table: a part that is left and resumed gets a second line with the
      // same label.
      if (part == nullptr || std::strcmp(part, row.part) != 0) out.Part(0, row.part, -1);
      part = row.part;
      out.Field(row.label, field);
    } else {
      assert(false && "a hashed row of a type the hash does not take");
    }
  });
}

template <typename Out>
void WalkMatch(const Game& game, Out& out) {
  // A lockstep match walks every player, each with its own look: which one is local differs
  // between the machines of one match. A single-player match has its player and the camera's look.
  if (game.lockstep) {
    out.Part(0, "players", -1);
    out.Field("count", uint32_t(game.players.size()));
    int index = 0;
    for (const Player* player : game.players) {
      WalkPlayer(out, player, index);
      // WalkPlayer ends inside a bomb slot, so a new part is needed here; at depth 1 it is
      // labelled "player 0 look".
      out.Part(1, "look", -1);
      out.Field("yaw", player->yaw);
      out.Field("pitch", player->pitch);
      out.Field("robotsKilled", player->robotsKilled);
      out.Field("timeSurvived", player->timeSurvived);
      out.Field("shieldUntil", player->shieldUntil);
      ++index;
    }
  } else if (const Player* player = game.player) {
    // With no player, nothing is written, not even a marker.
    WalkPlayer(out, player, 0);
  }
  out.Part(0, "robots", -1);
  out.Field("count", uint32_t(game.robots.size()));
  int index = 0;
  for (const Robot* robot : game.robots) {
    out.Part(0, "robot", index++);
    out.Body(robot->body);
    out.Field("health", robot->health);
    out.Field("state", int32_t(robot->state));
    WalkBombs(out, robot->bombs);
  }
  out.Part(0, "pickups", -1);
  out.Field("count", uint32_t(game.pickups.size()));
  index = 0;
  for (const Pickup* pickup : game.pickups) {
    out.Part(0, "pickup", index++);
    out.Body(pickup->body);
    out.Field("kind", pickup->pickupKind);
  }
  out.Part(0, "crates", -1);
  out.Field("count", uint32_t(game.level.crates.size()));
  index = 0;
  for (const Crate* crate : game.level.crates) {
    out.Part(0, "crate", index++);
    out.Body(crate->body);
  }
  WalkGameFields(game, out);
  out.Part(0, "generator", -1);
  // Two matches whose bodies still agree can already differ in how many numbers they have drawn;
  // this value can show it before anything moves differently.
  out.Field("next", int32_t(PeekRandom()));
}

struct Hasher {
  // The hash of no bytes is FNV-1a's starting value; each Add continues from the result so far.
  uint64_t value = Fnv1a(nullptr, 0);

  template <typename T>
  void Add(T v) {
    // Takes the value's bytes as they lie in memory, so its width counts, and 0.0 and -0.0 hash
    // differently.
    value = Fnv1a(&v, sizeof(v), value);
  }
  void AddVector(const dReal* v) {
    // Widened to double so that the width does not depend on ODE's dReal. The fourth element of an
    // ODE vector is padding and is left out.
    for (int i = 0; i < 3; ++i) Add(double(v[i]));
  }

  void Part(int, const char*, int) {}
  template <typename T>
  void Field(const char*, T v) {
    Add(v);
  }
  void Body(dBodyID body) {
    if (body == nullptr) {
      Add(uint8_t(0));
      return;
    }
    // A leading 1 sets a live body apart from a missing one's 0; with nine doubles it adds 73
    // bytes. Orientation is not among them.
    Add(uint8_t(1));
    AddVector(dBodyGetPosition(body));
    AddVector(dBodyGetLinearVel(body));
    AddVector(dBodyGetAngularVel(body));
  }
};

// Every value written so that any two that differ read differently (17 digits for a double, 9
// for a float).
struct PartWriter {
  std::vector<std::string> lines;
  std::string labels[3];  // the current part's owners by depth

  void Part(int depth, const char* kind, int index) {
    std::string label = kind;
    if (index >= 0) label += " " + std::to_string(index);
    // Builds on the owner's label one depth up, so the owner must have been begun first: "robot
    // 3", then "robot 3 slot 0", then "robot 3 slot 0 bomb 0". Depth goes no further than 2, the
    // last of `labels`.
    if (depth > 0) label = labels[depth - 1] + " " + label;
    labels[depth] = label;
    lines.push_back(label + ":");
  }
  // These three overloads are the types a walk should pass; a size_t or double would be ambiguous
  // here, hence the casts at the calls.
  void Field(const char* name, int32_t v) { Append(name, std::to_string(v)); }
  void Field(const char* name, uint32_t v) { Append(name, std::to_string(v)); }
  void Field(const char* name, float v) { Append(name, Number("%.9g", v)); }
  void Body(dBodyID body) {
    if (body == nullptr) {
      Append("gone", "");
      return;
    }
    AppendVector("position", dBodyGetPosition(body));
    AppendVector("velocity", dBodyGetLinearVel(body));
    AppendVector("spin", dBodyGetAngularVel(body));
  }

  void Append(const char* name, const std::string& value) {
    // Needs a line to add to: Part must come before the first Field or Body.
    lines.back() += std::string(" ") + name;
    if (!value.empty()) lines.back() += " " + value;
  }
  void AppendVector(const char* name, const dReal* v) {
    Append(name, Number("%.17g", v[0]) + " " + Number("%.17g", v[1]) + " " + Number("%.17g", v[2]));
  }
  static std::string Number(const char* format, double v) {
    // The longest "%.17g" text is 24 characters, as in a negative number with a three-digit
    // exponent, plus the terminator.
    char text[40];
    std::snprintf(text, sizeof text, format, v);
    return text;
  }
};

}  // namespace

uint64_t MatchHash(const Game& game) {
  Hasher hasher;
  WalkMatch(game, hasher);
  return hasher.value;
}

std::string MatchHashText(uint64_t hash) {
  char text[20];
  // Zero-padded to a fixed width: 0x1f reads 000000000000001f.
  std::snprintf(text, sizeof(text), "%016" PRIx64, hash);
  return text;
}

void PrintMatchHash(uint64_t hash) {
  std::printf("Match hash: %s\n", MatchHashText(hash).c_str());
  // Flushed so that a program reading through a pipe gets the line at once.
  std::fflush(stdout);
}

std::vector<std::string> MatchParts(const Game& game) {
  PartWriter writer;
  WalkMatch(game, writer);
  return writer.lines;
}

namespace {

// Cuts at the first colon, so no part's kind may contain one. A line without a colon is its own
// label.
std::string LabelOf(const std::string& line) { return line.substr(0, line.find(':')); }

}  // namespace

std::vector<std::string> DiffMatchParts(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::map<std::string, const std::string*> afterByLabel;
  // Points into `after`, which outlives the map. Where a label occurs twice, its last line is the
  // one kept.
  for (const std::string& line : after) afterByLabel[LabelOf(line)] = &line;
  std::vector<std::string> diff;
  for (const std::string& line : before) {
    const auto found = afterByLabel.find(LabelOf(line));
    if (found != afterByLabel.end() && *found->second == line) continue;
    // A robot whose health fell gives "- robot 1: health 50" and then "+ robot 1: health 40"; a
    // robot missing from `after` gives only the first.
    diff.push_back("- " + line);
    if (found != afterByLabel.end()) diff.push_back("+ " + *found->second);
  }
  std::set<std::string> beforeLabels;
  for (const std::string& line : before) beforeLabels.insert(LabelOf(line));
  for (const std::string& line : after) {
    if (beforeLabels.count(LabelOf(line)) == 0) diff.push_back("+ " + line);
  }
  return diff;
}
