/*
 * Serves the held bytes one piece per read at most, and fails every read once the position reaches
 * the offset set by fail_at.
 */
#include "testing/split_stream.h"

#include <algorithm>
#include <cstring>

namespace korvane::testing {

IoResult<std::size_t> SplitStream::read(std::span<char> buffer) {
  std::size_t end = bytes_.size();
  if (fail_offset_) {
    if (offset_ >= *fail_offset_) return IoError::other(fail_text_);
    end = std::min(end, *fail_offset_);
  }
  // E.g. 30 bytes in pieces of 13 read as 13, 13, 4, then 0 at the end.
  const std::size_t count = std::min({buffer.size(), piece_, end - offset_});
  std::memcpy(buffer.data(), bytes_.data() + offset_, count);
  offset_ += count;
  return count;
}

}  // namespace korvane::testing
