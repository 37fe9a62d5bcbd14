#include "app/early_start.h"

#include "render/hud.h"
#include "sound/sound_bank.h"

namespace {

void Join(std::thread& thread) {
  if (thread.joinable()) thread.join();
}

}  // namespace

EarlyStart::~EarlyStart() {
  Join(screenWorker);
  Join(soundWorker);
}

void EarlyStart::Begin() {
  if (begun) return;
  begun = true;
  FSOUND_PrepareEarlyOpen();  // sets the environment, which no other thread may read meanwhile
  screenWorker = std::thread([this] {
    for (int i = 0; i < 2; ++i) screens[i] = DecodeEarly(kEarlyScreenFiles[i]);
  });
  soundWorker = std::thread([] { SoundBank::Instance().DecodeEarly(); });
}

EarlyImage* EarlyStart::TakeScreens() {
  if (!begun) return nullptr;
  Join(screenWorker);
  return screens;
}

void EarlyStart::AwaitSound() { Join(soundWorker); }
