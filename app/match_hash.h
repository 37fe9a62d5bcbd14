#pragma once
// One number for the state of a match, to tell whether a replay ended where its recording did, and
// the same state part by part, to find where two machines' matches parted.
#include <cstdint>
#include <string>
#include <vector>

class Game;

// FNV-1a 64 over, in this order: the player (body, health, ammunition of the four slots, weapon,
// its bombs slot by slot), every robot in spawn order (body, health, state, its bombs), every
// pickup in list order (body, kind), every crate in level order (body), then the camera's yaw and
// pitch, robotsKilled, timeSurvived, gameClock and the generator's next draw. A body contributes
// its position, linear and angular velocity as doubles, or one zero byte when it is gone; a bomb
// adds its state and type. A lockstep match has every player in players order in place of the
// player (after their count), each followed by its own yaw, pitch, robotsKilled and timeSurvived,
// and no camera look. A versus match adds, before gameClock, each player's score, kills, deaths and
// respawn time; a lockstep match adds its ticks run after gameClock. The game's own fields (from the
// camera's look on) are the hashed rows of app/game_fields.h, in its order.
uint64_t MatchHash(const Game& game);

// A hash as the console shows it: sixteen hexadecimal digits.
std::string MatchHashText(uint64_t hash);
// The match's closing "Match hash: ..." line on the standard output, which the tests and the
// recording tools read, live and played back alike.
void PrintMatchHash(uint64_t hash);

// What MatchHash takes, from the same walk, one line per part in the same order: "robot 3:
// position X Y Z velocity X Y Z spin X Y Z health 50 state 1", "robot 3 slot 0: bombs 1", "robot 3
// slot 0 bomb 0: ...", and so on to "clock: gameClock 12.5" and "generator: next 1234". Numbers are
// written in full, so that two states whose hashes differ give lines that differ.
std::vector<std::string> MatchParts(const Game& game);

// The parts of two listings that differ, matched by their labels (the text before the colon): "- "
// and a line of `before` whose part differs or is missing from `after`, then "+ " and the part as
// `after` has it; parts only `after` has come last. Empty when the listings are equal.
std::vector<std::string> DiffMatchParts(const std::vector<std::string>& before, const std::vector<std::string>& after);
