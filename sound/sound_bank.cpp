#include "sound/sound_bank.h"

SoundBank& SoundBank::Instance() {
  static SoundBank* bank = new SoundBank();
  return *bank;
}

void SoundBank::Load() {}
