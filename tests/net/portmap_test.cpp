// The router's word checked and told: what its public address is worth, and the lobby's lines.
#include "net/portmap.h"

#include <gtest/gtest.h>

#include <string>

#include "net/host_lobby.h"
#include "net/invite_code.h"

TEST(PublicAddress, KindOfWhatTheRouterSays) {
  const struct {
    std::string text;
    AddressKind kind;
  } cases[] = {
      {"203.0.113.7", AddressKind::Public},   {"8.8.8.8", AddressKind::Public},
      {"100.63.255.255", AddressKind::Public}, {"100.128.0.0", AddressKind::Public},
      {"100.64.0.0", AddressKind::Shared},    {"100.127.255.255", AddressKind::Shared},
      {"10.1.2.3", AddressKind::Private},     {"172.16.0.1", AddressKind::Private},
      {"172.31.255.255", AddressKind::Private}, {"172.32.0.1", AddressKind::Public},
      {"192.168.1.1", AddressKind::Private},  {"127.0.0.1", AddressKind::Private},
      {"169.254.1.1", AddressKind::Private},  {"0.0.0.0", AddressKind::Private},
      {"224.0.0.1", AddressKind::Private},    {"255.255.255.255", AddressKind::Private},
      {"", AddressKind::None},                {"junk", AddressKind::None},
      {"1.2.3", AddressKind::None},           {"1.2.3.4 ", AddressKind::None},
      {"001.002.003.004", AddressKind::None}, {std::string(5000, '1'), AddressKind::None},
      {"1.2.3.4\n<script>", AddressKind::None},
  };
  // The trace is cut to 40 characters because one case is 5000 digits long.
  for (const auto& c : cases) EXPECT_EQ(ClassifyPublicAddress(c.text), c.kind) << c.text.substr(0, 40);
}

namespace {

// The kind is worked out from the address by ClassifyPublicAddress, so a case cannot pair an
// address with a kind that contradicts it. The public port stays 0 unless the outcome is Opened.
PortMapResult Result(PortMapOutcome outcome, const std::string& address) {
  PortMapResult result;
  result.outcome = outcome;
  result.publicAddress = address;
  result.addressKind = ClassifyPublicAddress(address);
  result.localPort = 29517;
  result.publicPort = outcome == PortMapOutcome::Opened ? 29517 : 0;
  result.lanAddress = "192.168.1.20";
  return result;
}

}  // namespace

// Each word of the router in a player's words, in lines a small window holds (a sentence broken
// after its punctuation where it can); the invite code only where the internet reaches this side.
TEST(InternetLines, SayWhatTheRouterDidAndGiveACodeOnlyWhenReachable) {
  const struct {
    PortMapResult result;
    // A part of the lines once joined with newlines, so a case can also pin where a sentence is
    // broken.
    const char* line;
    bool code;
  } cases[] = {
      {Result(PortMapOutcome::Opened, "203.0.113.7"), "Internet: 203.0.113.7:29517 - your router opened the port", true},
      {Result(PortMapOutcome::NotOpened, "203.0.113.7"),
       "Internet: the router did not open the port.\n   Forward UDP 29517 to 192.168.1.20 on your router,\n   or "
       "play on this network\n",
       false},
      {Result(PortMapOutcome::NoRouter, ""), "Internet: no router answered", false},
      {Result(PortMapOutcome::Opened, "100.72.0.9"), "carrier-grade NAT", false},
      {Result(PortMapOutcome::NotOpened, "100.72.0.9"), "cannot be reached from the internet", false},
      {Result(PortMapOutcome::Opened, "192.168.0.2"), "is private", false},
      {Result(PortMapOutcome::Opened, ""), "gave no public address", false},
      {Result(PortMapOutcome::Looking, ""), "asking your router", false},
  };
  for (const auto& c : cases) {
    const std::vector<ScreenLine> lines = InternetLines(c.result);
    std::string text;
    for (const ScreenLine& line : lines) {
      text += line.text + "\n";
      EXPECT_LE(line.text.size(), 60u) << line.text;
    }
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    // One check for both directions: the code must be there when `code` is true and missing when
    // it is false. It is built with 29517 even where publicPort is 0, so a code offered for a port
    // that was not opened would show.
    EXPECT_EQ(text.find("Invite code: " + InviteCode(c.result.publicAddress, 29517)) != std::string::npos, c.code)
        << text;
  }
  EXPECT_TRUE(InternetLines(PortMapResult()).empty()) << "not hosting: nothing said";
}
