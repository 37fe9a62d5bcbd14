#pragma once
// The start every driver of the game's own loaders shares.
#include <ode/ode.h>

#include <iostream>

// ODE made ready for the loaders, and their console lines sent nowhere: they would drown the
// fuzzer's output and slow it down.
inline void StartQuietFuzzing() {
  dInitODE2(0);
  std::cerr.rdbuf(nullptr);
}
