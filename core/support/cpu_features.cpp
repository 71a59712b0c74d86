#include "support/cpu_features.h"

#include <atomic>

namespace korvane {
namespace {

// No set of features has this bit, so it marks a usable set that has not
// been worked out yet. Both values are constant-initialised: they hold
// before any constructor runs.
constexpr std::uint32_t kNotWorkedOut = std::uint32_t{1} << 31;
constinit std::atomic<std::uint32_t> usable_bits{kNotWorkedOut};
constinit std::atomic<std::uint32_t> hidden_bits{0};

CpuFeatures read_machine() {
  CpuFeatures features;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // Asked in ordinary code rather than by a load-time chooser, which runs
  // before the sanitizers' runtimes are ready. The wide-register checks
  // also ask whether the system saves those registers.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("pclmul")) features.add(CpuFeature::Pclmul);
  if (__builtin_cpu_supports("avx2")) features.add(CpuFeature::Avx2);
  if (__builtin_cpu_supports("avx512f")) features.add(CpuFeature::Avx512f);
#endif
  return features;
}

std::uint32_t usable_now() {
  return machine_cpu_features().without(CpuFeatures::from_bits(hidden_bits.load())).bits();
}

}  // namespace

CpuFeatures machine_cpu_features() {
  static const CpuFeatures machine = read_machine();
  return machine;
}

CpuFeatures usable_cpu_features() {
  std::uint32_t usable = usable_bits.load(std::memory_order_relaxed);
  if (usable == kNotWorkedOut) [[unlikely]] {
    // Only the first answer is stored: a hide_cpu_features() that ran
    // meanwhile has stored its own, which must stay.
    const std::uint32_t worked_out = usable_now();
    if (usable_bits.compare_exchange_strong(usable, worked_out)) usable = worked_out;
  }
  return CpuFeatures::from_bits(usable);
}

void hide_cpu_features(CpuFeatures hidden) {
  hidden_bits.store(hidden.bits());
  usable_bits.store(usable_now());
}

}  // namespace korvane
