// Bytes in memory read as a stream, for fuzz targets and benchmarks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

#include "support/streams.h"

namespace korvane::testing {

// Bytes in memory read as a stream; the bytes must outlive it.
class MemoryInputStream final : public InputStream {
 public:
  explicit MemoryInputStream(std::string_view bytes) : bytes_(bytes) {}
  IoResult<std::size_t> read(std::span<char> buffer) override {
    const std::size_t count = std::min(buffer.size(), bytes_.size() - offset_);
    std::copy_n(bytes_.data() + offset_, count, buffer.data());
    offset_ += count;
    return count;
  }

 private:
  std::string_view bytes_;
  std::size_t offset_ = 0;
};

}  // namespace korvane::testing
