#pragma once
// Start-up work that needs no window, begun on a second thread before the toolkit's set-up so
// that it overlaps the window's and the driver's: first decoding the two screens loaded in full,
// then opening the audio device and decoding the samples. Game::Init takes the results where it
// loads them, so every console line keeps its place and order.
#include <future>
#include <thread>

#include "render/texture.h"

class EarlyStart {
 public:
  // Joins the thread, also when the process exits early (keep the object static).
  ~EarlyStart();
  // Starts the thread. Until the matching Take or Await, nothing else may use libtiff, the
  // audio library or the sound bank.
  void Begin();
  // Waits for the screens and returns them decoded in the order of kEarlyScreenFiles, or null
  // when Begin was not called.
  EarlyImage* TakeScreens();
  // Waits until the audio device is open and the sound bank's samples are decoded.
  void AwaitSound();

 private:
  std::thread worker;
  std::promise<void> screensDecoded;
  EarlyImage screens[2];
  bool begun = false;
};
