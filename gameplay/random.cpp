/*
 * Produces the game's random draws from one file-wide state, seeded with 1 at start-up. Draw
 * advances whichever state it is given, so PeekRandom can run it on a copy and leave the shared
 * sequence untouched.
 */
#include "gameplay/random.h"

namespace {

constexpr int kSeparation = 3;          // distance between the two indices
constexpr int kDiscardedDraws = 310;    // draws thrown away after seeding

int Draw(RandomState& s) {
  const uint32_t value = s.words[s.front] += s.words[s.rear];
  // Both indices step together around the table, so their distance of 3 survives the wrap: front
  // 30, rear 27 become 0 and 28.
  s.front = uint8_t((s.front + 1) % kRandomWords);
  s.rear = uint8_t((s.rear + 1) % kRandomWords);
  return int(value >> 1);
}

RandomState Seeded(unsigned seed) {
  RandomState s{};
  // Zero would stay zero through every multiplication below and fill the whole table with zeros.
  int32_t word = seed == 0 ? 1 : int32_t(seed);
  s.words[0] = uint32_t(word);
  // Park-Miller "minimal standard" steps by Schrage's method, as the C library fills the table.
  for (int i = 1; i < kRandomWords; ++i) {
    const int32_t hi = word / 127773;
    const int32_t lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0) word += 2147483647;
    s.words[i] = uint32_t(word);
  }
  s.front = kSeparation;
  s.rear = 0;
  for (int i = 0; i < kDiscardedDraws; ++i) Draw(s);
  return s;
}

RandomState state = Seeded(1);

}  // namespace

int NextRandom() { return Draw(state); }

int PeekRandom() {
  RandomState copy = state;
  return Draw(copy);
}

RandomState SaveRandom() { return state; }

void RestoreRandom(const RandomState& s) { state = s; }

void SeedRandom(unsigned seed) { state = Seeded(seed); }

bool ValidRandomState(const RandomState& s) {
  return s.front < kRandomWords && s.rear < kRandomWords && s.front == (s.rear + kSeparation) % kRandomWords;
}
