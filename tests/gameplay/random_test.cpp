// The game's generator: the C library's sequence, and a state that can be saved, restored and read
// ahead without taking a draw.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gameplay/random.h"

namespace {

// Compared in a freshly started copy of this program, where nothing has drawn yet.
TEST(GameRandom, StartsAsTheUnseededCLibraryGenerator) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        for (int i = 0; i < 1000; ++i) {
          if (NextRandom() != std::rand()) std::exit(1);
        }
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(GameRandom, SeedsLikeTheCLibrary) {
  for (unsigned seed : {0u, 1u, 7u, 12345u, 4294967295u}) {
    std::srand(seed);
    SeedRandom(seed);
    for (int i = 0; i < 100000; ++i) ASSERT_EQ(NextRandom(), std::rand()) << "seed " << seed << " draw " << i;
  }
}

TEST(GameRandom, PeekTakesNothingAndRestoreRepeatsTheDraws) {
  SeedRandom(1);
  for (int i = 0; i < 50; ++i) NextRandom();
  const RandomState saved = SaveRandom();
  EXPECT_TRUE(ValidRandomState(saved));
  const int peeked = PeekRandom();
  EXPECT_EQ(PeekRandom(), peeked);
  int draws[40];
  for (int& draw : draws) draw = NextRandom();
  EXPECT_EQ(draws[0], peeked);
  RestoreRandom(saved);
  for (int draw : draws) EXPECT_EQ(NextRandom(), draw);
}

TEST(GameRandom, StatesWithIndicesOutOfStepAreInvalid) {
  RandomState state = SaveRandom();
  state.front = uint8_t((state.rear + 4) % kRandomWords);
  EXPECT_FALSE(ValidRandomState(state));
  state.rear = 31;
  state.front = 3;
  EXPECT_FALSE(ValidRandomState(state));
  state.rear = 30;
  state.front = 2;
  EXPECT_TRUE(ValidRandomState(state));
}

}  // namespace
