#include "support/zip/crc32.h"

#include <zlib.h>

#include <cstring>

#include "support/cpu_features.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KORVANE_CRC32_FOLDING 1
#endif

namespace korvane::zip {
namespace {

std::uint32_t zlib_crc32(std::uint32_t crc, const char* bytes, std::size_t size) {
  return static_cast<std::uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(bytes), size));
}

#ifdef KORVANE_CRC32_FOLDING

// How the folding works. Without its inversions, the CRC register after an
// input M of n bits is M(x)·x^32 mod P(x), and the input's first bit is the
// coefficient of its highest power. So a 16-byte block B that has D more
// bits of input after it adds B·x^D to what the bytes at that point stand
// for, and B·x^D may be replaced by anything congruent to it mod P: folding
// replaces it by a polynomial below x^128 and adds that to the block D bits
// further on, until one block is left and the last bytes follow it.
//
// The CRC is reflected: loaded as a little-endian 128-bit value, bit i of a
// block is the coefficient of x^(127-i). Its first eight bytes F hold the
// terms x^127..x^64 and its last eight bytes S the terms x^63..x^0, so
// B = F·x^64 + S. The carry-less product of eight such bytes (bit i is
// x^(63-i)) and a 32-bit remainder in the same order (bit j is x^(31-j)) has
// bit m for x^(94-m); read as a block it stands for the product times x^33.
// Hence, with r(k) = x^k mod P:
//   F·x^64·x^D is congruent to F·r(D+31), read as a block,
//   S·x^D      is congruent to S·r(D-33), read as a block,
// and the two products, each below x^95, fit a block.

// P without its x^32 term, reflected: bit 31 is x^0, bit 0 is x^31.
constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320;

// x^power mod P, reflected as the polynomial is.
constexpr std::uint32_t x_power_mod_p(unsigned power) {
  std::uint32_t remainder = 0x80000000;  // x^0
  for (unsigned i = 0; i < power; ++i) {
    // Times x: every term moves one bit down, and x^31 becomes x^32, which
    // is congruent to P's other terms.
    remainder = (remainder >> 1) ^ ((remainder & 1) != 0 ? kReflectedPolynomial : 0);
  }
  return remainder;
}

// The two remainders that move a block `distance` bits further along.
struct FoldMultipliers {
  std::uint32_t first_half;   // for the block's first eight bytes
  std::uint32_t second_half;  // for its last eight bytes
};

constexpr FoldMultipliers fold_multipliers(unsigned distance) {
  return {x_power_mod_p(distance + 31), x_power_mod_p(distance - 33)};
}

// Four lanes of 16 bytes each fold onto the block 64 bytes on: x^543 and
// x^479. One block folds onto the next: x^159 and x^95.
constexpr FoldMultipliers kFourBlocksOn = fold_multipliers(512);
constexpr FoldMultipliers kOneBlockOn = fold_multipliers(128);

constexpr std::size_t kBlock = 16;
constexpr std::size_t kLanes = 4;
constexpr std::size_t kStep = kLanes * kBlock;

// Beside the carry-less multiplication the folding uses SSE2 only, which
// every x86-64 machine has.
__attribute__((target("pclmul"))) inline __m128i multipliers_vector(FoldMultipliers multipliers) {
  return _mm_set_epi64x(multipliers.second_half, multipliers.first_half);
}

__attribute__((target("pclmul"))) inline __m128i load_block(const char* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// `block`, moved onto `next` and added to it.
__attribute__((target("pclmul"))) inline __m128i fold(__m128i block, __m128i multipliers, __m128i next) {
  const __m128i first = _mm_clmulepi64_si128(block, multipliers, 0x00);
  const __m128i second = _mm_clmulepi64_si128(block, multipliers, 0x11);
  return _mm_xor_si128(_mm_xor_si128(first, second), next);
}

// At least kStep bytes.
__attribute__((target("pclmul"))) std::uint32_t folded_crc32(std::uint32_t crc, const char* bytes, std::size_t size) {
  __m128i lanes[kLanes];
  for (std::size_t lane = 0; lane < kLanes; ++lane) lanes[lane] = load_block(bytes + lane * kBlock);
  // The register stands for the input before these bytes; added to their
  // first 32 bits, it is carried along as zlib carries it byte by byte.
  lanes[0] = _mm_xor_si128(lanes[0], _mm_cvtsi32_si128(static_cast<int>(~crc)));
  bytes += kStep;
  size -= kStep;

  const __m128i four_blocks_on = multipliers_vector(kFourBlocksOn);
  for (; size >= kStep; bytes += kStep, size -= kStep) {
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      lanes[lane] = fold(lanes[lane], four_blocks_on, load_block(bytes + lane * kBlock));
    }
  }

  const __m128i one_block_on = multipliers_vector(kOneBlockOn);
  __m128i folded = lanes[0];
  for (std::size_t lane = 1; lane < kLanes; ++lane) folded = fold(folded, one_block_on, lanes[lane]);
  for (; size >= kBlock; bytes += kBlock, size -= kBlock) folded = fold(folded, one_block_on, load_block(bytes));

  // The last block and the bytes after it, from a register of zero: zlib
  // starts from the inverse of the value it is given.
  char rest[2 * kBlock];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), folded);
  std::memcpy(rest + kBlock, bytes, size);
  return zlib_crc32(0xFFFFFFFF, rest, kBlock + size);
}

#endif  // KORVANE_CRC32_FOLDING

bool folding_usable() {
#ifdef KORVANE_CRC32_FOLDING
  return usable_cpu_features().has(CpuFeature::Pclmul);
#else
  return false;
#endif
}

}  // namespace

std::uint32_t update_crc32(std::uint32_t crc, std::span<const char> bytes) {
#ifdef KORVANE_CRC32_FOLDING
  if (bytes.size() >= kStep && folding_usable()) return folded_crc32(crc, bytes.data(), bytes.size());
#endif
  return zlib_crc32(crc, bytes.data(), bytes.size());
}

std::string_view crc32_variant_in_use() { return folding_usable() ? "pclmul" : "zlib"; }

}  // namespace korvane::zip
