#pragma once
// The invite code: a host's public IPv4 address and port as a few letters and digits a player can
// read out or type ("K7QM-3XPA"), with a check character that refuses a mistyped one at once. It
// holds the address and port and nothing else.
#include <cstdint>
#include <string>

constexpr uint16_t kInviteDefaultPort = 29517;  // the port a short code stands for

// The code of `address` (dotted IPv4) and `port`: 8 characters (XXXX-XXXX) for the default port,
// 11 (XXXX-XXXX-XXX) for another. Empty when `address` is not a dotted IPv4 address or `port` is 0.
std::string InviteCode(const std::string& address, uint16_t port);

// True when `text` has the shape of a code (groups of 4, 4 and maybe 3 letters or digits between
// hyphens), so that --join tells a code from a host name before it decodes it.
bool LooksLikeInviteCode(const std::string& text);

// The address and port of a code, any case, hyphens and spaces anywhere. False with `error` in the
// player's words: a wrong length, a character no code holds, or a check character that does not
// match (a typo).
bool ParseInviteCode(const std::string& text, std::string* address, uint16_t* port, std::string* error);
