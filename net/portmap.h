#pragma once
// The host's router asked to open the game's UDP port: UPnP on the LAN first, then NAT-PMP to the
// default gateway, for a lease that is renewed while hosting and removed when hosting stops, so
// that a crashed host's mapping lapses on its own. The router work runs on a worker thread that
// touches no game state; the lobby polls its result each frame. The router's answers are outside
// input: every field is checked before it is shown or used.
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

constexpr uint32_t kPortLeaseSeconds = 3600;  // the lease asked for; renewed at half of it
constexpr uint32_t kRouterDeadlineMs = 3000;  // a silent router is given this long in all

enum class PortMapOutcome {
  Idle,       // not hosting: nothing asked
  Looking,    // the worker still asks the router
  Opened,     // the router maps the port to this machine
  NotOpened,  // a router is there but mapped nothing
  NoRouter,   // nothing answered in time
};

// What a public address given by a router is worth to a player across the internet.
enum class AddressKind {
  None,     // none given, or not a dotted IPv4 address
  Public,   // reachable from the internet
  Private,  // private, loopback, link-local, multicast or reserved: another router stands before
  Shared,   // carrier-grade NAT (100.64.0.0/10): one address for many customers
};

// `address` (host order) as a router's public address.
AddressKind ClassifyPublicAddress(uint32_t address);
// A router's text for its public address: Public and the rest only for a whole dotted address of
// at most 15 characters; None for anything else (over-long, junk, empty).
AddressKind ClassifyPublicAddress(const std::string& text);

struct PortMapResult {
  PortMapOutcome outcome = PortMapOutcome::Idle;
  std::string method;          // "UPnP" or "NAT-PMP" once a router answered; else empty
  std::string publicAddress;   // the router's public address, checked dotted IPv4; empty: none given
  AddressKind addressKind = AddressKind::None;  // of publicAddress
  uint16_t localPort = 0;      // the game's port on this machine
  uint16_t publicPort = 0;     // the port opened on the router (Opened); 0: none
  std::string lanAddress;      // this machine's address towards the router, dotted; empty: unknown
  uint32_t leaseSeconds = 0;   // the lease the router granted (Opened)
};

struct PortMapShared;

class PortMapper {
 public:
  PortMapper() = default;
  PortMapper(const PortMapper&) = delete;
  PortMapper& operator=(const PortMapper&) = delete;
  ~PortMapper() { Stop(); }

  // Starts asking the router to map UDP `port` for `leaseSeconds`; a mapping already held is
  // removed first.
  void Start(uint16_t port, uint32_t leaseSeconds);
  // The router loses the mapping (waiting at most about a second for it to hear); idle after.
  void Stop();
  // The worker's latest result into `result`: true when it changed since the last call.
  bool Poll(PortMapResult* result);

 private:
  std::shared_ptr<PortMapShared> shared;
  std::thread worker;
  uint32_t seenVersion = 0;
};
