// Streams over memory, for tests, fuzz targets and benchmarks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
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

// An output that collects everything written into a string.
class StringOutput final : public OutputStream {
 public:
  IoStatus write_all(std::string_view bytes) override {
    text.append(bytes);
    return {};
  }
  std::string text;
};

}  // namespace korvane::testing
