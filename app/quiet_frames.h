#pragma once
// Frames of a match played where nobody may notice them: played again from a saved state (the sync
// test), or played ahead on guessed input (rollback). While one of these lives nothing is heard,
// nothing reaches the console, the mode hears nothing of the match's end, and the window is asked
// for nothing; all is as before once it goes.
#include "app/game.h"
#include "app/host.h"
#include "app/mode.h"

class QuietFrames {
 public:
  explicit QuietFrames(Game& game);
  ~QuietFrames();
  QuietFrames(const QuietFrames&) = delete;
  QuietFrames& operator=(const QuietFrames&) = delete;

 private:
  Game& game_;
  Host host_;
  Mode* mode_;
  Mode silent_;  // the match's announcements go nowhere; its other calls are never made here
  int out_ = -1;
  int err_ = -1;
};
