#pragma once
// One number for the state of a match, to tell whether a replay ended where its recording did.
#include <cstdint>

class Game;

// FNV-1a 64 over, in this order: the player (body, health, ammunition of the four slots, weapon,
// its bombs slot by slot), every robot in spawn order (body, health, state, its bombs), every
// pickup in list order (body, kind), every crate in level order (body), then the camera's yaw and
// pitch, robotsKilled, timeSurvived, gameClock and the generator's next draw. A body contributes
// its position, linear and angular velocity as doubles, or one zero byte when it is gone; a bomb
// adds its state and type. A lockstep match has every player in players order in place of the
// player (after their count), each followed by its own yaw, pitch, robotsKilled and timeSurvived,
// and no camera look.
uint64_t MatchHash(const Game& game);
