/*
 * Checks the hasher against published digests of the repeating byte pattern, once for each entry
 * of kLaneCopies, since the suite is instantiated over that list. Inputs are fed whole, in fixed
 * piece sizes, at every split into two pieces and on a grid of three-piece splits, so buffering,
 * absorbing and whole-chunk batches must all agree. Other tests take a digest midway and then
 * continue, compare a million-byte input with a reference digest, and check to_hex's case and byte
 * order.
 */
#include "support/blake3.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/cpu_variants.h"

namespace korvane {
namespace {

using testing::CpuVariant;

// Every copy of the lane code, each chosen by hiding the wider units.
const CpuVariant kLaneCopies[] = {
    {"baseline", {}, {CpuFeature::Avx2, CpuFeature::Avx512f}},
    {"avx2", {CpuFeature::Avx2}, {CpuFeature::Avx512f}},
    {"avx512f", {CpuFeature::Avx512f}, {}},
};

class Blake3Test : public testing::CpuVariantTest {
  // Reports the copy Blake3 is running now; its names match the first field of each kLaneCopies
  // entry.
  std::string_view variant_in_use() const override { return blake3_variant_in_use(); }
  std::string_view module() const override { return "BLAKE3"; }
};

INSTANTIATE_TEST_SUITE_P(LaneCopies, Blake3Test, ::testing::ValuesIn(kLaneCopies), testing::cpu_variant_name);

// The published test inputs: the bytes 0, 1, ..., 250, 0, 1, ... .
std::string pattern(std::size_t length) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// The last piece may be shorter than `piece`; a zero `piece` would never shorten the input, so the
// loop would not end.
std::string hash_in_pieces(std::string_view input, std::size_t piece) {
  Blake3 hasher;
  while (!input.empty()) {
    const std::size_t take = std::min(piece, input.size());
    hasher.update(input.substr(0, take));
    input.remove_prefix(take);
  }
  return hasher.hex_digest();
}

struct Vector {
  // Number of pattern bytes hashed, and the expected lower-case hex digest for them.
  std::size_t length;
  const char* digest;
};

// Lengths around block, chunk and subtree edges.
constexpr Vector kVectors[] = {
    {0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
    {1, "2d3adedff11b61f14c886e35afa036736dcd87a74d27b5c1510225d0f592e213"},
    {1023, "10108970eeda3eb932baac1428c7a2163b0e924c9a9e25b35bba72b28f70bd11"},
    {1024, "42214739f095a406f3fc83deb889744ac00df831c10daa55189b5d121c855af7"},
    {1025, "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444"},
    {2048, "e776b6028c7cd22a4d0ba182a8bf62205d2ef576467e838ed6f2529b85fba24a"},
    {2049, "5f4d72f40d7a5f82b15ca2b2e44b1de3c2ef86c426c95c1af0b6879522563030"},
    {3072, "b98cb0ff3623be03326b373de6b9095218513e64f1ee2edd2525c7ad1e5cffd2"},
    {3073, "7124b49501012f81cc7f11ca069ec9226cecb8a2c850cfe644e327d22d3e1cd3"},
    {4096, "015094013f57a5277b59d8475c0501042c0b642e531b0a1c8f58d2163229e969"},
    {4097, "9b4052b38f1c5fc8b1f9ff7ac7b27cd242487b3d890d15c96a1c25b8aa0fb995"},
    {8192, "aae792484c8efe4f19e2ca7d371d8c467ffb10748d8a5a1ae579948f718a2a63"},
    {8193, "bab6c09cb8ce8cf459261398d2e7aef35700bf488116ceb94a36d0f5f1b7bc3b"},
    {16384, "f875d6646de28985646f34ee13be9a576fd515f76b5b0a26bb324735041ddde4"},
    {31744, "62b6960e1a44bcc1eb1a611a8d6235b6b4b78f32e7abc4fb4c6cdcce94895c47"},
    {102400, "bc3e3d41a1146b069abffad3c0d44860cf664390afce4d9661f7902e7943e085"},
};

TEST_P(Blake3Test, MatchesPublishedVectorsInOneUpdate) {
  for (const auto& [length, digest] : kVectors) {
    Blake3 hasher;
    // One update hands the whole input to the hasher at once, so inputs above one chunk go through
    // the whole-chunk batches.
    hasher.update(pattern(length));
    EXPECT_EQ(hasher.hex_digest(), digest) << length;
  }
}

// Pieces of one byte, of odd sizes that straddle blocks and chunks, of whole
// chunks, of 64 KiB and of more than sixteen chunks at once all take
// different routes through the hasher.
TEST_P(Blake3Test, AnyPieceSizeGivesTheSameDigest) {
  // 16384 is exactly sixteen chunks, one per lane; 17409 is seventeen chunks plus one byte, more
  // than one lane batch in a single update.
  const std::size_t pieces[] = {1, 7, 63, 64, 65, 1000, 1023, 1024, 1025, 4096, 16383, 16384, 17409, 65536};
  for (const auto& [length, digest] : kVectors) {
    const std::string input = pattern(length);
    for (std::size_t piece : pieces) EXPECT_EQ(hash_in_pieces(input, piece), digest) << length << " / " << piece;
  }
}

TEST_P(Blake3Test, EverySplitIntoTwoOrThreePiecesGivesTheSameDigest) {
  const std::string input = pattern(3073);
  // kVectors[8] is the 3073-byte entry: three full chunks and one byte.
  const std::string expected = kVectors[8].digest;
  // `first` runs up to the input size, so an empty first or an empty second piece is tried too.
  for (std::size_t first = 0; first <= input.size(); ++first) {
    Blake3 hasher;
    hasher.update(std::string_view(input).substr(0, first));
    hasher.update(std::string_view(input).substr(first));
    ASSERT_EQ(hasher.hex_digest(), expected) << first;
  }
  for (std::size_t first = 0; first <= input.size(); first += 61) {
    // `second` starts at `first`, so the middle piece may be empty; strides 61 and 67 avoid lining
    // up with block edges.
    for (std::size_t second = first; second <= input.size(); second += 67) {
      Blake3 hasher;
      hasher.update(std::string_view(input).substr(0, first));
      hasher.update(std::string_view(input).substr(first, second - first));
      hasher.update(std::string_view(input).substr(second));
      ASSERT_EQ(hasher.hex_digest(), expected) << first << ", " << second;
    }
  }
}

TEST_P(Blake3Test, DigestLeavesTheHasherUsable) {
  const std::string input = pattern(102400);
  Blake3 hasher;
  // 31744 bytes is 31 whole chunks; the digest after them must not disturb the 102400-byte result
  // that follows.
  hasher.update(std::string_view(input).substr(0, 31744));
  EXPECT_EQ(hasher.hex_digest(), kVectors[14].digest);
  hasher.update(std::string_view(input).substr(31744));
  EXPECT_EQ(hasher.hex_digest(), kVectors[15].digest);
}

// A long input reaches a deeper tree than the published vectors do.
TEST_P(Blake3Test, LongInputMatchesReferenceTool) {
  // What b3sum gives for 1,000,000 bytes of the pattern.
  constexpr const char* kMillionDigest = "5e82c663d164c54e4fcdfcd70e3ca464662228bdbad45cce2e0c2bff999064ef";
  const std::string input = pattern(1000000);
  // One million bytes is 976 full chunks plus 576 bytes: fifteen full groups of 64 chunks and
  // sixteen more, deeper than any published vector.
  EXPECT_EQ(hash_in_pieces(input, input.size()), hash_in_pieces(input, 65536));
  EXPECT_EQ(hash_in_pieces(input, 65536), kMillionDigest);
}

TEST(Blake3HexTest, LowerCaseHighNibbleFirst) {
  Blake3::Digest digest{};
  digest[0] = 0xAB;
  // The first byte must come out first as "ab", and 0x0F must keep its leading zero as "0f".
  digest[31] = 0x0F;
  EXPECT_EQ(to_hex(digest), "ab" + std::string(60, '0') + "0f");
}

}  // namespace
}  // namespace korvane
