/*
 * Keeps one set of test overrides for the whole run. A read starts from the defaults and replaces
 * that set whole, so a variable that is absent resets its seam.
 */
#include "app/test_seams.h"

#include <algorithm>
#include <cstdlib>

TestSeams& TestSeamsOfRun() {
  static TestSeams seams;
  return seams;
}

void ReadTestSeams() {
  TestSeams seams;
  if (const char* value = std::getenv("VEXBOLT_TEST_MATCH_END_TICK")) seams.matchEndTick = std::atoll(value);
  if (const char* value = std::getenv("VEXBOLT_TEST_DESYNC_TICK")) seams.desyncTick = std::atoll(value);
  // The cast wraps into 0..65535: a text of -1 claims 65535 and does not become the unset mark.
  if (const char* value = std::getenv("VEXBOLT_TEST_PROTOCOL_VERSION")) seams.protocolVersion = uint16_t(std::atoi(value));
  if (const char* value = std::getenv("VEXBOLT_TEST_FINGERPRINT")) {
    seams.fingerprintSet = true;
    seams.fingerprint = std::strtoull(value, nullptr, 10);
  }
  if (const char* value = std::getenv("VEXBOLT_TEST_DISCOVERY_PORT")) {
    // Text without a leading number parses as 0, so it leaves the port at 0, as 70000 does.
    const long parsed = std::strtol(value, nullptr, 10);
    if (parsed > 0 && parsed <= 65535) seams.discoveryPort = uint16_t(parsed);
  }
  if (const char* value = std::getenv("VEXBOLT_TEST_LEAK_PER_MATCH")) seams.leakPerMatchKb = std::max(0, std::atoi(value));
  if (const char* value = std::getenv("VEXBOLT_TEST_PORT_LEASE")) {
    const long parsed = std::strtol(value, nullptr, 10);
    if (parsed > 0 && parsed <= 86400) seams.portLeaseSeconds = uint32_t(parsed);
  }
  TestSeamsOfRun() = seams;
}
