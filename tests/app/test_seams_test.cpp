/*
 * Checks how environment variables become the fields of TestSeams. A helper unsets six variables,
 * sets the one under test, has ReadTestSeams fill the shared TestSeamsOfRun, copies that out and
 * puts the defaults back, so one case does not leak into the next. The tests cover nothing set,
 * values in range and values refused.
 */
#include "app/test_seams.h"

#include <gtest/gtest.h>

#include "tests/scoped_env.h"

namespace {

// Seams read from a clean environment but for `name`=`value`.
TestSeams SeamsWith(const char* name, const char* value) {
  const char* all[] = {"VEXBOLT_TEST_MATCH_END_TICK", "VEXBOLT_TEST_DESYNC_TICK", "VEXBOLT_TEST_PROTOCOL_VERSION",
                       "VEXBOLT_TEST_FINGERPRINT", "VEXBOLT_TEST_DISCOVERY_PORT", "VEXBOLT_TEST_LEAK_PER_MATCH"};
  // Declared before `set`, since `name` is one of these six: cleared afterwards, it would lose the
  // value under test.
  ScopedEnv cleared[] = {{all[0], nullptr}, {all[1], nullptr}, {all[2], nullptr},
                         {all[3], nullptr}, {all[4], nullptr}, {all[5], nullptr}};
  ScopedEnv set(name, value);
  ReadTestSeams();
  const TestSeams seams = TestSeamsOfRun();
  // The copy is taken first; this then resets the shared object through the reference.
  TestSeamsOfRun() = TestSeams();
  return seams;
}

TEST(TestSeams, UnsetLeavesEveryPathAsInProduction) {
  const TestSeams seams = SeamsWith("VEXBOLT_TEST_MATCH_END_TICK", nullptr);
  EXPECT_EQ(seams.matchEndTick, -1);
  EXPECT_EQ(seams.desyncTick, -1);
  EXPECT_EQ(seams.protocolVersion, -1);
  EXPECT_FALSE(seams.fingerprintSet);
  EXPECT_EQ(seams.discoveryPort, 0);
  EXPECT_EQ(seams.leakPerMatchKb, 0);
}

TEST(TestSeams, EachVariableReachesItsFieldWithinItsRange) {
  EXPECT_EQ(SeamsWith("VEXBOLT_TEST_MATCH_END_TICK", "240").matchEndTick, 240);
  EXPECT_EQ(SeamsWith("VEXBOLT_TEST_DESYNC_TICK", "60").desyncTick, 60);
  EXPECT_EQ(SeamsWith("VEXBOLT_TEST_PROTOCOL_VERSION", "99").protocolVersion, 99);
  // A version claimed is one the wire can carry: 16 bits.
  EXPECT_EQ(SeamsWith("VEXBOLT_TEST_PROTOCOL_VERSION", "-1").protocolVersion, 65535);
  // The fingerprint has a flag of its own, where the ticks and the version use -1 for unset.
  const TestSeams fingerprint = SeamsWith("VEXBOLT_TEST_FINGERPRINT", "1");
  EXPECT_TRUE(fingerprint.fingerprintSet);
  EXPECT_EQ(fingerprint.fingerprint, 1u);
  EXPECT_EQ(SeamsWith("VEXBOLT_TEST_DISCOVERY_PORT", "33518").discoveryPort, 33518);
  EXPECT_EQ(SeamsWith("VEXBOLT_TEST_LEAK_PER_MATCH", "256").leakPerMatchKb, 256);
}

TEST(TestSeams, OutOfRangeValuesAreIgnored) {
  const struct {
    const char* name;
    const char* value;
  } cases[] = {{"VEXBOLT_TEST_DISCOVERY_PORT", "0"},     {"VEXBOLT_TEST_DISCOVERY_PORT", "65536"},
               {"VEXBOLT_TEST_DISCOVERY_PORT", "port"},  {"VEXBOLT_TEST_LEAK_PER_MATCH", "-5"}};
  // Both fields are checked each time: the one not named was cleared and keeps its default 0.
  for (const auto& each : cases) {
    const TestSeams seams = SeamsWith(each.name, each.value);
    EXPECT_EQ(seams.discoveryPort, 0) << each.name << "=" << each.value;
    EXPECT_EQ(seams.leakPerMatchKb, 0) << each.name << "=" << each.value;
  }
}

}  // namespace
