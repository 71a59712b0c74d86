// An input stream over bytes in memory that hands them out in pieces of a
// chosen size, and can fail after a given number of bytes, to test readers
// against every way a stream may split or break its data.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/streams.h"

namespace korvane::testing {

class SplitStream : public InputStream {
 public:
  SplitStream(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}
  // After `offset` bytes every read fails with `text`.
  void fail_at(std::size_t offset, std::string text) {
    fail_offset_ = offset;
    fail_text_ = std::move(text);
  }

  IoResult<std::size_t> read(std::span<char> buffer) override;

 private:
  std::string_view bytes_;
  std::size_t piece_;
  std::size_t offset_ = 0;
  std::optional<std::size_t> fail_offset_;
  std::string fail_text_;
};

}  // namespace korvane::testing
