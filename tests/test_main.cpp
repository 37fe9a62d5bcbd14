// Test entry: ODE must be initialised before any world, body or geometry exists.
#include <gtest/gtest.h>
#include <ode/ode.h>

int main(int argc, char** argv) {
  dInitODE2(0);
  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  dCloseODE();
  return result;
}
