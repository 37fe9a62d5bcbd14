// The match state saved and put back: the restored match runs the same ticks to the same hashes,
// bit for bit, with the bombs, robots and pickups made or destroyed in between coming and going.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/match_hash.h"
#include "app/match_state.h"
#include "app/versus_match.h"
#include "gameplay/versus.h"
#include "model/model.h"
#include "app/fingerprint.h"
#include "replay/sync_test.h"
#include "sound/audio.h"
#include "tests/app/field_bytes.h"
#include "tests/app/game_fixture.h"
#include "tests/render/gl_context.h"

namespace {

class MatchStateTest : public GameTest {
 protected:
  // The fingerprint's match on the sample arena with the game's models: throws, bounces, a blast
  // flinging a crate, robots at work, from its first ticks.
  void StartOnSampleArena() {
    ASSERT_NO_FATAL_FAILURE(LoadSampleArena(true));
    testing::internal::CaptureStdout();
    capturing = true;
    StartFingerprintMatch(game);
    ASSERT_FALSE(game.robots.empty());
  }
  void TearDown() override {
    if (capturing) testing::internal::GetCapturedStdout();
    for (Model& model : ModelLibrary::Instance().models) model.Clear();
    GameTest::TearDown();
  }

  // What the test itself does at some ticks, alike in both runs: a robot killed (its replacement
  // spawns in the next step), a pickup dropped, the last one taken away as if collected.
  void Happen(uint32_t tick) {
    if (tick % 7 == 3) {
      for (Robot* robot : game.robots) {
        if (robot->state != RobotState::Dead && robot->Damage(100)) break;
      }
    }
    if (tick % 5 == 1) game.SpawnPickup();
    if (tick % 5 == 4 && game.pickups.size() > 1) {
      DestroyPickup(game.pickups.back());
      game.pickups.pop_back();
    }
  }

  // Ticks first..last with the fingerprint's inputs and the test's events: each tick's hash.
  std::vector<uint64_t> Run(uint32_t first, uint32_t last) {
    std::vector<uint64_t> hashes;
    for (uint32_t tick = first; tick <= last; ++tick) {
      Happen(tick);
      const PlayerInput inputs[kMaxPlayers] = {ScriptedInput(0, tick), ScriptedInput(1, tick)};
      game.RunTick(tick, inputs);
      hashes.push_back(MatchHash(game));
    }
    return hashes;
  }

  // Every geometry of the space is the arena's or one of the match's entities, and each of those
  // has its own: nothing dangles, nothing is left over.
  void ExpectSpaceHoldsTheMatch() {
    size_t entities = game.players.size() + game.robots.size() + game.pickups.size() + game.level.crates.size();
    for (const Player* each : game.players) {
      for (const BombList& list : each->bombs) entities += list.size();
    }
    for (const Robot* each : game.robots) {
      for (const BombList& list : each->bombs) entities += list.size();
    }
    EXPECT_EQ(size_t(dSpaceGetNumGeoms(game.space)), entities + 1);
    for (int i = 0; i < dSpaceGetNumGeoms(game.space); ++i) {
      const dGeomID geom = dSpaceGetGeom(game.space, i);
      if (geom == game.level.triMeshGeom) continue;
      const PhysicsEntity* entity = EntityOf(dGeomGetBody(geom));
      ASSERT_NE(entity, nullptr) << "geometry " << i;
      EXPECT_EQ(entity->geom, geom) << "geometry " << i;
    }
  }

  bool capturing = false;  // the match's lines (robot damage) are kept off the test's output
};

// The order of the space's geometries as the entities they belong to, by kind and rank.
std::vector<std::string> GeomOwners(const Game& game) {
  std::vector<std::string> owners;
  for (int i = 0; i < dSpaceGetNumGeoms(game.space); ++i) {
    const dGeomID geom = dSpaceGetGeom(game.space, i);
    const PhysicsEntity* entity = EntityOf(dGeomGetBody(geom));
    owners.push_back(entity == nullptr ? "arena"
                                       : std::to_string(int(entity->kind)) + "/" + std::to_string(entity->bodyRank));
  }
  return owners;
}

// Saved at several points of an eventful match, run on, put back and run again: every tick's
// hash the same, the state's parts the same at the end, and the space holding the match alone.
TEST_F(MatchStateTest, RestoredMatchRunsTheSameTicksBitForBit) {
  REQUIRE_GL();
  StartOnSampleArena();
  // A pickup resting on a crate: the two bodies touch, so the step solves them together, and the
  // order the world lists them in (the pickup newer, ahead) changes the last bits of the outcome.
  ASSERT_GE(game.level.crates.size(), 2u);
  game.SpawnPickup();
  const dReal* crate = dBodyGetPosition(game.level.crates[1]->body);
  dBodySetPosition(game.pickups[0]->body, crate[0], crate[1] + kCrateSideY / 2 + 2.5, crate[2]);
  constexpr uint32_t kWindow = 20;
  uint32_t tick = 0;
  int robotsSpawned = 0;
  MatchState saved;  // one state reused at every save point
  for (uint32_t gap : {0u, 3u, 10u}) {
    Run(tick + 1, tick + gap);
    tick += gap;
    SCOPED_TRACE("saved after tick " + std::to_string(tick));
    ASSERT_TRUE(SaveMatchState(game, saved));
    const size_t robotsBefore = game.robots.size();
    const std::vector<std::string> geomsBefore = GeomOwners(game);
    const std::vector<uint64_t> first = Run(tick + 1, tick + kWindow);
    const std::vector<std::string> partsFirst = MatchParts(game);
    robotsSpawned += int(game.robots.size() - robotsBefore);

    ASSERT_TRUE(RestoreMatchState(game, saved));
    EXPECT_EQ(game.robots.size(), robotsBefore);
    EXPECT_EQ(GeomOwners(game), geomsBefore) << "the space's list as saved";
    ExpectSpaceHoldsTheMatch();
    const std::vector<uint64_t> again = Run(tick + 1, tick + kWindow);
    EXPECT_EQ(again, first);
    EXPECT_EQ(MatchParts(game), partsFirst);
    ExpectSpaceHoldsTheMatch();
    tick += kWindow;
  }
  EXPECT_GT(robotsSpawned, 0) << "no robot spawned in a window";
  int thrown = 0;
  for (const Player* each : game.players) thrown += each->bombsThrown[0] + each->bombsThrown[1];
  EXPECT_GE(thrown, 2);
  EXPECT_EQ(game.state, GameState::Playing);
}

// Put back straight after the save, the match is what it was: its parts, the space's order, every
// body's pose, motion and pending force, and the generator's next draw.
TEST_F(MatchStateTest, RestoreRightAfterSaveChangesNothing) {
  REQUIRE_GL();
  StartOnSampleArena();
  Run(1, 20);
  // The forces the frame update added after its step, for the next one.
  bool pendingForce = false;
  for (const Robot* robot : game.robots) {
    const dReal* f = dBodyGetForce(robot->body);
    pendingForce = pendingForce || f[0] != 0 || f[1] != 0 || f[2] != 0;
  }
  EXPECT_TRUE(pendingForce) << "the test sees no force between ticks";
  MatchState saved;
  ASSERT_TRUE(SaveMatchState(game, saved));
  const std::vector<std::string> parts = MatchParts(game);
  const std::vector<std::string> geoms = GeomOwners(game);
  ASSERT_TRUE(RestoreMatchState(game, saved));
  EXPECT_EQ(MatchParts(game), parts);
  EXPECT_EQ(GeomOwners(game), geoms);
  MatchState again;
  ASSERT_TRUE(SaveMatchState(game, again));
  ASSERT_EQ(again.bodies.size(), saved.bodies.size());
  for (size_t i = 0; i < saved.bodies.size(); ++i) {
    const BodyState& a = saved.bodies[i];
    const BodyState& b = again.bodies[i];
    SCOPED_TRACE("body " + std::to_string(i));
    EXPECT_EQ(std::memcmp(a.quaternion, b.quaternion, sizeof(a.quaternion)), 0);
    EXPECT_EQ(std::memcmp(a.rotation, b.rotation, sizeof(a.rotation)), 0);
    EXPECT_EQ(std::memcmp(a.force, b.force, sizeof(a.force)), 0);
    EXPECT_EQ(std::memcmp(a.torque, b.torque, sizeof(a.torque)), 0);
    EXPECT_EQ(a.enabled, b.enabled);
    EXPECT_EQ(a.gravityMode, b.gravityMode);
  }
}

// Every byte of the game that a match changes lies in a row of the field table, and the restore
// puts back every one of them outside the match's objects (which it makes anew) and the sounds it
// played: a field a match changes and the table misses, or a row not of the match, fails here by
// its place in Game.
TEST_F(MatchStateTest, EveryFieldAMatchChangesIsARowAndComesBack) {
  REQUIRE_GL();
  ASSERT_NO_FATAL_FAILURE(StartOnSampleArena());
  Run(1, 10);
  const std::vector<RowSpan> spans = RowSpans(game);
  const std::vector<unsigned char> saved = GameBytes(game);
  MatchState state;
  ASSERT_TRUE(SaveMatchState(game, state));
  const size_t robotsBefore = game.robots.size();
  Run(11, 40);
  testing::internal::GetCapturedStdout();  // the match's lines; the test's own from here
  capturing = false;
  ASSERT_GT(game.robots.size(), robotsBefore) << "no robot spawned: the entity lists did not change";
  const std::vector<unsigned char> played = GameBytes(game);
  EXPECT_EQ(ChangesOutside(saved, played, spans, 0xff), std::vector<std::string>())
      << "changed by the match, in no row";
  EXPECT_NE(ChangesOutside(saved, played, spans, kFieldObjects), std::vector<std::string>())
      << "the match changed no field of the table";
  ASSERT_TRUE(RestoreMatchState(game, state));
  EXPECT_EQ(ChangesOutside(saved, GameBytes(game), spans, kFieldObjects | kFieldPlayed), std::vector<std::string>())
      << "not put back by the restore";
}

// What the restore counts on of ODE: the arena's mesh keeps no contact history and no body
// disables itself, so nothing outside what the state holds carries over between steps.
TEST_F(MatchStateTest, TheWorldKeepsNoHiddenState) {
  REQUIRE_GL();
  StartOnSampleArena();
  for (int geomClass : {dSphereClass, dBoxClass, dCapsuleClass}) {
    EXPECT_EQ(dGeomTriMeshIsTCEnabled(game.level.triMeshGeom, geomClass), 0) << "class " << geomClass;
  }
  EXPECT_EQ(dWorldGetAutoDisableFlag(game.world), 0);
  for (const Robot* robot : game.robots) EXPECT_EQ(dBodyGetAutoDisableFlag(robot->body), 0);
}

// Restored again and again, across bombs and robots made and gone: nothing leaks (the sanitizer
// build's leak check), and the match still runs as the first time. A state of another match is
// refused.
TEST_F(MatchStateTest, RepeatedRestoresLeakNothingAndOtherMatchesAreRefused) {
  REQUIRE_GL();
  StartOnSampleArena();
  Run(1, 5);
  MatchState saved;
  ASSERT_TRUE(SaveMatchState(game, saved));
  const std::vector<uint64_t> first = Run(6, 20);
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(RestoreMatchState(game, saved));
    Run(6, 6 + uint32_t(i % 15));
  }
  ASSERT_TRUE(RestoreMatchState(game, saved));
  EXPECT_EQ(Run(6, 20), first);

  testing::internal::CaptureStderr();
  StartFingerprintMatch(game);
  EXPECT_FALSE(RestoreMatchState(game, saved));
  const std::string line = testing::internal::GetCapturedStderr();
  EXPECT_NE(line.find("another match"), std::string::npos) << line;
}

// One piece of ODE state the game changes on a body or its geometry once made (player.cpp,
// robot.cpp, bomb.cpp, world.cpp, versus.cpp): `set` writes its saved value (true) or another.
struct OdePiece {
  const char* name;
  void (*set)(dBodyID body, dGeomID geom, bool saved);
  std::vector<dReal> (*get)(dBodyID body, dGeomID geom);
};

std::vector<dReal> Values(const dReal* values, int count) { return std::vector<dReal>(values, values + count); }

const OdePiece kOdePieces[] = {
    {"position", [](dBodyID b, dGeomID, bool saved) { dBodySetPosition(b, saved ? 1.25 : -3, 2.5, 0.75); },
     [](dBodyID b, dGeomID) { return Values(dBodyGetPosition(b), 3); }},
    {"orientation",
     [](dBodyID b, dGeomID, bool saved) {
       dQuaternion q;
       dQFromAxisAndAngle(q, 0.3, 1, 0.2, saved ? 0.7 : -1.9);
       dBodySetQuaternion(b, q);
     },
     [](dBodyID b, dGeomID) {
       std::vector<dReal> both = Values(dBodyGetQuaternion(b), 4);
       const std::vector<dReal> matrix = Values(dBodyGetRotation(b), 12);
       both.insert(both.end(), matrix.begin(), matrix.end());
       return both;
     }},
    {"linear velocity", [](dBodyID b, dGeomID, bool saved) { dBodySetLinearVel(b, saved ? 0.5 : 4, -1, 2); },
     [](dBodyID b, dGeomID) { return Values(dBodyGetLinearVel(b), 3); }},
    {"angular velocity", [](dBodyID b, dGeomID, bool saved) { dBodySetAngularVel(b, 1, saved ? 0.25 : -6, 0); },
     [](dBodyID b, dGeomID) { return Values(dBodyGetAngularVel(b), 3); }},
    {"force", [](dBodyID b, dGeomID, bool saved) { dBodySetForce(b, 3, 0, saved ? 7 : -2); },
     [](dBodyID b, dGeomID) { return Values(dBodyGetForce(b), 3); }},
    {"torque", [](dBodyID b, dGeomID, bool saved) { dBodySetTorque(b, saved ? -0.5 : 9, 1, 1); },
     [](dBodyID b, dGeomID) { return Values(dBodyGetTorque(b), 3); }},
    {"mass",
     [](dBodyID b, dGeomID, bool saved) {
       dMass mass;
       dMassSetSphereTotal(&mass, saved ? 2.5 : 0.5, saved ? 0.4 : 1.5);
       dBodySetMass(b, &mass);
     },
     [](dBodyID b, dGeomID) {
       dMass mass;
       dBodyGetMass(b, &mass);
       std::vector<dReal> values = Values(mass.I, 12);
       values.push_back(mass.mass);
       return values;
     }},
    {"gravity mode", [](dBodyID b, dGeomID, bool saved) { dBodySetGravityMode(b, saved ? 0 : 1); },
     [](dBodyID b, dGeomID) { return std::vector<dReal>{dReal(dBodyGetGravityMode(b))}; }},
    {"body enabled", [](dBodyID b, dGeomID, bool saved) { saved ? dBodyDisable(b) : dBodyEnable(b); },
     [](dBodyID b, dGeomID) { return std::vector<dReal>{dReal(dBodyIsEnabled(b))}; }},
    {"geometry enabled", [](dBodyID, dGeomID g, bool saved) { saved ? dGeomDisable(g) : dGeomEnable(g); },
     [](dBodyID, dGeomID g) { return std::vector<dReal>{dReal(dGeomIsEnabled(g))}; }},
};

// Each piece of ODE state the game changes, on a sphere (a player) and a box (a crate): set, saved,
// changed, and put back as it was saved, bit for bit.
TEST_F(MatchStateTest, RestorePutsBackEveryPieceOfOdeStateTheGameChanges) {
  REQUIRE_GL();
  StartOnSampleArena();
  ASSERT_FALSE(game.level.crates.empty());
  for (const OdePiece& piece : kOdePieces) {
    for (PhysicsEntity* entity : {static_cast<PhysicsEntity*>(game.players[0]), static_cast<PhysicsEntity*>(game.level.crates[0])}) {
      SCOPED_TRACE(std::string(piece.name) + " of entity kind " + std::to_string(int(entity->kind)));
      piece.set(entity->body, entity->geom, true);
      const std::vector<dReal> saved = piece.get(entity->body, entity->geom);
      MatchState state;
      ASSERT_TRUE(SaveMatchState(game, state));
      piece.set(entity->body, entity->geom, false);
      ASSERT_NE(piece.get(entity->body, entity->geom), saved) << "the row changes nothing";
      ASSERT_TRUE(RestoreMatchState(game, state));
      EXPECT_EQ(piece.get(entity->body, entity->geom), saved);
    }
  }
}

// The sync test over ticks 1..last of a match of scripted players as a recording of them, `events`
// happening before each tick: false at the first tick that fails, with `sync.report`.
bool SyncTestTicks(Game& game, SyncTest& sync, uint32_t last, const std::function<void(uint32_t)>& events) {
  uint32_t tick = 0;
  const auto step = [&game, &tick, last, &events] {
    if (tick >= last || game.state != GameState::Playing) return false;
    ++tick;
    events(tick);
    PlayerInput inputs[kMaxPlayers];
    for (size_t i = 0; i < game.players.size(); ++i) inputs[i] = ScriptedInput(int(i), tick);
    game.RunTick(tick, inputs);
    return true;
  };
  const auto rewind = [&tick](const SyncPlace& place) { tick = uint32_t(place.next); };
  Simulation simulation(game);
  for (uint64_t frame = 1; step(); ++frame) {
    if (!sync.Check(simulation, frame, SyncPlace{tick, 0}, step, rewind)) return false;
  }
  return true;
}

// The sync test over ticks played one by one: a true restore finds every tick alike, and the
// ticks played again, or played plainly ahead, print nothing (each robot's damage line comes once,
// from the real run).
TEST_F(MatchStateTest, SyncTestPassesATrueRestoreQuietly) {
  REQUIRE_GL();
  StartOnSampleArena();
  const auto happen = [this](uint32_t tick) { Happen(tick); };
  const auto damageLines = [this] {
    const std::string printed = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    size_t lines = 0;
    for (size_t at = printed.find("robot damaged"); at != std::string::npos; at = printed.find("robot damaged", at + 1)) {
      ++lines;
    }
    return lines;
  };
  constexpr uint32_t kFrames = 30;
  for (uint32_t tick = 1; tick <= kFrames; ++tick) {
    Happen(tick);
    const PlayerInput inputs[kMaxPlayers] = {ScriptedInput(0, tick), ScriptedInput(1, tick)};
    game.RunTick(tick, inputs);
  }
  const size_t linesAlone = damageLines();
  EXPECT_GT(linesAlone, 0u);

  StartFingerprintMatch(game);
  SyncTest sync;
  sync.frames = 4;
  ASSERT_TRUE(SyncTestTicks(game, sync, kFrames, happen)) << sync.report;
  // Every frame played again once for each of the K states before it (fewer at the start).
  EXPECT_EQ(sync.checks, 0u + 1 + 2 + 3 + 4 * (kFrames - 4));
  EXPECT_EQ(damageLines(), linesAlone) << "a tick played twice printed its lines again";
}

// A restore that leaves the robots' health out is caught at the first tick whose run it changes,
// with that robot's health named: the first state put back, after the plain run, where the test
// has killed robots since; or, that first restore a true one, the state of tick 2 played again at
// tick 3, where the test kills a robot.
TEST_F(MatchStateTest, SyncTestNamesTheFrameAndPartOfABrokenRestore) {
  REQUIRE_GL();
  StartOnSampleArena();
  const struct {
    int trueRestores;  // the restores before the broken ones
    const char* report;
  } cases[] = {
      {0, "sync test: frame 1 (saved after frame 1, K = 1): put back after its plain run, it differs in:"},
      {1, "sync test: frame 3 (saved after frame 2, K = 1): played again, it differs in:"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.report);
    StartFingerprintMatch(game);
    SyncTest broken;
    broken.restore = [left = each.trueRestores](Simulation& simulation, const MatchState& state) mutable {
      Game& g = simulation.game;
      if (left-- > 0) return RestoreMatchState(g, state);
      std::vector<int32_t> health;
      for (const Robot* robot : g.robots) health.push_back(robot->health);
      const bool restored = RestoreMatchState(g, state);
      for (size_t i = 0; i < health.size() && i < g.robots.size(); ++i) g.robots[i]->health = health[i];
      return restored;
    };
    ASSERT_FALSE(SyncTestTicks(game, broken, 10, [this](uint32_t tick) { Happen(tick); }));
    EXPECT_NE(broken.report.find(each.report), std::string::npos) << broken.report;
    EXPECT_NE(broken.report.find("- robot 0: position"), std::string::npos) << broken.report;
    EXPECT_NE(broken.report.find("+ robot 0: position"), std::string::npos) << broken.report;
    EXPECT_NE(broken.report.find("health 0"), std::string::npos) << broken.report;
  }
}

// One of three players leaves a versus match, and a crate dropped into where it hovered falls
// through it. The
// sync test passes that match with a true restore. A restore that brings every geometry back into
// the physics does it alike to each state it puts back, the real run's too, so the frames played
// again meet the real ones; the plain run does not, and the report names both hashes.
TEST_F(MatchStateTest, SyncTestMeetsAPlainRunOrNamesBothHashes) {
  REQUIRE_GL();
  StartOnSampleArena();
  ASSERT_GE(game.level.crates.size(), 2u);
  constexpr uint32_t kLeaveTick = 8;
  const auto leave = [this](uint32_t tick) {
    if (tick != kLeaveTick) return;
    LeaveVersus(game, 2);
    const dReal* at = dBodyGetPosition(game.players[2]->body);
    dBodySetPosition(game.level.crates[1]->body, at[0], at[1] + kPlayerRadius + kCrateSideY / 2 - 1, at[2]);
  };
  const auto wakeGeoms = [](Simulation& simulation, const MatchState& state) {
    const bool restored = simulation.Load(state);
    for (Player* each : simulation.game.players) dGeomEnable(each->geom);
    return restored;
  };
  for (int k : {1, 8}) {
    for (bool broken : {false, true}) {
      SCOPED_TRACE("K = " + std::to_string(k) + (broken ? ", geometries enabled again" : ", a true restore"));
      VersusRules rules;
      rules.on = true;
      game.versus.Begin(rules, 3);
      SeedRandom(1);  // any: every run of the test alike
      const std::string names[kMaxPlayers] = {"One", "Two", "Three"};
      game.StartLockstepMatch(3, 0, names);
      SyncTest sync;
      sync.frames = k;
      if (broken) sync.restore = wakeGeoms;
      const bool passed = SyncTestTicks(game, sync, 60, leave);
      EXPECT_TRUE(game.versus.scores[2].left);
      EXPECT_EQ(game.state, GameState::Playing);
      if (!broken) {
        EXPECT_TRUE(passed) << sync.report;
        continue;
      }
      ASSERT_FALSE(passed);
      EXPECT_NE(sync.report.find(", a plain replay of it (no restore at all) has "), std::string::npos) << sync.report;
    }
  }
}

}  // namespace
