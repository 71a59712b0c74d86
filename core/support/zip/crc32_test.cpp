/*
 * Checks update_crc32 against zlib once for each CPU variant in kCrcCopies, which names each
 * variant together with the features it lists. The fixture is given crc32_variant_in_use and the
 * module's name. The tests cover the standard check value, every short length at every block
 * alignment, and random splits of a long input.
 */
#include "support/zip/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "testing/cpu_variants.h"

namespace korvane::zip {
namespace {

using testing::CpuVariant;

// The names are the two strings that crc32_variant_in_use returns.
const CpuVariant kCrcCopies[] = {
    {"zlib", {}, {CpuFeature::Pclmul}},
    {"pclmul", {CpuFeature::Pclmul}, {}},
};

class Crc32Test : public testing::CpuVariantTest {
  std::string_view variant_in_use() const override { return crc32_variant_in_use(); }
  std::string_view module() const override { return "the ZIP CRC-32"; }
};

INSTANTIATE_TEST_SUITE_P(Copies, Crc32Test, ::testing::ValuesIn(kCrcCopies), testing::cpu_variant_name);

// zlib is the reference here, since update_crc32 is meant to give zlib's results for every input.
std::uint32_t zlib_crc32(std::uint32_t crc, std::string_view bytes) {
  return static_cast<std::uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

std::string random_bytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

TEST_P(Crc32Test, GivesTheCheckValueWholeAndInPieces) {
  EXPECT_EQ(update_crc32(0, std::string_view("123456789")), 0xCBF43926u);
  // A running value must carry over: "1234" and then "56789" must give the value of the whole.
  EXPECT_EQ(update_crc32(update_crc32(0, std::string_view("1234")), std::string_view("56789")), 0xCBF43926u);
}

// Every length up to past four folding steps and some long ones, each from
// every start alignment of a block and from a fresh and a running value.
TEST_P(Crc32Test, MatchesZlibAtEveryLengthAndAlignment) {
  // 1 MiB plus 64 bytes, so that a 1 MiB piece can still start at any offset up to 15.
  const std::string bytes = random_bytes((1u << 20) + 64, 1);
  std::vector<std::size_t> lengths;
  // Lengths 0 to 300 cover inputs under 64 bytes, exactly 64, and up to four folding steps with
  // each possible tail of whole and partial blocks.
  for (std::size_t length = 0; length <= 300; ++length) lengths.push_back(length);
  lengths.insert(lengths.end(), {1023, 4096 + 17, 65536, 1u << 20});
  for (const std::size_t length : lengths) {
    for (std::size_t start = 0; start < 16; ++start) {
      // 0 starts a new input; the other two act as running values, one of them all ones.
      for (const std::uint32_t crc : {0u, 0x9A3C5E71u, 0xFFFFFFFFu}) {
        const std::string_view piece = std::string_view(bytes).substr(start, length);
        ASSERT_EQ(update_crc32(crc, piece), zlib_crc32(crc, piece))
            << "length " << length << ", start " << start << ", value " << crc;
      }
    }
  }
}

// Pieces of random sizes, short and long, give the value of the whole.
TEST_P(Crc32Test, AnySplitGivesTheValueOfTheWhole) {
  const std::string bytes = random_bytes(300'000, 2);
  const std::uint32_t whole = zlib_crc32(0, bytes);
  std::mt19937 random(3);
  for (const std::size_t longest : {std::size_t{70}, std::size_t{300}, std::size_t{20'000}}) {
    // The ranges include 0, so empty pieces are passed too. With a bound of 70, pieces fall on
    // both sides of the 64-byte cutoff.
    std::uniform_int_distribution<std::size_t> piece_size(0, longest);
    std::uint32_t crc = 0;
    for (std::string_view rest = bytes; !rest.empty();) {
      const std::size_t take = std::min(piece_size(random), rest.size());
      crc = update_crc32(crc, rest.substr(0, take));
      rest.remove_prefix(take);
    }
    EXPECT_EQ(crc, whole) << "pieces up to " << longest << " bytes";
  }
}

}  // namespace
}  // namespace korvane::zip
