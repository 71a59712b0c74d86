/*
 * Checks that hide_cpu_features replaces the hidden set instead of adding to it, and that
 * machine_cpu_features keeps its first reading whatever is hidden.
 */
#include "support/cpu_features.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Each call replaces what was hidden before; the machine's own reading
// never changes.
TEST(CpuFeaturesTest, HidingReplacesWhatWasHiddenAndKeepsTheMachine) {
  const CpuFeatures machine = machine_cpu_features();
  // Holds only while no earlier test in this process left features hidden.
  EXPECT_EQ(usable_cpu_features(), machine);

  hide_cpu_features({CpuFeature::Avx2, CpuFeature::Avx512f});
  EXPECT_FALSE(usable_cpu_features().has(CpuFeature::Avx2));
  EXPECT_FALSE(usable_cpu_features().has(CpuFeature::Avx512f));
  EXPECT_EQ(usable_cpu_features().has(CpuFeature::Pclmul), machine.has(CpuFeature::Pclmul));

  hide_cpu_features({CpuFeature::Pclmul});
  EXPECT_FALSE(usable_cpu_features().has(CpuFeature::Pclmul));
  EXPECT_EQ(usable_cpu_features().has(CpuFeature::Avx2), machine.has(CpuFeature::Avx2));
  EXPECT_EQ(machine_cpu_features(), machine);

  // Hiding lasts for the whole process, so the test shows every feature again before it ends, for
  // the tests run after it.
  hide_cpu_features({});
  EXPECT_EQ(usable_cpu_features(), machine);
}

}  // namespace
}  // namespace korvane
