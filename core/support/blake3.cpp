#include "support/blake3.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "support/cpu_features.h"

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
  // Unrolled, every message word is read at a fixed place instead of
  // through the schedule table.
#pragma GCC unroll 7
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
// wider vector units, and each call takes the widest copy that
// usable_cpu_features() allows (lane_code, below).
// Measured on AVX-512 hardware: 3.1-3.5 GB/s (16 MiB in 64 KiB pieces).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KORVANE_WIDE_LANE_COPIES 1
#endif

// Sixteen 32-bit lanes: four SSE2 registers on a baseline x86-64 build, one
// AVX-512 register in the widest copy.
constexpr std::size_t kLanes = 16;
using Lanes = std::uint32_t __attribute__((vector_size(4 * kLanes)));
// Four words: the widest vector that every copy shuffles in registers.
// GCC breaks a shuffle of a vector wider than the machine's into single
// words, so the transposes below are written in quads and only join them.
using Quad = std::uint32_t __attribute__((vector_size(16)));
using QuadPair = std::uint32_t __attribute__((vector_size(32)));

[[gnu::always_inline]] inline Quad load_quad(const std::uint8_t* bytes) {
  Quad words;
  std::memcpy(&words, bytes, sizeof words);
  if constexpr (std::endian::native == std::endian::big) {
    for (std::size_t i = 0; i < 4; ++i) words[i] = __builtin_bswap32(words[i]);
  }
  return words;
}

// Turns four rows of four words into the four columns.
[[gnu::always_inline]] inline void transpose(Quad (&rows)[4]) {
  const Quad low01 = __builtin_shufflevector(rows[0], rows[1], 0, 4, 1, 5);
  const Quad high01 = __builtin_shufflevector(rows[0], rows[1], 2, 6, 3, 7);
  const Quad low23 = __builtin_shufflevector(rows[2], rows[3], 0, 4, 1, 5);
  const Quad high23 = __builtin_shufflevector(rows[2], rows[3], 2, 6, 3, 7);
  rows[0] = __builtin_shufflevector(low01, low23, 0, 1, 4, 5);
  rows[1] = __builtin_shufflevector(low01, low23, 2, 3, 6, 7);
  rows[2] = __builtin_shufflevector(high01, high23, 0, 1, 4, 5);
  rows[3] = __builtin_shufflevector(high01, high23, 2, 3, 6, 7);
}

[[gnu::always_inline]] inline void join(const Quad& a, const Quad& b, const Quad& c, const Quad& d, Lanes& out) {
  const QuadPair low = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
  const QuadPair high = __builtin_shufflevector(c, d, 0, 1, 2, 3, 4, 5, 6, 7);
  out = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// Gathers the 64-byte block at `offset` from every lane's input so that
// message word i of all lanes forms one vector. The 16x16 matrix of words
// is transposed as 4x4 tiles of quads: each tile is transposed in
// registers, and tile (lanes, words) lands in quad `lanes` of four message
// vectors.
[[gnu::always_inline]] inline void load_message(const std::uint8_t* const (&lanes)[kLanes], std::size_t offset,
                                                Lanes (&message)[16]) {
  for (std::size_t word = 0; word < 16; word += 4) {
    Quad tiles[4][4];
    for (std::size_t quad = 0; quad < 4; ++quad) {
      for (std::size_t row = 0; row < 4; ++row) {
        tiles[quad][row] = load_quad(lanes[4 * quad + row] + offset + 4 * word);
      }
      transpose(tiles[quad]);
    }
    for (std::size_t column = 0; column < 4; ++column) {
      join(tiles[0][column], tiles[1][column], tiles[2][column], tiles[3][column], message[word + column]);
    }
  }
}

// Stores lane i's eight chaining words as out[i], for the first `count`
// lanes: the same tiled transpose, run backwards.
[[gnu::always_inline]] inline void store_chaining_values(const Lanes (&cv)[8], std::size_t count,
                                                         ChainingValue* out) {
  Quad quads[8][4];
  std::memcpy(quads, cv, sizeof quads);
  for (std::size_t quad = 0; quad < 4; ++quad) {
    for (std::size_t word = 0; word < 8; word += 4) {
      Quad tile[4] = {quads[word][quad], quads[word + 1][quad], quads[word + 2][quad], quads[word + 3][quad]};
      transpose(tile);
      for (std::size_t row = 0; row < 4 && 4 * quad + row < count; ++row) {
        std::memcpy(out[4 * quad + row].data() + word, &tile[row], sizeof tile[row]);
      }
    }
  }
}

// One compression in every lane.
[[gnu::always_inline]] inline void compress_lanes(Lanes (&cv)[8], const Lanes* message, const Lanes& counter_low,
                                                  const Lanes& counter_high, std::uint32_t flags) {
  Lanes v[16] = {cv[0], cv[1], cv[2], cv[3], cv[4], cv[5], cv[6], cv[7],
                 Lanes{} + kIv[0], Lanes{} + kIv[1], Lanes{} + kIv[2], Lanes{} + kIv[3],
                 counter_low, counter_high, Lanes{} + std::uint32_t{kBlockLength}, Lanes{} + flags};
  seven_rounds(v, message);
  for (std::size_t i = 0; i < 8; ++i) cv[i] = v[i] ^ v[i + 8];
}

// Hashes `count` (1 to kLanes) whole chunks, one per lane, that start at
// `chunks` and have consecutive counters, and stores their chaining values.
// None of them may be the root: the caller keeps the input's last chunk for
// later.
[[gnu::always_inline]] inline void hash_chunks_in_lanes(const std::uint8_t* const* chunks, std::size_t count,
                                                        std::uint64_t first_counter, ChainingValue* out) {
  // Idle lanes hash the first chunk again and their results are dropped.
  const std::uint8_t* lanes[kLanes];
  for (std::size_t lane = 0; lane < kLanes; ++lane) lanes[lane] = chunks[lane < count ? lane : 0];
  Lanes cv[8];
  for (std::size_t i = 0; i < 8; ++i) cv[i] = Lanes{} + kIv[i];
  Lanes counter_low, counter_high;
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    counter_low[lane] = static_cast<std::uint32_t>(first_counter + lane);
    counter_high[lane] = static_cast<std::uint32_t>((first_counter + lane) >> 32);
  }
  for (std::size_t block = 0; block < kBlocksPerChunk; ++block) {
    Lanes message[16];
    load_message(lanes, block * kBlockLength, message);
    const std::uint32_t flags = (block == 0 ? kChunkStart : 0) | (block == kBlocksPerChunk - 1 ? kChunkEnd : 0);
    compress_lanes(cv, message, counter_low, counter_high, flags);
  }
  store_chaining_values(cv, count, out);
}

// Replaces the chaining values of `count` (a power of two) sibling
// subtrees, none of them the root, with that of the subtree they make up,
// in level[0]. Each level's parents are computed side by side; a parent's
// block is its two children's chaining values, which lie next to each other
// in `level`.
[[gnu::always_inline]] inline void reduce_subtree_in_lanes(ChainingValue* level, std::size_t count) {
  static_assert(sizeof(ChainingValue) == kBlockLength / 2);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(level);
  for (std::size_t parents = count / 2; parents > 0; parents /= 2) {
    // Each batch reads level[2 * first ...] before it writes level[first ...],
    // which no later batch reads.
    for (std::size_t first = 0; first < parents; first += kLanes) {
      const std::size_t batch = std::min(kLanes, parents - first);
      const std::uint8_t* lanes[kLanes];
      for (std::size_t lane = 0; lane < kLanes; ++lane) {
        lanes[lane] = bytes + (first + (lane < batch ? lane : 0)) * kBlockLength;
      }
      Lanes message[16];
      load_message(lanes, 0, message);
      Lanes cv[8];
      for (std::size_t i = 0; i < 8; ++i) cv[i] = Lanes{} + kIv[i];
      compress_lanes(cv, message, Lanes{}, Lanes{}, kParent);
      store_chaining_values(cv, batch, level + first);
    }
  }
}

// The lane code compiled for one kind of vector unit: each function below
// is the same code, inlined into a function built for its unit.
struct LaneCode {
  std::string_view name;
  void (*hash_chunks)(const std::uint8_t* const* chunks, std::size_t count, std::uint64_t first_counter,
                      ChainingValue* out);
  void (*reduce_subtree)(ChainingValue* level, std::size_t count);
};

// Sixteen lanes in four SSE2 registers on x86-64.
void hash_chunks_baseline(const std::uint8_t* const* chunks, std::size_t count, std::uint64_t first_counter,
                          ChainingValue* out) {
  hash_chunks_in_lanes(chunks, count, first_counter, out);
}
void reduce_subtree_baseline(ChainingValue* level, std::size_t count) { reduce_subtree_in_lanes(level, count); }
constexpr LaneCode kBaselineLanes = {"baseline", hash_chunks_baseline, reduce_subtree_baseline};

#ifdef KORVANE_WIDE_LANE_COPIES
[[gnu::target("avx2")]] void hash_chunks_avx2(const std::uint8_t* const* chunks, std::size_t count,
                                              std::uint64_t first_counter, ChainingValue* out) {
  hash_chunks_in_lanes(chunks, count, first_counter, out);
}
[[gnu::target("avx2")]] void reduce_subtree_avx2(ChainingValue* level, std::size_t count) {
  reduce_subtree_in_lanes(level, count);
}
constexpr LaneCode kAvx2Lanes = {"avx2", hash_chunks_avx2, reduce_subtree_avx2};

[[gnu::target("avx512f")]] void hash_chunks_avx512f(const std::uint8_t* const* chunks, std::size_t count,
                                                    std::uint64_t first_counter, ChainingValue* out) {
  hash_chunks_in_lanes(chunks, count, first_counter, out);
}
[[gnu::target("avx512f")]] void reduce_subtree_avx512f(ChainingValue* level, std::size_t count) {
  reduce_subtree_in_lanes(level, count);
}
constexpr LaneCode kAvx512fLanes = {"avx512f", hash_chunks_avx512f, reduce_subtree_avx512f};
#endif

// Asked at each call, which costs one load: a test may hide features
// between two calls.
const LaneCode& lane_code() {
#ifdef KORVANE_WIDE_LANE_COPIES
  const CpuFeatures usable = usable_cpu_features();
  if (usable.has(CpuFeature::Avx512f)) return kAvx512fLanes;
  if (usable.has(CpuFeature::Avx2)) return kAvx2Lanes;
#endif
  return kBaselineLanes;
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

// The last block of a chunk of `length` bytes (at most one chunk) starting
// at `bytes`, with the chaining value of the blocks before it.
Output chunk_output(const std::uint8_t* bytes, std::size_t length, std::uint64_t counter) {
  const std::size_t blocks_before = length == 0 ? 0 : (length - 1) / kBlockLength;
  ChainingValue cv = kIv;
  for (std::size_t block = 0; block < blocks_before; ++block) {
    cv = compress(cv, load_block(bytes + block * kBlockLength), counter, kBlockLength,
                  block == 0 ? kChunkStart : 0);
  }
  const std::size_t last_length = length - blocks_before * kBlockLength;
  std::uint8_t last_block[kBlockLength] = {};
  std::memcpy(last_block, bytes + blocks_before * kBlockLength, last_length);
  return {cv, load_block(last_block), counter, static_cast<std::uint32_t>(last_length),
          kChunkEnd | (blocks_before == 0 ? kChunkStart : 0)};
}

}  // namespace

void Blake3::SubtreeStack::push(ChainingValue cv, std::uint64_t done) {
  // Each trailing zero bit of the count closes one subtree whose left half
  // waits on the stack.
  for (; (done & 1) == 0; done >>= 1) cv = parent_chaining_value(values[--size], cv);
  values[size++] = cv;
}

void Blake3::update(std::string_view bytes) {
  while (!bytes.empty()) {
    // A full chunk is hashed only once more input shows it is not the last;
    // then it joins the whole chunks of that input if there are any.
    if (chunk_.length == kChunkLength && bytes.size() <= kChunkLength) close_full_chunk();
    if ((chunk_.length == 0 || chunk_.length == kChunkLength) && bytes.size() > kChunkLength) {
      hash_whole_chunks(bytes);
    } else {
      absorb_into_chunk(bytes);
    }
  }
}

void Blake3::close_full_chunk() {
  group_[group_size_++] = chunk_output(chunk_.bytes.data(), kChunkLength, chunk_.counter).chaining_value();
  chunk_.length = 0;
  ++chunk_.counter;
  if (group_size_ == kGroupChunks) group_filled(chunk_.counter);
}

void Blake3::hash_whole_chunks(std::string_view& bytes) {
  // The buffered full chunk if there is one, then every whole chunk of the
  // input but one that may be the input's last.
  const bool buffered = chunk_.length == kChunkLength;
  const std::size_t from_input = (bytes.size() - 1) / kChunkLength;
  const std::size_t chunks = from_input + (buffered ? 1 : 0);
  const auto* input = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t done = 0; done < chunks;) {
    const std::size_t count = std::min({chunks - done, kLanes, kGroupChunks - group_size_});
    const std::uint8_t* starts[kLanes];
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t chunk = done + i;
      if (!buffered) {
        starts[i] = input + chunk * kChunkLength;
      } else {
        starts[i] = chunk == 0 ? chunk_.bytes.data() : input + (chunk - 1) * kChunkLength;
      }
    }
    lane_code().hash_chunks(starts, count, chunk_.counter, &group_[group_size_]);
    group_size_ += count;
    done += count;
    chunk_.counter += count;
    if (group_size_ == kGroupChunks) group_filled(chunk_.counter);
  }
  bytes.remove_prefix(from_input * kChunkLength);
  chunk_.length = 0;
}

void Blake3::group_filled(std::uint64_t chunks_done) {
  static_assert(std::has_single_bit(kGroupChunks));
  lane_code().reduce_subtree(group_.data(), kGroupChunks);
  subtrees_.push(group_[0], chunks_done / kGroupChunks);
  group_size_ = 0;
}

void Blake3::absorb_into_chunk(std::string_view& bytes) {
  const std::size_t take = std::min(kChunkLength - chunk_.length, bytes.size());
  std::memcpy(chunk_.bytes.data() + chunk_.length, bytes.data(), take);
  chunk_.length += take;
  bytes.remove_prefix(take);
}

Blake3::Digest Blake3::digest() const {
  // Fold the waiting chunks into a copy of the stack as the largest whole
  // subtrees they make up, biggest first.
  SubtreeStack stack = subtrees_;
  std::array<ChainingValue, kGroupChunks> group = group_;
  std::uint64_t chunks_done = chunk_.counter - group_size_;
  std::size_t first = 0;
  for (std::size_t size = kGroupChunks / 2; size > 0; size /= 2) {
    if ((group_size_ & size) == 0) continue;
    lane_code().reduce_subtree(&group[first], size);
    stack.push(group[first], (chunks_done + size) / size);
    chunks_done += size;
    first += size;
  }

  Output output = chunk_output(chunk_.bytes.data(), chunk_.length, chunk_.counter);
  for (std::size_t i = stack.size; i > 0; --i) output = parent_output(stack.values[i - 1], output.chaining_value());

  const ChainingValue root =
      compress(output.input_cv, output.message, output.counter, output.block_length, output.flags | kRoot);
  Digest digest;
  for (std::size_t i = 0; i < 32; ++i) digest[i] = static_cast<std::uint8_t>(root[i / 4] >> (8 * (i % 4)));
  return digest;
}

std::string Blake3::hex_digest() const { return to_hex(digest()); }

std::string_view blake3_variant_in_use() { return lane_code().name; }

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
