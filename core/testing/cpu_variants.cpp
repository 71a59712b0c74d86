/*
 * Gives each variant test its setup and teardown. Setup skips a copy the machine cannot run, hides
 * features so the module picks the copy, and checks what the module reports; teardown unhides
 * everything.
 */
#include "testing/cpu_variants.h"

namespace korvane::testing {

void CpuVariantTest::SetUp() {
  const CpuVariant& variant = GetParam();
  // Whatever the variant needs that the machine lacks is left over here, and any leftover means
  // the copy cannot run on this machine.
  if (variant.needs.without(machine_cpu_features()) != CpuFeatures{}) {
    GTEST_SKIP() << "this machine cannot run the " << variant.name << " copy of " << module();
  }
  hide_cpu_features(variant.hidden);
  ASSERT_EQ(variant_in_use(), variant.name) << module();
}

void CpuVariantTest::TearDown() { hide_cpu_features({}); }

std::string cpu_variant_name(const ::testing::TestParamInfo<CpuVariant>& info) {
  return std::string(info.param.name);
}

}  // namespace korvane::testing
