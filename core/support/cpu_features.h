// The instruction-set extensions that the engine's fast paths choose their
// code by: what the processor offers, read once, less what a test hides.
// Every module that keeps copies of its code for several processors asks
// here, so that one switch can make any of them run the copy it would run
// on a smaller machine.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace korvane {

enum class CpuFeature : std::uint8_t {
  Pclmul,   // carry-less multiplication (the ZIP CRC-32's folding)
  Avx2,     // 256-bit integer vectors (BLAKE3's lanes)
  Avx512f,  // 512-bit vectors (BLAKE3's lanes)
};

class CpuFeatures {
 public:
  constexpr CpuFeatures() = default;
  constexpr CpuFeatures(std::initializer_list<CpuFeature> features) {
    for (const CpuFeature feature : features) bits_ |= bit(feature);
  }

  constexpr bool has(CpuFeature feature) const { return (bits_ & bit(feature)) != 0; }
  constexpr void add(CpuFeature feature) { bits_ |= bit(feature); }
  // Those of these features that `hidden` does not name.
  constexpr CpuFeatures without(CpuFeatures hidden) const { return from_bits(bits_ & ~hidden.bits_); }
  constexpr bool operator==(const CpuFeatures&) const = default;

  constexpr std::uint32_t bits() const { return bits_; }
  static constexpr CpuFeatures from_bits(std::uint32_t bits) {
    CpuFeatures features;
    features.bits_ = bits;
    return features;
  }

 private:
  static constexpr std::uint32_t bit(CpuFeature feature) { return std::uint32_t{1} << static_cast<unsigned>(feature); }

  std::uint32_t bits_ = 0;
};

// What this processor and its operating system support (wide registers
// count only where the system saves them). Read on the first call; none on
// machines other than x86-64.
CpuFeatures machine_cpu_features();

// What code may use now: the machine's features less the hidden ones. Cheap
// enough to ask on every call of a hot function (one atomic load once the
// machine has been read), and safe to ask from any thread.
CpuFeatures usable_cpu_features();

// Hides `hidden` from usable_cpu_features() for the whole process, in place
// of whatever was hidden before; an empty set shows every feature again.
// For tests, which make each module run the copy a machine without those
// features runs. Every copy gives the same results, so work that is under
// way in other threads stays correct when it changes copies midway.
void hide_cpu_features(CpuFeatures hidden);

}  // namespace korvane
