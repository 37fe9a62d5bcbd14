#pragma once
// Bots: computer players. A bot is one of the match's players; each tick its input (what a
// person's keys and mouse give) is made from the match as the bot perceives it: what it sees along
// rays past the arena, what it hears, what it remembers. Its only randomness is the match's
// generator, so every machine of a match makes the same input and a recording replays it.
#include <cstdint>
#include <string>
#include <vector>

#include "gameplay/bot_skill.h"
#include "app/player_input.h"  // a layer up: a bot plays through a player's input of a tick

class Game;

constexpr int32_t kNoBotTarget = -1;

// A bot's own state: part of the match, saved, restored and hashed with it.
struct Bot {
  int32_t player = 0;                   // index into Game::players
  BotSkill skill = BotSkill::Normal;
  int32_t target = kNoBotTarget;        // the player (versus) or robot (co-op) in view; -1 none
  float targetSince = 0;                // gameClock when that target came into view
  float seen[3] = {};                   // where a target was last seen
  float seenAt = -1;                    // gameClock of that; negative: never
  float heard[3] = {};                  // the last blast or bounce heard
  float heardAt = -1;                   // gameClock of that; negative: never
  int32_t wayPoint = -1;                // index into the level's waypoints it heads for; -1 none
  int32_t lastWayPoint = -1;            // the one it came from, not taken again at once
  float routeAt = -1;                   // gameClock when the route to a goal was last chosen
  float unstickUntil = 0;               // gameClock until which it drives `unstickYaw` whatever else
  float unstickYaw = 0;                 // radians
  float weaveUntil = 0;                 // gameClock when the fighting sidestep turns
  int32_t weave = 1;                    // +1 right, -1 left
  float stillSince = 0;                 // gameClock since the bot stayed within kStillRadius
  float stillPos[3] = {};               // of `stillSince`
};

// Bit i set where player i of the match is one of `bots`.
uint32_t BotPlayerMask(const std::vector<Bot>& bots);

// The input bot `bot` gives for the tick about to run, from the match as it stands.
PlayerInput BotInput(Game& game, Bot& bot);

// The pitch that throws a pipe bomb from `origin` to land at `target`, on the low arc; false when
// the bomb cannot reach it. `flight` gets the ticks the bomb flies.
bool ThrowPitch(const float origin[3], const float target[3], float* pitch, int* flight);
