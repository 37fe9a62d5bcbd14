#include "app/early_start.h"

#include "render/hud.h"
#include "sound/sound_bank.h"

EarlyStart::~EarlyStart() { AwaitSound(); }

void EarlyStart::Begin() {
  if (begun) return;
  begun = true;
  FSOUND_PrepareEarlyOpen();  // sets the environment, which no other thread may read meanwhile
  // One thread beside the main one: the machine may have no more than two cores to share.
  worker = std::thread([this] {
    for (int i = 0; i < 2; ++i) screens[i] = DecodeEarly(kEarlyScreenFiles[i]);
    screensDecoded.set_value();
    SoundBank::Instance().DecodeEarly();
  });
}

EarlyImage* EarlyStart::TakeScreens() {
  if (!begun) return nullptr;
  screensDecoded.get_future().wait();
  return screens;
}

void EarlyStart::AwaitSound() {
  if (worker.joinable()) worker.join();
}
