// Equality of short byte strings, for loops that compare an XML event or a
// name each time round.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace korvane {

namespace short_bytes_detail {
template <class Word>
Word load(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}
}  // namespace short_bytes_detail

// Whether the `size` bytes at `a` and at `b` are equal. Most events are a
// few bytes long (a cell's tag, a value, a name): compared in words here,
// they cost a third of what a call to memcmp does, whose branches on the
// length mispredict on such mixed sizes.
inline bool same_short_bytes(const char* a, const char* b, std::size_t size) {
  using short_bytes_detail::load;
  if (size > 32) return std::memcmp(a, b, size) == 0;
  if (size >= 8) {
    // Whole words, then the last eight bytes, which may overlap them.
    for (std::size_t at = 0; at + 8 < size; at += 8) {
      if (load<std::uint64_t>(a + at) != load<std::uint64_t>(b + at)) return false;
    }
    return load<std::uint64_t>(a + size - 8) == load<std::uint64_t>(b + size - 8);
  }
  if (size >= 4) {
    return load<std::uint32_t>(a) == load<std::uint32_t>(b) &&
           load<std::uint32_t>(a + size - 4) == load<std::uint32_t>(b + size - 4);
  }
  for (std::size_t at = 0; at < size; ++at) {
    if (a[at] != b[at]) return false;
  }
  return true;
}

}  // namespace korvane
