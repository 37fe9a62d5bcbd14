#pragma once
// The host's choice of mode and limits as bytes (in the start of a network match and in its
// recording) and as words (in the lobby line).
#include <cstddef>
#include <string>

#include "gameplay/versus.h"
#include "net/bytes.h"

class Session;
class Versus;

// u8 versus (0 co-op, 1), u8 robots (0, 1), u16 score limit, u32 time limit in seconds.
constexpr size_t kVersusRulesSize = 8;

// False when the bytes run out or a value lies outside its range.
bool ReadVersusRules(ByteReader& in, VersusRules* rules);
void WriteVersusRules(ByteWriter& out, const VersusRules& rules);

// "Co-op", or "Versus: first to 10 or 5:00, robots off".
std::string VersusRulesText(const VersusRules& rules);

// `line` with the mode after it ("... - Versus: first to 10 ..."); `line` alone while the mode is
// not known (a guest before its first match) or the line is empty.
std::string LobbyLineWithMode(const std::string& line, const VersusRules* rules);

// Each player's round trip as this side's link to it measures it (a guest links to the host only).
void NoteVersusPings(const Session& session, Versus* versus);
