// Runs a test once for every copy of a module's processor-specific code,
// on any machine: each copy is chosen by hiding the features of the wider
// ones (support/cpu_features.h), and a copy that needs what the machine
// lacks is skipped, naming it. The copy's name is part of the test's name,
// so the test run lists which copies ran and which were skipped.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/cpu_features.h"

namespace korvane::testing {

struct CpuVariant {
  std::string_view name;  // as the module reports the copy it runs
  CpuFeatures needs;      // what the machine must have to run this copy
  CpuFeatures hidden;     // what is hidden so that the module chooses it
};

// Parameterised over a module's variants: before each test the variant is
// chosen and checked with what the module reports; afterwards every
// feature is usable again.
class CpuVariantTest : public ::testing::TestWithParam<CpuVariant> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The name of the copy the module runs now.
  virtual std::string_view variant_in_use() const = 0;
  // The module's name, for the skip message.
  virtual std::string_view module() const = 0;
};

// The variant's name, as the test's name ends.
std::string cpu_variant_name(const ::testing::TestParamInfo<CpuVariant>& info);

}  // namespace korvane::testing
