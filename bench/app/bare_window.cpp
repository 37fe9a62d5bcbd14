// The floor for start-up and memory: one 800x600 double-buffered window with a depth buffer that
// clears and swaps, nothing else. tools/bench.sh times its first shown frame with the same probe
// as the game's and reads the peak resident memory it prints after 300 frames.
#include "floor.h"

int main(int argc, char** argv) {
  RunFloorWindow(argc, argv, "Vexbolt floor", nullptr, nullptr);
  return 0;
}
