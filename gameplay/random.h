#pragma once
// The game's one random number generator. Every draw of the game goes through NextRandom, so a
// recording can save the state at a match's start and a replay can restore it and read the next
// draw without taking it. The sequence is exactly that of the C library's unseeded rand() on
// glibc (the additive feedback generator with 31 words of state, seed 1).
#include <cstdint>

constexpr int kRandomWords = 31;  // words of state of the generator

struct RandomState {
  uint32_t words[kRandomWords];  // the feedback table
  uint8_t front;                 // index of the word the next draw adds to, 0..30
  uint8_t rear;                  // index of the word added; front == (rear + 3) % 31
};

// The next draw, 0..2147483647.
int NextRandom();
// The draw NextRandom would return, without taking it.
int PeekRandom();
RandomState SaveRandom();
void RestoreRandom(const RandomState& state);
// The state srand(seed) gives the C library's generator (seed 1 is the unseeded state); for tests.
void SeedRandom(unsigned seed);
// True when the indices are in range and keep the generator's spacing.
bool ValidRandomState(const RandomState& state);
