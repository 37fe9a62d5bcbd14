#pragma once
// The host's choice of mode and limits as bytes: in the start of a network match and in its
// recording.
#include <cstddef>

#include "app/bytes.h"
#include "gameplay/versus.h"

// u8 versus (0 co-op, 1), u8 robots (0, 1), u16 score limit, u32 time limit in seconds.
constexpr size_t kVersusRulesSize = 8;

// False when the bytes run out or a value lies outside its range.
bool ReadVersusRules(ByteReader& in, VersusRules* rules);
void WriteVersusRules(ByteWriter& out, const VersusRules& rules);
