#include "support/blake3.h"

#include <algorithm>
#include <cstring>

namespace korvane {
namespace {

constexpr std::size_t kBlockLength = 64;
constexpr std::size_t kChunkLength = 1024;
constexpr std::size_t kBlocksPerChunk = kChunkLength / kBlockLength;

// Domain flags mixed into every compression.
constexpr std::uint32_t kChunkStart = 1;
constexpr std::uint32_t kChunkEnd = 2;
constexpr std::uint32_t kParent = 4;
constexpr std::uint32_t kRoot = 8;

using ChainingValue = Blake3::ChainingValue;
using Block = std::array<std::uint32_t, 16>;

constexpr ChainingValue kIv = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                               0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

// The order in which each of the seven rounds reads the sixteen message
// words: the identity first, then the fixed permutation applied once more
// for every further round.
struct MessageSchedule {
  std::uint8_t rounds[7][16];
};

constexpr MessageSchedule make_schedule() {
  constexpr std::uint8_t permutation[16] = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};
  MessageSchedule schedule{};
  for (std::uint8_t i = 0; i < 16; ++i) schedule.rounds[0][i] = i;
  for (int round = 1; round < 7; ++round) {
    for (int i = 0; i < 16; ++i) schedule.rounds[round][i] = schedule.rounds[round - 1][permutation[i]];
  }
  return schedule;
}

constexpr MessageSchedule kSchedule = make_schedule();

// The round function is written once for a Word that is either one 32-bit
// word or a vector of them; the vector form runs one independent chunk per
// lane, which is where the hash gets its speed without any platform code.
// Half of the mixing function: one message word and two rotations.
template <int first_rotation, int second_rotation, class Word>
[[gnu::always_inline]] inline void half_mix(Word& a, Word& b, Word& c, Word& d, const Word& m) {
  a = a + b + m;
  d ^= a;
  d = (d >> first_rotation) | (d << (32 - first_rotation));
  c = c + d;
  b ^= c;
  b = (b >> second_rotation) | (b << (32 - second_rotation));
}

template <class Word>
[[gnu::always_inline]] inline void mix(Word& a, Word& b, Word& c, Word& d, const Word& x, const Word& y) {
  half_mix<16, 12>(a, b, c, d, x);
  half_mix<8, 7>(a, b, c, d, y);
}

template <class Word>
[[gnu::always_inline]] inline void seven_rounds(Word (&v)[16], const Word* m) {
  for (const auto& s : kSchedule.rounds) {
    mix(v[0], v[4], v[8], v[12], m[s[0]], m[s[1]]);
    mix(v[1], v[5], v[9], v[13], m[s[2]], m[s[3]]);
    mix(v[2], v[6], v[10], v[14], m[s[4]], m[s[5]]);
    mix(v[3], v[7], v[11], v[15], m[s[6]], m[s[7]]);
    mix(v[0], v[5], v[10], v[15], m[s[8]], m[s[9]]);
    mix(v[1], v[6], v[11], v[12], m[s[10]], m[s[11]]);
    mix(v[2], v[7], v[8], v[13], m[s[12]], m[s[13]]);
    mix(v[3], v[4], v[9], v[14], m[s[14]], m[s[15]]);
  }
}

inline std::uint32_t load_le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

Block load_block(const std::uint8_t* bytes) {
  Block words;
  for (std::size_t i = 0; i < 16; ++i) words[i] = load_le32(bytes + 4 * i);
  return words;
}

// One compression; the first eight words of the result are the new
// chaining value.
ChainingValue compress(const ChainingValue& cv, const Block& message, std::uint64_t counter,
                       std::uint32_t block_length, std::uint32_t flags) {
  std::uint32_t v[16] = {cv[0],  cv[1],  cv[2],  cv[3],  cv[4],  cv[5],
                         cv[6],  cv[7],  kIv[0], kIv[1], kIv[2], kIv[3],
                         static_cast<std::uint32_t>(counter), static_cast<std::uint32_t>(counter >> 32),
                         block_length, flags};
  seven_rounds(v, message.data());
  ChainingValue out;
  for (std::size_t i = 0; i < 8; ++i) out[i] = v[i] ^ v[i + 8];
  return out;
}

Block parent_block(const ChainingValue& left, const ChainingValue& right) {
  Block block;
  std::copy(left.begin(), left.end(), block.begin());
  std::copy(right.begin(), right.end(), block.begin() + 8);
  return block;
}

ChainingValue parent_chaining_value(const ChainingValue& left, const ChainingValue& right) {
  return compress(kIv, parent_block(left, right), 0, kBlockLength, kParent);
}

// The lane code below is plain C++; on x86-64 it is compiled twice more for
// wider vector units and the best copy is picked when the program loads.
// Measured on AVX-512 hardware: 2.7 GB/s against 1.0 GB/s for the baseline
// copy.
// Sanitizer builds keep the baseline copy: the load-time chooser runs
// before the sanitizer's runtime is ready, and ThreadSanitizer binaries
// crash there before main.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVANE_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVANE_SANITIZED_BUILD 1
#endif
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(KORVANE_SANITIZED_BUILD)
#define KORVANE_WIDE_VECTOR_COPIES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define KORVANE_WIDE_VECTOR_COPIES
#endif

// Sixteen 32-bit lanes: four SSE2 registers on a baseline x86-64 build, one
// AVX-512 register in the widest copy.
constexpr std::size_t kLanes = 16;
using Lanes = std::uint32_t __attribute__((vector_size(4 * kLanes)));

// One compression in every lane.
[[gnu::always_inline]] inline void compress_lanes(Lanes (&cv)[8], const Lanes* message, const Lanes& counter_low,
                                                  const Lanes& counter_high, std::uint32_t flags) {
  Lanes v[16] = {cv[0], cv[1], cv[2], cv[3], cv[4], cv[5], cv[6], cv[7],
                 Lanes{} + kIv[0], Lanes{} + kIv[1], Lanes{} + kIv[2], Lanes{} + kIv[3],
                 counter_low, counter_high, Lanes{} + std::uint32_t{kBlockLength}, Lanes{} + flags};
  seven_rounds(v, message);
  for (std::size_t i = 0; i < 8; ++i) cv[i] = v[i] ^ v[i + 8];
}

// Hashes `count` (at most kLanes) whole chunks that lie back to back at
// `input`, one per lane, and stores their chaining values. None of them may
// be the root: the caller keeps the input's last chunk for later.
KORVANE_WIDE_VECTOR_COPIES
void hash_chunks(const std::uint8_t* input, std::size_t count, std::uint64_t first_counter, ChainingValue* out) {
  Lanes cv[8];
  for (std::size_t i = 0; i < 8; ++i) cv[i] = Lanes{} + kIv[i];
  Lanes counter_low{}, counter_high{};
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    counter_low[lane] = static_cast<std::uint32_t>(first_counter + lane);
    counter_high[lane] = static_cast<std::uint32_t>((first_counter + lane) >> 32);
  }
  for (std::size_t block = 0; block < kBlocksPerChunk; ++block) {
    // Word i of every lane's block forms one vector; idle lanes read zeros.
    std::uint32_t words[16][kLanes];
    if (count < kLanes) std::memset(words, 0, sizeof words);
    for (std::size_t lane = 0; lane < count; ++lane) {
      const std::uint8_t* bytes = input + lane * kChunkLength + block * kBlockLength;
      for (std::size_t i = 0; i < 16; ++i) words[i][lane] = load_le32(bytes + 4 * i);
    }
    Lanes message[16];
    std::memcpy(message, words, sizeof message);
    const std::uint32_t flags = (block == 0 ? kChunkStart : 0) | (block == kBlocksPerChunk - 1 ? kChunkEnd : 0);
    compress_lanes(cv, message, counter_low, counter_high, flags);
  }
  for (std::size_t lane = 0; lane < count; ++lane) {
    for (std::size_t i = 0; i < 8; ++i) out[lane][i] = cv[i][lane];
  }
}

// The chaining value of a complete subtree of kLanes chunks, never the root,
// computed one level at a time with that level's parents side by side.
KORVANE_WIDE_VECTOR_COPIES
ChainingValue reduce_subtree(const ChainingValue* chunks) {
  ChainingValue level[kLanes];
  std::copy(chunks, chunks + kLanes, level);
  for (std::size_t parents = kLanes / 2; parents > 0; parents /= 2) {
    std::uint32_t words[16][kLanes] = {};
    for (std::size_t lane = 0; lane < parents; ++lane) {
      for (std::size_t i = 0; i < 8; ++i) {
        words[i][lane] = level[2 * lane][i];
        words[8 + i][lane] = level[2 * lane + 1][i];
      }
    }
    Lanes message[16];
    std::memcpy(message, words, sizeof message);
    Lanes cv[8];
    for (std::size_t i = 0; i < 8; ++i) cv[i] = Lanes{} + kIv[i];
    compress_lanes(cv, message, Lanes{}, Lanes{}, kParent);
    for (std::size_t lane = 0; lane < parents; ++lane) {
      for (std::size_t i = 0; i < 8; ++i) level[lane][i] = cv[i][lane];
    }
  }
  return level[0];
}

// What the last compression of a node needs; it becomes a chaining value,
// or with the root flag the digest.
struct Output {
  ChainingValue input_cv;
  Block message;
  std::uint64_t counter;
  std::uint32_t block_length;
  std::uint32_t flags;

  ChainingValue chaining_value() const { return compress(input_cv, message, counter, block_length, flags); }
};

Output parent_output(const ChainingValue& left, const ChainingValue& right) {
  return {kIv, parent_block(left, right), 0, kBlockLength, kParent};
}

std::uint32_t chunk_flags(std::size_t blocks_compressed) { return blocks_compressed == 0 ? kChunkStart : 0; }

}  // namespace

void Blake3::SubtreeStack::push(ChainingValue cv, std::uint64_t done) {
  // Each trailing zero bit of the count closes one subtree whose left half
  // waits on the stack.
  for (; (done & 1) == 0; done >>= 1) cv = parent_chaining_value(values[--size], cv);
  values[size++] = cv;
}

Blake3::Blake3() { start_chunk(0); }

void Blake3::start_chunk(std::uint64_t counter) {
  chunk_ = ChunkState{};
  chunk_.chaining_value = kIv;
  chunk_.counter = counter;
}

void Blake3::update(std::string_view bytes) {
  while (!bytes.empty()) {
    // A full chunk is closed only once more input shows it is not the last.
    if (chunk_.length() == kChunkLength) close_full_chunk();
    if (chunk_.length() == 0 && bytes.size() > kChunkLength) {
      hash_whole_chunks(bytes);
    } else {
      absorb_into_chunk(bytes);
    }
  }
}

void Blake3::close_full_chunk() {
  group_[group_size_++] = compress(chunk_.chaining_value, load_block(chunk_.block.data()), chunk_.counter,
                                   kBlockLength, kChunkEnd | chunk_flags(chunk_.blocks_compressed));
  if (group_size_ == kGroupChunks) group_filled(chunk_.counter + 1);
  start_chunk(chunk_.counter + 1);
}

void Blake3::hash_whole_chunks(std::string_view& bytes) {
  // Every whole chunk but one that may be the input's last.
  const std::size_t chunks = (bytes.size() - 1) / kChunkLength;
  const auto* input = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::uint64_t counter = chunk_.counter;
  for (std::size_t done = 0; done < chunks;) {
    const std::size_t count = std::min(chunks - done, kGroupChunks - group_size_);
    hash_chunks(input + done * kChunkLength, count, counter + done, &group_[group_size_]);
    group_size_ += count;
    done += count;
    if (group_size_ == kGroupChunks) group_filled(counter + done);
  }
  bytes.remove_prefix(chunks * kChunkLength);
  start_chunk(counter + chunks);
}

void Blake3::group_filled(std::uint64_t chunks_done) {
  static_assert(kGroupChunks == kLanes);
  subtrees_.push(reduce_subtree(group_.data()), chunks_done / kGroupChunks);
  group_size_ = 0;
}

void Blake3::absorb_into_chunk(std::string_view& bytes) {
  while (!bytes.empty() && chunk_.length() < kChunkLength) {
    // The buffered block is compressed only when more bytes follow it, since
    // the chunk's last block carries the end flag.
    if (chunk_.block_length == kBlockLength) {
      chunk_.chaining_value = compress(chunk_.chaining_value, load_block(chunk_.block.data()), chunk_.counter,
                                       kBlockLength, chunk_flags(chunk_.blocks_compressed));
      ++chunk_.blocks_compressed;
      chunk_.block_length = 0;
    }
    const std::size_t take = std::min(kBlockLength - chunk_.block_length, bytes.size());
    std::memcpy(chunk_.block.data() + chunk_.block_length, bytes.data(), take);
    chunk_.block_length += take;
    bytes.remove_prefix(take);
  }
}

Blake3::Digest Blake3::digest() const {
  // Fold the waiting chunks into a copy of the stack as single chunks.
  SubtreeStack stack = subtrees_;
  const std::uint64_t group_start = chunk_.counter - group_size_;
  for (std::size_t i = 0; i < group_size_; ++i) stack.push(group_[i], group_start + i + 1);

  std::uint8_t last_block[kBlockLength] = {};
  std::memcpy(last_block, chunk_.block.data(), chunk_.block_length);
  Output output{chunk_.chaining_value, load_block(last_block), chunk_.counter,
                static_cast<std::uint32_t>(chunk_.block_length), kChunkEnd | chunk_flags(chunk_.blocks_compressed)};
  for (std::size_t i = stack.size; i > 0; --i) output = parent_output(stack.values[i - 1], output.chaining_value());

  const ChainingValue root =
      compress(output.input_cv, output.message, output.counter, output.block_length, output.flags | kRoot);
  Digest digest;
  for (std::size_t i = 0; i < 32; ++i) digest[i] = static_cast<std::uint8_t>(root[i / 4] >> (8 * (i % 4)));
  return digest;
}

std::string Blake3::hex_digest() const { return to_hex(digest()); }

std::string to_hex(const Blake3::Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * digest.size());
  for (std::uint8_t byte : digest) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

}  // namespace korvane
