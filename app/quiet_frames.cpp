/*
 * Silences sound, console, window requests and mode announcements between construction and
 * destruction by swapping in dummies and then putting the saved originals back.
 */
#include "app/quiet_frames.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "sound/audio.h"

namespace {

void FlushAll() {
  std::fflush(stdout);
  std::cout.flush();
  std::cerr.flush();
}

}  // namespace

QuietFrames::QuietFrames(Game& game) : game_(game), host_(game.host), mode_(game.mode) {
  SetSoundMuted(true);
  game.host.postRedisplay = [] {};
  game.host.warpPointer = [](int, int) {};
  game.host.fullScreen = [] {};
  game.host.reshapeWindow = [](int, int) {};
  game.mode = &silent_;
  // Text already buffered belongs to the console, so it goes out before the descriptors change.
  FlushAll();
  const int nowhere = open("/dev/null", O_WRONLY);
  out_ = dup(STDOUT_FILENO);
  err_ = dup(STDERR_FILENO);
  if (nowhere >= 0) {
    dup2(nowhere, STDOUT_FILENO);
    dup2(nowhere, STDERR_FILENO);
    close(nowhere);
  }
}

QuietFrames::~QuietFrames() {
  // Empties the buffers while output still goes nowhere, or the hushed text would appear
  // afterwards.
  FlushAll();
  if (out_ >= 0) dup2(out_, STDOUT_FILENO), close(out_);
  if (err_ >= 0) dup2(err_, STDERR_FILENO), close(err_);
  game_.mode = mode_;
  game_.host = host_;
  SetSoundMuted(false);
}
