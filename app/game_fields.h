#pragma once
// The fields of Game that a match reads or writes, each named once with its roles. The match state's
// save and restore, the hash and the desync listing, rollback's live input and the fingerprint's
// clean-up all walk this one table, so a field the match comes to change is one row here.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/game.h"

enum FieldRole : uint8_t {
  kFieldMatch = 1,    // the match's: saved and restored with it
  kFieldLive = 2,     // the local hands and window (look, keys and buttons held, actions not yet
                      // sent): rollback keeps them across a restore of the match
  kFieldShell = 4,    // the shell's: a match sets it; put back, with the match's, after the
                      // fingerprint's match
  kFieldShown = 8,    // an effect of confirmed ticks only (the eye's shake): after guessed ticks,
                      // as the last confirmed one left it
  kFieldObjects = 16, // the match's objects (its world, entities and their lists): made by each
                      // match, saved record by record and hashed body by body by their own walks
  kFieldPlayed = 32,  // what the match's played effects left in the world (the audio channel of
                      // each voice): a restore does not take back a sound already heard
};

// When the hash and the desync listing take a row, in table order.
enum class FieldHash : uint8_t {
  Never,
  Always,
  Alone,     // a single-player match: its camera's look is the player's
  Lockstep,  // a lockstep match
};

struct FieldRow {
  const char* name;                    // its path in Game: "hud.spinAngle"
  uint8_t roles;                       // FieldRole bits; never 0
  FieldHash hash = FieldHash::Never;
  const char* part = nullptr;          // hashed: the listing's part and the value's label in it
  const char* label = nullptr;
};

// Calls visit(row, field) for every row in table order, `field` a reference into `game` of the
// row's own type. The hashed rows stand in the order the hash takes them.
template <typename GameRef, typename Visit>
void EachGameField(GameRef& game, Visit&& visit) {
#define VEXBOLT_FIELD(path, ...) visit(FieldRow{#path, __VA_ARGS__}, game.path)
  VEXBOLT_FIELD(world, kFieldObjects);
  VEXBOLT_FIELD(space, kFieldObjects);
  VEXBOLT_FIELD(contactGroup, kFieldObjects);
  VEXBOLT_FIELD(player, kFieldObjects);
  VEXBOLT_FIELD(players, kFieldObjects);
  VEXBOLT_FIELD(robots, kFieldObjects);
  VEXBOLT_FIELD(pickups, kFieldObjects);
  VEXBOLT_FIELD(level.crates, kFieldObjects);
  VEXBOLT_FIELD(camera.eye, kFieldMatch);
  VEXBOLT_FIELD(camera.center, kFieldMatch);
  VEXBOLT_FIELD(camera.up, kFieldMatch);
  VEXBOLT_FIELD(camera.yaw, kFieldMatch | kFieldLive, FieldHash::Alone, "camera", "yaw");
  VEXBOLT_FIELD(camera.pitch, kFieldMatch | kFieldLive, FieldHash::Alone, "camera", "pitch");
  VEXBOLT_FIELD(camera.shake, kFieldMatch | kFieldShown);
  VEXBOLT_FIELD(camera.jitter, kFieldMatch | kFieldShown);
  // The HUD's readings of the local player: a match sets some of them afresh, not all.
  VEXBOLT_FIELD(hud.targetHealth, kFieldMatch);
  VEXBOLT_FIELD(hud.displayedHealth, kFieldMatch);
  VEXBOLT_FIELD(hud.healthStepCarry, kFieldMatch);
  VEXBOLT_FIELD(hud.displayedAmmo, kFieldMatch);
  VEXBOLT_FIELD(hud.displayedWeapon, kFieldMatch);
  VEXBOLT_FIELD(hud.spinAngle, kFieldMatch);
  VEXBOLT_FIELD(keyDown, kFieldMatch | kFieldLive);
  VEXBOLT_FIELD(leftButtonDown, kFieldMatch | kFieldLive);
  VEXBOLT_FIELD(middleButtonDown, kFieldMatch | kFieldLive);
  VEXBOLT_FIELD(rightButtonDown, kFieldMatch | kFieldLive);
  VEXBOLT_FIELD(localActions, kFieldMatch | kFieldLive);
  // The match's window: the pointer look's centre (a recording's sizes steer a replay).
  VEXBOLT_FIELD(windowWidth, kFieldMatch | kFieldLive);
  VEXBOLT_FIELD(windowHeight, kFieldMatch | kFieldLive);
  VEXBOLT_FIELD(settings.mouseSensitivity, kFieldMatch);
  VEXBOLT_FIELD(settings.invertMouse, kFieldMatch);
  VEXBOLT_FIELD(frameTime, kFieldMatch);
  VEXBOLT_FIELD(lastFrameTime, kFieldMatch);
  VEXBOLT_FIELD(state, kFieldMatch);
  VEXBOLT_FIELD(robotsKilled, kFieldMatch, FieldHash::Always, "score", "robotsKilled");
  VEXBOLT_FIELD(timeSurvived, kFieldMatch, FieldHash::Always, "score", "timeSurvived");
  VEXBOLT_FIELD(pickupsCollected, kFieldMatch);
  VEXBOLT_FIELD(lastTickMs, kFieldMatch);
  VEXBOLT_FIELD(pendingRobotSpawns, kFieldMatch);
  VEXBOLT_FIELD(versus, kFieldMatch, FieldHash::Always);  // hashed score by score while on
  VEXBOLT_FIELD(bots, kFieldMatch, FieldHash::Lockstep, "bot", "bots");  // hashed bot by bot
  VEXBOLT_FIELD(gameClock, kFieldMatch, FieldHash::Always, "clock", "gameClock");
  VEXBOLT_FIELD(matchTicks, kFieldMatch, FieldHash::Lockstep, "clock", "ticks");
  // The voices the match's records name; saved with them, so a step played again names the same.
  VEXBOLT_FIELD(effects.nextVoice, kFieldMatch);
  VEXBOLT_FIELD(effects.channels, kFieldPlayed);
  VEXBOLT_FIELD(lockstep, kFieldShell);
  VEXBOLT_FIELD(botMatch, kFieldShell);
  VEXBOLT_FIELD(botMatchStartMs, kFieldMatch);
  VEXBOLT_FIELD(localPlayer, kFieldShell);
#undef VEXBOLT_FIELD
}

// One row's value, held apart from the game.
struct FieldValue {
  virtual ~FieldValue() = default;
};

// The values of the rows of some roles, taken from a game and put back into it. A value is kept
// from one Take to the next, so taking again allocates nothing.
class FieldValues {
 public:
  // The rows with any of `roles` (kFieldObjects aside: no value holds those).
  void Take(const Game& game, uint8_t roles);
  // The rows with any of `roles` that the last Take took, put back.
  void Put(Game& game, uint8_t roles) const;

  uint8_t taken = 0;                                // the roles of the last Take
  std::vector<std::unique_ptr<FieldValue>> values;  // by row; null for a row not taken
};
