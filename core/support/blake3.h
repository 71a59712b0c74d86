// BLAKE3 in its plain hashing mode (no key, no key derivation), fed in
// pieces of any size. The engine fingerprints every member's inflated bytes
// with it, so the hasher is built for long inputs arriving in 64 KiB reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

class Blake3 {
 public:
  using Digest = std::array<std::uint8_t, 32>;
  using ChainingValue = std::array<std::uint32_t, 8>;

  Blake3() = default;

  // Adds the next bytes of the input; any split of the input gives the same
  // digest as one call with all of it.
  void update(std::string_view bytes);

  // The 32-byte digest of everything added so far. The hasher is unchanged,
  // so more bytes may follow.
  Digest digest() const;
  // The digest as 64 lower-case hexadecimal characters, high nibble first.
  std::string hex_digest() const;

 private:
  // The chunk (1024 bytes of input) being filled. Its bytes are kept whole
  // until more input shows it is not the last, so that it can be hashed
  // side by side with the chunks that follow it.
  struct ChunkState {
    std::uint64_t counter = 0;
    std::array<std::uint8_t, 1024> bytes;
    std::size_t length = 0;
  };

  // Chaining values of completed subtrees, one per set bit of the number of
  // chunks done, so 54 suffice for any input below 2^64 bytes.
  struct SubtreeStack {
    std::array<ChainingValue, 54> values;
    std::size_t size = 0;

    // Adds a subtree that makes `done` subtrees of its size, merging each
    // pair that this completes.
    void push(ChainingValue cv, std::uint64_t done);
  };

  // Completed chunks wait in groups of this many, so that a full group's
  // parents can be computed side by side; a power of two, and large enough
  // that most levels fill every lane.
  static constexpr std::size_t kGroupChunks = 64;

  void absorb_into_chunk(std::string_view& bytes);
  void hash_whole_chunks(std::string_view& bytes);
  void close_full_chunk();
  void group_filled(std::uint64_t chunks_done);

  ChunkState chunk_;
  std::array<ChainingValue, kGroupChunks> group_;
  std::size_t group_size_ = 0;
  // Whole groups and larger subtrees.
  SubtreeStack subtrees_;
};

// Lower-case hexadecimal, two characters per byte, high nibble first.
std::string to_hex(const Blake3::Digest& digest);

// The copy of the code that hashes whole chunks and their parents side by
// side that Blake3 runs now: "avx512f" or "avx2" on x86-64 machines that
// have those units, else "baseline" (SSE2 registers on x86-64). All give the
// same digests. The widest that usable_cpu_features()
// (support/cpu_features.h) allows is chosen at each call.
std::string_view blake3_variant_in_use();

}  // namespace korvane
