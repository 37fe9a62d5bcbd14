#pragma once
// What an end-to-end test may steer in the program, read from the environment once, by
// ReadTestSeams first thing in main; a unit test fills TestSeamsOfRun() directly. The rest of the
// code asks this and never reads the environment for a seam itself.
#include <cstdint>

struct TestSeams {
  // VEXBOLT_TEST_MATCH_END_TICK: after this tick of a network match, live or played back, every
  // player's health drops to nothing, so that a test's match ends in seconds. -1: none.
  int64_t matchEndTick = -1;
  // VEXBOLT_TEST_DESYNC_TICK: after this hash tick this side lifts the first player by one unit,
  // so that the two sides of a network match part there. -1: none.
  int64_t desyncTick = -1;
  // VEXBOLT_TEST_PROTOCOL_VERSION: the protocol version this side claims, to see a host refuse
  // another one. -1: the build's own.
  int32_t protocolVersion = -1;
  // VEXBOLT_TEST_FINGERPRINT: the build fingerprint this side claims, to see a host refuse
  // another build; used when fingerprintSet.
  bool fingerprintSet = false;
  uint64_t fingerprint = 0;
  // VEXBOLT_TEST_DISCOVERY_PORT: the UDP port of the games' discovery, 1..65535, so that tests
  // running side by side never list (or take the port from) each other's games; 0: the usual one.
  uint16_t discoveryPort = 0;
  // VEXBOLT_TEST_LEAK_PER_MATCH: kB each match takes and never gives back, as a leak would, for
  // the test of the long match's memory judge. 0: nothing taken.
  int32_t leakPerMatchKb = 0;
  // VEXBOLT_TEST_PORT_LEASE: seconds of the lease a host asks its router for, 1..86400, so that a
  // test sees a killed host's mapping lapse. 0: the usual hour.
  uint32_t portLeaseSeconds = 0;
};

// The run's seams; all unset until ReadTestSeams.
TestSeams& TestSeamsOfRun();

// Fills TestSeamsOfRun() from the environment.
void ReadTestSeams();
