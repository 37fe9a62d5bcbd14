#include "net/invite_code.h"

#include <arpa/inet.h>

#include <cctype>

namespace {

// 32 symbols: the digits and capitals without 0, 1, O and I, which read alike.
constexpr char kAlphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr int kBitsPerSymbol = 5;
constexpr size_t kShortSymbols = 7;   // 32 address bits in 35
constexpr size_t kLongSymbols = 10;   // 32 address and 16 port bits in 50
constexpr size_t kGroup = 4;          // symbols between hyphens as shown

int SymbolValue(char c) {
  const char upper = char(std::toupper(static_cast<unsigned char>(c)));
  for (int i = 0; i < 32; ++i) {
    if (kAlphabet[i] == upper) return i;
  }
  return -1;
}

// The check symbol: each value weighted by an odd number, mod 32. An odd weight is invertible mod
// 32, so changing any one symbol (the check's own too) always changes the sum.
int CheckValue(const std::string& symbols) {
  int sum = 0;
  for (size_t i = 0; i < symbols.size(); ++i) sum += int(2 * i + 1) * SymbolValue(symbols[i]);
  return sum % 32;
}

std::string Grouped(const std::string& symbols) {
  std::string shown;
  for (size_t i = 0; i < symbols.size(); ++i) {
    if (i > 0 && i % kGroup == 0) shown += '-';
    shown += symbols[i];
  }
  return shown;
}

}  // namespace

std::string InviteCode(const std::string& address, uint16_t port) {
  in_addr parsed;
  if (port == 0 || inet_pton(AF_INET, address.c_str(), &parsed) != 1) return "";
  const uint64_t host = ntohl(parsed.s_addr);
  const bool usual = port == kInviteDefaultPort;
  const uint64_t bits = usual ? host : (host << 16) | port;
  const size_t count = usual ? kShortSymbols : kLongSymbols;
  std::string symbols(count, ' ');
  for (size_t i = 0; i < count; ++i) {
    symbols[count - 1 - i] = kAlphabet[(bits >> (kBitsPerSymbol * i)) & 31];
  }
  symbols += kAlphabet[CheckValue(symbols)];
  return Grouped(symbols);
}

bool LooksLikeInviteCode(const std::string& text) {
  // As InviteCode groups them: XXXX-XXXX or XXXX-XXXX-XXX.
  if (text.size() != kShortSymbols + 2 && text.size() != kLongSymbols + 3) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool hyphen = i % (kGroup + 1) == kGroup;
    if (hyphen ? text[i] != '-' : !std::isalnum(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

bool ParseInviteCode(const std::string& text, std::string* address, uint16_t* port, std::string* error) {
  std::string symbols;
  for (char c : text) {
    if (c == '-' || c == ' ') continue;
    if (SymbolValue(c) < 0) {
      *error = "An invite code has no '" + std::string(1, c) + "': it holds letters and digits but 0, 1, O and I";
      return false;
    }
    symbols += char(std::toupper(static_cast<unsigned char>(c)));
    if (symbols.size() > kLongSymbols + 1) break;
  }
  if (symbols.size() != kShortSymbols + 1 && symbols.size() != kLongSymbols + 1) {
    *error = "An invite code has 8 or 11 letters and digits, such as K7QM-3XPA";
    return false;
  }
  const std::string body = symbols.substr(0, symbols.size() - 1);
  if (kAlphabet[CheckValue(body)] != symbols.back()) {
    *error = "That invite code is mistyped: check it with the host";
    return false;
  }
  uint64_t bits = 0;
  for (char c : body) bits = (bits << kBitsPerSymbol) | uint64_t(SymbolValue(c));
  const bool usual = body.size() == kShortSymbols;
  const uint64_t host = usual ? bits : bits >> 16;
  const uint16_t codePort = usual ? kInviteDefaultPort : uint16_t(bits & 0xffff);
  // The spare high bits of every code made are zero, and no code is made for port 0.
  if (host > 0xffffffffu || codePort == 0) {
    *error = "That invite code is mistyped: check it with the host";
    return false;
  }
  in_addr parsed;
  parsed.s_addr = htonl(uint32_t(host));
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &parsed, dotted, sizeof(dotted));
  *address = dotted;
  *port = codePort;
  return true;
}
