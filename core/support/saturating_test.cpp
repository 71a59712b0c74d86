/*
 * Checks both saturating helpers at compile time through static_assert, covering exact results,
 * results just past the largest value, zero and one operands, and both 64- and 32-bit types. A
 * wrong result fails the build, and SUCCEED only marks each test as run.
 */
#include "support/saturating.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace korvane {
namespace {

constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t kMax32 = std::numeric_limits<std::uint32_t>::max();

TEST(SaturatingTest, AddsUpToTheLargestValueAndStopsThere) {
  static_assert(saturating_add<std::uint64_t>(2, 3) == 5);
  static_assert(saturating_add<std::uint64_t>(kMax64 - 1, 1) == kMax64);
  static_assert(saturating_add<std::uint64_t>(kMax64 - 1, 2) == kMax64);
  static_assert(saturating_add<std::uint64_t>(kMax64, kMax64) == kMax64);
  static_assert(saturating_add<std::uint32_t>(kMax32, 1) == kMax32);
  static_assert(saturating_add<std::uint32_t>(1, kMax32) == kMax32);
  SUCCEED();
}

TEST(SaturatingTest, MultipliesUpToTheLargestValueAndStopsThere) {
  static_assert(saturating_mul<std::uint64_t>(6, 7) == 42);
  static_assert(saturating_mul<std::uint64_t>(kMax64, 0) == 0);
  static_assert(saturating_mul<std::uint64_t>(0, kMax64) == 0);
  static_assert(saturating_mul<std::uint64_t>(kMax64, 1) == kMax64);
  static_assert(saturating_mul<std::uint64_t>(kMax64 / 22, 22) == kMax64 / 22 * 22);
  // kMax64 / 22 rounds down, so the line before fits exactly, and one more times 22 passes kMax64.
  static_assert(saturating_mul<std::uint64_t>(kMax64 / 22 + 1, 22) == kMax64);
  // 65536 squared is 2^32, one above kMax32.
  static_assert(saturating_mul<std::uint32_t>(65536, 65536) == kMax32);
  SUCCEED();
}

}  // namespace
}  // namespace korvane
