#pragma once
// The voices of the match's sounds: the effects (app/effects.h) name each sound they start that is
// moved or stopped later, and the world's things keep those names.
#include <cstdint>

constexpr int32_t kNoVoice = -1;  // a voice that plays nothing
