/*
 * Checks the invite code that packs an IPv4 address and a port into a short typed text. InviteCode
 * writes a code and ParseInviteCode reads it back, so the tests compare the two ends and then feed
 * the parser altered or malformed text. LooksLikeInviteCode is held to a different rule: it judges
 * the hyphenated shape, not whether the code would parse.
 */
#include "net/invite_code.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char kSymbols[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";

const char* const kAddresses[] = {"0.0.0.0", "1.2.3.4", "203.0.113.7", "100.64.0.1", "255.255.255.255"};
const uint16_t kPorts[] = {kInviteDefaultPort, 1, 30000, 65535};

}  // namespace

// Every address and port comes back from its code, typed in any case, with or without hyphens.
TEST(InviteCode, RoundTripsAddressAndPort) {
  for (const char* address : kAddresses) {
    for (uint16_t port : kPorts) {
      SCOPED_TRACE(std::string(address) + ":" + std::to_string(port));
      const std::string code = InviteCode(address, port);
      // The default port gives 8 symbols and one hyphen, any other port 11 symbols and two
      // hyphens.
      EXPECT_EQ(code.size(), port == kInviteDefaultPort ? 9u : 13u) << code;
      EXPECT_TRUE(LooksLikeInviteCode(code)) << code;
      std::string plain;
      for (char c : code) {
        if (c != '-') plain += char(std::tolower(static_cast<unsigned char>(c)));
      }
      for (const std::string& typed : {code, plain}) {
        std::string decoded, error;
        uint16_t decodedPort = 0;
        ASSERT_TRUE(ParseInviteCode(typed, &decoded, &decodedPort, &error)) << typed << ": " << error;
        EXPECT_EQ(decoded, address);
        EXPECT_EQ(decodedPort, port);
      }
    }
  }
  // A host name or port 0 has no code, and the result is an empty string.
  EXPECT_EQ(InviteCode("box.lan", 1), "");
  EXPECT_EQ(InviteCode("1.2.3.4", 0), "");
}

// Any one symbol changed into any other, the check's own included, is refused as a typo.
TEST(InviteCode, EverySingleTypoIsRefused) {
  for (uint16_t port : {kInviteDefaultPort, uint16_t(30000)}) {
    const std::string code = InviteCode("203.0.113.7", port);
    for (size_t i = 0; i < code.size(); ++i) {
      if (code[i] == '-') continue;
      for (const char* s = kSymbols; *s != '\0'; ++s) {
        // Putting the same symbol back would leave a valid code, so each position gets the 31
        // others.
        if (*s == code[i]) continue;
        std::string typo = code;
        typo[i] = *s;
        std::string address, error;
        uint16_t parsedPort = 0;
        EXPECT_FALSE(ParseInviteCode(typo, &address, &parsedPort, &error)) << typo;
        EXPECT_NE(error.find("mistyped"), std::string::npos) << typo << ": " << error;
      }
    }
  }
}

TEST(InviteCode, BadLengthsAndCharactersAreRefusedWithALine) {
  // Length is counted without hyphens: "K7QM-3XPAB" has 9. "K7QM:3XPA" also has 9 characters, yet
  // the bad character is what the error must name.
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"", "8 or 11"},
      {"K7QM", "8 or 11"},
      {"K7QM-3XPAB", "8 or 11"},
      {"K7QM-3XPA-BCDE", "8 or 11"},
      {"K7QM-3XPA-BCDEFGHJKLMNPQRSTUV", "8 or 11"},
      {"K7QM-3XP0", "no '0'"},
      {"K7QO-3XPA", "no 'O'"},
      {"K7QM-3XP!", "no '!'"},
      {"K7QM:3XPA", "no ':'"},
  };
  for (const auto& c : cases) {
    std::string address, error;
    uint16_t port = 0;
    EXPECT_FALSE(ParseInviteCode(c.text, &address, &port, &error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
  }
}

// --join tells a code from an address or a host name by its shape alone.
TEST(InviteCode, ShapeTellsACodeFromAnAddress) {
  // "K7QM-3XP0" counts as a code although 0 is no symbol, while "K7QM3XPA" does not, although the
  // parser takes codes without hyphens.
  const struct {
    const char* text;
    bool code;
  } cases[] = {
      {"K7QM-3XPA", true},     {"k7qm-3xpa", true},  {"ABCD-EFGH-JKL", true}, {"K7QM-3XP0", true},
      {"192.168.1.20", false}, {"box.lan", false},   {"gamebox", false},      {"my-host", false},
      {"K7QM-3XPA-", false},   {"K7QM3XPA", false},  {"ABCD-EFGH-JKLM", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LooksLikeInviteCode(c.text), c.code) << c.text;
}
