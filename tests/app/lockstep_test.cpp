// Lockstep matches: every player's input applied tick by tick at tick clock times, the same match
// on every machine whichever player is local there.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/match_hash.h"
#include "net/desync_report.h"
#include "gameplay/random.h"
#include "model/model.h"
#include "app/fingerprint.h"
#include "tests/app/field_bytes.h"
#include "tests/app/game_fixture.h"
#include "tests/app/lockstep_arena.h"
#include "tests/level/level_fixture.h"
#include "tests/render/gl_context.h"

namespace {

constexpr double kCrateMoved = 5.0;  // world units; a crate settling on the floor moves far less
constexpr double kRobotMoved = 1.0;

class Lockstep : public LockstepArenaTest {};

// A wall across world x 0..60, y 0..40 at world z, seen from both sides.
MeshDesc WallAt(float z) {
  MeshDesc mesh;
  mesh.name = "Wall";
  // File axes: world (x, y, z) is the file's (-x, z, y).
  mesh.positions = {0, z, 0, -60, z, 0, -60, z, 40, 0, z, 40};
  mesh.faces = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
  return mesh;
}

// Players 2 to 4 start where the arena marks them, in the marks' order; each one without a mark
// takes the next place beside the first where a player fits and can get to from the first start,
// and past those the next one up, so that no two share a place.
TEST_F(Lockstep, OtherStartsAreTheMarksThenClearPlacesBesideTheFirst) {
  struct Case {
    const char* what;
    int marks;                 // of "Player2", "Player3", "Player4", in that order
    std::vector<float> walls;  // world z of each wall
    float expected[3][3];      // players 2, 3, 4
  } cases[] = {
      {"all marked", 3, {10}, {{-40, 15, 60}, {-50, 15, 70}, {-60, 15, 80}}},
      {"one marked", 1, {}, {{-40, 15, 60}, {30, 15, 20}, {30, 15, -20}}},
      {"open arena", 0, {}, {{30, 15, 20}, {30, 15, -20}, {30, 27, 0}}},
      {"wall on the right", 0, {10}, {{30, 15, -20}, {30, 27, 0}, {30, 39, 0}}},
      {"a wall too close on the right", 0, {23}, {{30, 15, -20}, {30, 27, 0}, {30, 39, 0}}},
      {"walls on both sides", 0, {10, -10}, {{30, 27, 0}, {30, 39, 0}, {30, 51, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneDesc scene;
    for (float z : c.walls) scene.meshes.push_back(WallAt(z));
    for (int i = 0; i < c.marks; ++i) {
      const float at = float(10 * i);
      scene.lights.push_back(Light(otherStartNames[i], 40 + at, 60 + at, 15));
    }
    ForgetArena();
    ASSERT_TRUE(::LoadArena(game.level, folder, scene));
    Start(4, 0);
    const float first[3] = {30, 15, 0};
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(Position(game.players[0])[axis], first[axis], 1e-6);
      for (int other = 0; other < 3; ++other) {
        EXPECT_NEAR(Position(game.players[size_t(other) + 1])[axis], c.expected[other][axis], 1e-6)
            << "player " << other + 2 << " axis " << axis;
      }
    }
  }
}

// THE property of a lockstep match: the machines of a match of four, each with another player
// local, run the same match, tick for tick, though their cameras, HUDs and listeners follow
// different players (and one of them watches another, once its player is dead).
TEST_F(Lockstep, EveryTickHashesAlikeWhicheverPlayerIsLocal) {
  constexpr uint32_t kTicks = 420;
  constexpr uint32_t kGuestDies = 240;  // from then on the guest's machine watches a living player
  std::vector<uint64_t> hashes[kMaxPlayers];
  int bombsSeen[kMaxPlayers] = {};
  for (int local = 0; local < kMaxPlayers; ++local) {
    SCOPED_TRACE("local player " + std::to_string(local));
    LoadArena();
    Start(kMaxPlayers, local);
    ASSERT_EQ(game.robots.size(), 2u);
    // Each machine's own view: it must not reach the match.
    game.camera.yaw = -1.0f + 1.2f * float(local);
    for (uint32_t tick = 1; tick <= kTicks && game.state == GameState::Playing; ++tick) {
      PlayerInput inputs[kMaxPlayers];
      for (int player = 0; player < kMaxPlayers; ++player) inputs[player] = ScriptedInput(player, tick);
      if (tick == kGuestDies) game.players[1]->health = 0;
      game.RunTick(tick, inputs);
      hashes[local].push_back(MatchHash(game));
      for (const Robot* robot : game.robots) bombsSeen[local] += int(robot->bombs[0].size());
      if (local == 1 && game.players[1]->dead) {
        ASSERT_NE(game.WatchedPlayer(), game.players[1]) << "the dead guest watches another";
        ASSERT_FALSE(game.WatchedPlayer()->dead) << "the dead guest watches a living player";
      }
    }
    EXPECT_GE(game.players[0]->bombsThrown[0] + game.players[0]->bombsThrown[1], 2);
    EXPECT_GT(game.players[1]->bombsThrown[1], 0);
    EXPECT_TRUE(game.players[1]->dead);
  }
  EXPECT_GT(bombsSeen[0], 0) << "the robots never threw: the match is too quiet to tell anything";
  for (int local = 1; local < kMaxPlayers; ++local) {
    ASSERT_EQ(hashes[0].size(), hashes[local].size());
    for (size_t i = 0; i < hashes[0].size(); ++i) {
      ASSERT_EQ(hashes[0][i], hashes[local][i]) << "machine " << local << " parts at tick " << i + 1;
    }
  }
}

// The build's fingerprint is one match played the same way each time it is taken, and the game
// around it is as it was: every field of the game, the generator, and a match started afterwards
// hashes as one started without it.
TEST_F(Lockstep, TheBuildsFingerprintIsTheSameEachTimeAndLeavesTheGameAsItWas) {
  auto matchHashAfter = [&](uint32_t ticks) {
    Start(2, 0);
    for (uint32_t tick = 1; tick <= ticks; ++tick) {
      const PlayerInput inputs[kMaxPlayers] = {ScriptedInput(0, tick), ScriptedInput(1, tick)};
      game.RunTick(tick, inputs);
    }
    return MatchHash(game);
  };
  LoadArena();
  const uint64_t alone = matchHashAfter(90);
  game.ClearMatch();
  game.CreateWorld();
  game.state = GameState::Menu;
  game.lockstep = false;
  game.camera.yaw = 0.7f;
  game.hud.displayedWeapon = 0;
  game.hud.displayedAmmo = 3;
  game.hud.spinAngle = 40;
  SeedRandom(5);
  const RandomState before = SaveRandom();
  const std::vector<unsigned char> menu = GameBytes(game);
  testing::internal::CaptureStdout();
  const uint64_t first = BuildFingerprint(game);
  const uint64_t second = BuildFingerprint(game);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(first, second);
  // Every field but the match's objects (a new empty world) as it was: the ticks run, the versus.
  EXPECT_EQ(ChangesOutside(menu, GameBytes(game), RowSpans(game), kFieldObjects), std::vector<std::string>());
  EXPECT_EQ(game.state, GameState::Menu);
  EXPECT_FALSE(game.lockstep);
  EXPECT_EQ(game.camera.yaw, 0.7f);
  EXPECT_EQ(game.hud.displayedWeapon, 0) << "the fingerprint's player changed weapon";
  EXPECT_EQ(game.hud.displayedAmmo, 3);
  EXPECT_EQ(game.hud.spinAngle, 40) << "the menu's model turned while the fingerprint's match ran";
  EXPECT_TRUE(game.players.empty() && game.robots.empty() && game.pickups.empty());
  EXPECT_NE(game.world, nullptr) << "the menu's empty world";
  const RandomState after = SaveRandom();
  EXPECT_EQ(std::memcmp(before.words, after.words, sizeof(before.words)), 0);
  EXPECT_EQ(before.front, after.front);
  EXPECT_EQ(matchHashAfter(90), alone);
}

// The sample arena marks no other start: players 2 to 4 start beside the first by the fallback,
// each at its own place, clear of the others and of the arena.
TEST_F(Lockstep, OnTheSampleArenaFourPlayersStartApart) {
  REQUIRE_GL();
  ASSERT_NO_FATAL_FAILURE(LoadSampleArena(false));
  ASSERT_TRUE(game.level.otherStarts.empty());
  Start(4, 0);
  ASSERT_EQ(game.players.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const dReal* at = Position(game.players[i]);
    dGeomID sphere = dCreateSphere(nullptr, kPlayerRadius);
    dGeomSetPosition(sphere, at[0], at[1], at[2]);
    dContactGeom contact;
    EXPECT_EQ(dCollide(sphere, game.level.triMeshGeom, 1, &contact, sizeof(contact)), 0) << "player " << i + 1;
    dGeomDestroy(sphere);
    for (size_t j = 0; j < i; ++j) {
      const dReal* other = Position(game.players[j]);
      const dReal apart = std::sqrt((at[0] - other[0]) * (at[0] - other[0]) + (at[1] - other[1]) * (at[1] - other[1]) +
                                    (at[2] - other[2]) * (at[2] - other[2]));
      EXPECT_GE(apart, 2 * kPlayerRadius) << "players " << j + 1 << " and " << i + 1;
    }
  }
}

// Idle players of a match of several on the sample arena start beside each other, where the robots'
// first throws land 2 s in: the shield takes that first volley, which alone a player would take.
TEST_F(Lockstep, OnTheSampleArenaTheRobotsFirstVolleyHurtsNobodyOfSeveral) {
  REQUIRE_GL();
  EmptyModelsAfterwards emptyModelsAfterwards;
  ASSERT_NO_FATAL_FAILURE(LoadSampleArena(true));
  for (int count = 2; count <= kMaxPlayers; ++count) {
    SCOPED_TRACE(testing::Message() << count << " players");
    game.versus.Begin(VersusRules(), count);
    Start(count, 0);
    PlayerInput inputs[kMaxPlayers];
    testing::internal::CaptureStdout();
    uint32_t tick = 0;
    for (; tick < kShieldTicks - 1; ++tick) game.RunTick(tick, inputs);
    for (const Player* each : game.players) EXPECT_EQ(each->health, 100) << each->name;
    // Then they are fair game: the robots go on throwing at them.
    int hurt = 0;
    for (; tick < 10 * kTicksPerSecond && hurt == 0; ++tick) {
      game.RunTick(tick, inputs);
      for (const Player* each : game.players) hurt += each->health < 100 ? 1 : 0;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_GT(hurt, 0) << "nobody hurt in 10 s";
  }
}

// A player who comes back in versus is shielded as at the start, for as long, then hurt again.
TEST_F(Lockstep, AVersusRespawnIsShieldedAsTheStartIs) {
  LoadArena();
  game.versus.Begin(VersusRules{true, false, kDefaultScoreLimit, kDefaultTimeLimit}, 2);
  Start(2, 0);
  PlayerInput inputs[kMaxPlayers];
  testing::internal::CaptureStdout();
  uint32_t tick = 0;
  auto runTo = [&](uint32_t end, int selfKiller) {
    for (; tick < end; ++tick) {
      inputs[1].actions = int(tick) == selfKiller ? kActionSelfKill : 0;
      game.RunTick(tick, inputs);
    }
  };
  // A blast beside a player, its damage read at once: the frame's death check comes later.
  auto blastHurts = [&](int victim) {
    Player* each = game.players[size_t(victim)];
    const int before = each->health;
    const dReal* at = dBodyGetPosition(each->body);
    Detonate(MakeBomb(BombType::PipeBomb, float(at[0]) + 8, float(at[1]), float(at[2])));
    const bool hurt = each->health < before;
    each->health = before;
    return hurt;
  };
  EXPECT_FALSE(blastHurts(0)) << "at the start";
  runTo(kShieldTicks + 60, int(kShieldTicks));
  ASSERT_TRUE(game.players[1]->dead);
  EXPECT_TRUE(blastHurts(0)) << "the start's shield is over";
  runTo(kShieldTicks + 60 + uint32_t(kRespawnDelay * kTicksPerSecond), -1);
  ASSERT_FALSE(game.players[1]->dead) << "not back";
  EXPECT_FALSE(blastHurts(1)) << "just back";
  runTo(tick + kShieldTicks, -1);
  EXPECT_TRUE(blastHurts(1)) << "back for 3 s";
  testing::internal::GetCapturedStdout();
}

// In versus another player's name tag shows only where the arena leaves it in sight of the eye; in
// co-op, where nobody hides from anybody, always.
TEST_F(Lockstep, AVersusNameTagShowsOnlyInSight) {
  struct Case {
    const char* what;
    bool versus;
    bool wall;  // across the line between the two starts
    bool shown;
  } cases[] = {
      {"versus, behind a wall", true, true, false},
      {"versus, in the open", true, false, true},
      {"co-op, behind a wall", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneDesc scene;
    if (c.wall) scene.meshes.push_back(WallAt(10));
    scene.lights.push_back(Light(otherStartNames[0], -30, 30, 15));  // world (30, 15, 30)
    ForgetArena();
    ASSERT_TRUE(::LoadArena(game.level, folder, scene));
    game.versus.Begin(VersusRules{c.versus, false, kDefaultScoreLimit, kDefaultTimeLimit}, 2);
    Start(2, 0);
    game.UpdateCamera();
    EXPECT_EQ(game.NameTagShown(*game.players[1]), c.shown);
  }
}

// A dead versus player's view from behind and above the one it watches stays on the near side of
// the arena's walls: on Lattice every start lies in a corner, its back to a wall.
TEST_F(Lockstep, OnLatticeTheWatchingEyeStaysOutOfTheWalls) {
  REQUIRE_GL();
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
  ASSERT_EQ(chdir(VEXBOLT_RUN_DIR), 0);
  game.LoadLevel("lattice.level");
  ASSERT_EQ(chdir(here), 0);
  for (int local = 0; local < kMaxPlayers; ++local) {
    SCOPED_TRACE(testing::Message() << "player " << local + 1 << " ends itself");
    game.versus.Begin(VersusRules{true, false, kDefaultScoreLimit, kDefaultTimeLimit}, kMaxPlayers);
    Start(kMaxPlayers, local);
    PlayerInput inputs[kMaxPlayers];
    inputs[local].actions = kActionSelfKill;
    testing::internal::CaptureStdout();
    game.RunTick(0, inputs);
    inputs[local].actions = 0;
    game.RunTick(1, inputs);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(game.WatchedPlayer(), nullptr);
    const Vec3 eye = game.camera.eye, center = game.camera.center;
    const float from[3] = {center.x, center.y, center.z}, to[3] = {eye.x, eye.y, eye.z};
    const float apart = std::sqrt((eye.x - center.x) * (eye.x - center.x) + (eye.y - center.y) * (eye.y - center.y) +
                                  (eye.z - center.z) * (eye.z - center.z));
    EXPECT_GE(game.level.ClearReach(from, to), apart) << "a wall between the eye and the one watched";
    // Nothing of the arena within the near plane's reach of the eye.
    dGeomID near = dCreateSphere(nullptr, game.camera.zNear);
    dGeomSetPosition(near, eye.x, eye.y, eye.z);
    dContactGeom contact;
    EXPECT_EQ(dCollide(near, game.level.triMeshGeom, 1, &contact, sizeof(contact)), 0);
    dGeomDestroy(near);
  }
}

// The fingerprint's match is short, yet has what tells builds apart: throws, a pipe bomb's bounces
// and blast, a crate flung by that blast, and robots on the move.
TEST_F(Lockstep, TheFingerprintsShortMatchThrowsBouncesBlastsACrateAndRunsRobots) {
  // The sample arena, where the fingerprint is taken in play; its level file names the arena
  // relative to the run folder. Loading it builds its textures: GL is needed.
  REQUIRE_GL();
  // The game's models too: a bomb's body is the size of its model.
  EmptyModelsAfterwards emptyModelsAfterwards;
  ASSERT_NO_FATAL_FAILURE(LoadSampleArena(true));
  testing::internal::CaptureStdout();
  StartFingerprintMatch(game);
  ASSERT_FALSE(game.level.GetCrates().empty());
  const Crate* crate = game.level.GetCrates()[0];
  const std::vector<dReal> cratePlaced(Position(crate), Position(crate) + 3);
  std::vector<std::vector<dReal>> robotStarts;
  for (const Robot* robot : game.robots) robotStarts.emplace_back(Position(robot), Position(robot) + 3);
  ASSERT_FALSE(robotStarts.empty());
  PlayFingerprintMatch(game);
  testing::internal::GetCapturedStdout();

  auto distance = [](const dReal* a, const std::vector<dReal>& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
  };
  int thrown = 0;
  const Bomb* wentOff = nullptr;
  for (const Player* each : game.players) {
    thrown += each->bombsThrown[0] + each->bombsThrown[1];
    for (const Bomb* bomb : each->bombs[0]) {
      // Gone off on its fourth contact: it bounced first (one that fell out of the arena does not count).
      if (wentOff == nullptr && bomb->state != BombState::Live && bomb->contactCount >= 4) wentOff = bomb;
    }
  }
  EXPECT_GT(thrown, 0);
  ASSERT_NE(wentOff, nullptr) << "no pipe bomb bounced until it went off";
  EXPECT_GT(distance(Position(crate), cratePlaced), kCrateMoved) << "the blast left the crate where it was";
  for (size_t i = 0; i < robotStarts.size(); ++i) {
    EXPECT_GT(distance(Position(game.robots[i]), robotStarts[i]), kRobotMoved) << "robot " << i << " stood still";
  }
}

// Rebound keys gather the actions of their new binding and the old keys none; a mouse button bound
// to a movement is held as a key is.
TEST_F(Lockstep, ReboundKeysGatherTheirActions) {
  Start(2, 1);
  KeyBindings& keys = game.settings.keys;
  keys.key[int(KeyAction::Hover)] = 'h';
  keys.key[int(KeyAction::Throw)] = 't';
  keys.key[int(KeyAction::Forward)] = MouseKey(GLUT_MIDDLE_BUTTON);
  game.Keyboard('z');
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN);
  game.mouseButton(GLUT_LEFT_BUTTON, GLUT_UP);
  game.Keyboard('w');
  EXPECT_EQ(game.TakeLocalInput().actions, 0);
  game.Keyboard('h');
  game.Keyboard('t');
  game.mouseButton(GLUT_MIDDLE_BUTTON, GLUT_DOWN);
  const PlayerInput input = game.TakeLocalInput();
  EXPECT_EQ(input.actions, kActionHover | kActionThrow);
  EXPECT_EQ(input.held, kHoldForward);
}

// In a lockstep match the handlers gather the local player's actions for the next tick instead of
// acting; TakeLocalInput hands them over with the keys held and the camera's look.
TEST_F(Lockstep, HandlersGatherTheLocalInput) {
  Start(2, 1);
  Player* local = game.player;
  ASSERT_EQ(local, game.players[1]);
  struct Case {
    const char* what;
    void (*act)(Game&);
    uint8_t actions;
  } cases[] = {
      {"1", [](Game& g) { g.Keyboard('1'); }, kActionWeapon1},
      {"2", [](Game& g) { g.Keyboard('2'); }, kActionWeapon2},
      {"z", [](Game& g) { g.Keyboard('z'); }, kActionHover},
      {"p", [](Game& g) { g.Keyboard('p'); }, kActionSelfKill},
      {"left click",
       [](Game& g) {
         g.mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN);
         g.mouseButton(GLUT_LEFT_BUTTON, GLUT_UP);
       },
       kActionThrow},
      {"right button", [](Game& g) { g.mouseButton(GLUT_RIGHT_BUTTON, GLUT_DOWN); }, kActionSwapWeapon},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act(game);
    EXPECT_EQ(game.TakeLocalInput().actions, c.actions);
    EXPECT_EQ(game.TakeLocalInput().actions, 0) << "taken once";
  }
  // Nothing acted on the player itself.
  EXPECT_EQ(local->health, 100);
  EXPECT_EQ(local->weapon, 0);
  EXPECT_EQ(local->hoverHeight, 15.0f);
  EXPECT_EQ(local->bombsThrown[0], 0);
  game.Keyboard('w');
  game.Keyboard('d');
  game.camera.yaw = 1.25f;
  game.camera.pitch = -0.5f;
  const PlayerInput input = game.TakeLocalInput();
  EXPECT_EQ(input.held, kHoldForward | kHoldRight);
  EXPECT_EQ(input.yaw, 1.25f);
  EXPECT_EQ(input.pitch, -0.5f);

  game.Keyboard(27);
  EXPECT_EQ(game.state, GameState::Menu);
}

// The self-kill action ends its player on the tick it comes with, on every machine as its input
// reaches them: in versus scoring -1, in co-op out to watch the others while they play on.
TEST_F(Lockstep, TheSelfKillActionEndsItsPlayerScoringMinusOneInVersus) {
  LoadArena();
  for (const bool versus : {true, false}) {
    for (const bool withBit : {true, false}) {
      SCOPED_TRACE(testing::Message() << "versus " << versus << ", bit " << withBit);
      game.versus.Begin(VersusRules{versus, false, kDefaultScoreLimit, kDefaultTimeLimit}, 2);
      Start(2, 0);
      PlayerInput inputs[kMaxPlayers];
      testing::internal::CaptureStdout();
      for (uint32_t tick = 0; tick < 20; ++tick) {
        inputs[1].actions = withBit && tick == 10 ? kActionSelfKill : 0;
        game.RunTick(tick, inputs);
      }
      const std::string said = testing::internal::GetCapturedStdout();
      EXPECT_EQ(game.state, GameState::Playing);
      EXPECT_FALSE(game.players[0]->dead);
      // A versus player is back only after its wait; the shield does not stop its own hand.
      EXPECT_EQ(game.players[1]->dead, withBit);
      EXPECT_EQ(game.versus.scores[1].score, versus && withBit ? -1 : 0);
      EXPECT_EQ(game.versus.scores[1].deaths, versus && withBit ? 1 : 0);
      EXPECT_EQ(game.versus.scores[0].score, 0);
      EXPECT_EQ(said.find("Versus: Guest got themselves\n") != std::string::npos, versus && withBit) << said;
    }
  }
}

// A lockstep match of one player is the single-player match given the same clock and input.
TEST_F(Lockstep, OnePlayerPlaysLikeTheSinglePlayerMatch) {
  constexpr uint32_t kTicks = 300;
  struct End {
    dReal player[3];
    std::vector<dReal> robots;
    int next;
  } ends[2];
  for (int lockstep = 0; lockstep < 2; ++lockstep) {
    LoadArena();
    if (lockstep == 1) {
      Start(1, 0);
    } else {
      SeedRandom(11);
      testing::internal::CaptureStdout();
      game.state = GameState::Playing;
      game.StartMatch();
      testing::internal::GetCapturedStdout();
    }
    for (uint32_t tick = 1; tick <= kTicks; ++tick) {
      const PlayerInput input = ScriptedInput(0, tick);
      if (lockstep == 1) {
        game.RunTick(tick, &input);
        continue;
      }
      // The same input through the keys and the pointer, the clock at the tick's time.
      game.camera.yaw = input.yaw;
      game.camera.pitch = input.pitch;
      for (unsigned char key : {'w', 's', 'a', 'd'}) game.KeyUp(key);
      if (input.held & kHoldForward) game.Keyboard('w');
      if (input.held & kHoldBack) game.Keyboard('s');
      if (input.held & kHoldLeft) game.Keyboard('a');
      if (input.actions & kActionHover) game.Keyboard('z');
      if (input.actions & kActionWeapon2) game.Keyboard('2');
      if (input.actions & kActionThrow) {
        game.mouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN);
        game.mouseButton(GLUT_LEFT_BUTTON, GLUT_UP);
      }
      FakeHost::nowMs = 1000 + int(TickClockMs(tick));
      game.Update();
    }
    End& end = ends[lockstep];
    for (int axis = 0; axis < 3; ++axis) end.player[axis] = Position(game.player)[axis];
    for (const Robot* robot : game.robots) end.robots.insert(end.robots.end(), Position(robot), Position(robot) + 3);
    end.next = PeekRandom();
  }
  for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(ends[0].player[axis], ends[1].player[axis]) << axis;
  EXPECT_EQ(ends[0].robots, ends[1].robots);
  EXPECT_EQ(ends[0].next, ends[1].next);
}

// The state a desync report lists part by part: the same on both machines of one match, whichever
// player is local; one robot moved a hair's breadth on one of them, and a plain diff of the two
// machines' reports begins at that robot.
TEST_F(Lockstep, DesyncReportsDifferFirstAtThePartThatDiffers) {
  constexpr uint32_t kTicks = 120;
  constexpr int kSides = 2;
  std::vector<std::string> parts[kSides];
  uint64_t hashes[kSides] = {};
  for (int local = 0; local < kSides; ++local) {
    LoadArena();
    Start(2, local);
    for (uint32_t tick = 1; tick <= kTicks; ++tick) {
      PlayerInput inputs[kMaxPlayers] = {ScriptedInput(0, tick), ScriptedInput(1, tick)};
      game.RunTick(tick, inputs);
    }
    ASSERT_EQ(game.robots.size(), 2u);
    if (local == 1) {
      EXPECT_EQ(MatchParts(game), parts[0]) << "the machines' listings differ before anything parts them";
      const dReal* at = Position(game.robots[1]);
      dBodySetPosition(game.robots[1]->body, at[0], at[1], std::nextafter(at[2], 1e9));
    }
    parts[local] = MatchParts(game);
    hashes[local] = MatchHash(game);
  }
  ASSERT_NE(hashes[0], hashes[1]);
  for (const char* part : {"players:", "player 1:", "player 1 look:", "robot 1:", "crate 0:", "clock:", "generator:"}) {
    EXPECT_NE(std::find_if(parts[0].begin(), parts[0].end(),
                           [part](const std::string& line) { return line.rfind(part, 0) == 0; }),
              parts[0].end())
        << "no line for " << part;
  }

  std::string paths[kSides];
  for (int side = 0; side < kSides; ++side) {
    DesyncReport report;
    report.match = 3;
    report.tick = kTicks;
    report.playerCount = 2;
    report.hashes[0] = hashes[0];
    report.hashes[1] = hashes[1];
    report.parts = parts[side];
    ASSERT_TRUE(WriteDesyncReport(folder.path, DesyncReportName(3, kTicks, side == 0), report, &paths[side]));
  }
  FILE* diff = popen(("diff " + paths[0] + " " + paths[1]).c_str(), "r");
  ASSERT_NE(diff, nullptr);
  char line[1024] = {};
  std::string first;
  while (first.empty() && std::fgets(line, sizeof line, diff) != nullptr) {
    if (line[0] == '<') first = line;
  }
  pclose(diff);
  EXPECT_EQ(first.rfind("< robot 1: position ", 0), 0u) << first;
}

// A versus match on a floor with the guest marked 20 units ahead of the host: the host's pipe bomb,
// thrown straight ahead once the start's shield is over, kills the guest (the end-to-end test's arena
// does the same); with a score limit of 1 that ends the match with the host the winner, to one hash
// whichever player is local.
TEST_F(Lockstep, AThrownBombEndsAVersusMatchAtItsScoreLimit) {
  SceneDesc scene;
  scene.meshes.push_back(Floor(3000));
  scene.lights.push_back(Light("Player2", -50, 0, 15));  // file axes: world (x, y, z) is (-x, z, y)
  ASSERT_TRUE(::LoadArena(game.level, folder, scene));
  // The throw's tick and the host's aim (radians) as the end-to-end test may give them: its click
  // comes some time after the shield, and stray pointer motion at the least sensitivity turns the
  // look by a few hundredths at most.
  struct Throw {
    uint32_t tick;
    float yaw, pitch;
  };
  const Throw throws[] = {{kShieldTicks, 0, 0}, {300, 0.03f, -0.03f}, {450, -0.03f, 0.03f}, {600, 0, 0}};
  uint64_t hashes[2] = {};
  for (int local = 0; local < 2; ++local) {
    for (const Throw& t : throws) {
      SCOPED_TRACE(testing::Message() << "local " << local << ", thrown at tick " << t.tick << " yaw " << t.yaw);
      game.versus.Begin(VersusRules{true, false, 1, kDefaultTimeLimit}, 2);
      Start(2, local);
      PlayerInput inputs[kMaxPlayers];
      inputs[0].yaw = t.yaw;
      inputs[0].pitch = t.pitch;
      uint32_t tick = 0;
      for (; tick < t.tick + 60 && game.state == GameState::Playing; ++tick) {
        inputs[0].actions = tick == t.tick ? kActionThrow : 0;
        game.RunTick(tick, inputs);
      }
      EXPECT_EQ(game.state, GameState::End);
      EXPECT_EQ(game.versus.winner, 0);
      EXPECT_EQ(game.versus.scores[0].score, 1);
      EXPECT_EQ(game.versus.scores[1].deaths, 1);
      EXPECT_EQ(game.versus.killLine, "Host got Guest with a pipe bomb");
      EXPECT_GT(game.players[0]->health, 0);
      if (t.tick == 600) hashes[local] = MatchHash(game);
    }
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

}  // namespace
