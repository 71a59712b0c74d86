// A worksheet (or any text) made on the fly while it is read: a head, a
// piece repeated many times, a tail. Large crafted inputs for tests and
// benchmarks without holding them in memory. Header-only, so benchmarks can
// use it too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "support/streams.h"

namespace korvane::testing {

class GeneratedStream final : public InputStream {
 public:
  // piece(i, out) appends the i-th piece (i from 0 to count - 1) to out.
  using Piece = std::function<void(std::uint64_t, std::string&)>;

  GeneratedStream(std::string head, Piece piece, std::uint64_t count, std::string tail)
      : pending_(std::move(head)), piece_(std::move(piece)), count_(count), tail_(std::move(tail)) {}

  IoResult<std::size_t> read(std::span<char> buffer) override {
    while (offset_ == pending_.size()) {
      pending_.clear();
      offset_ = 0;
      if (next_ < count_) {
        while (next_ < count_ && pending_.size() < 16384) piece_(next_++, pending_);
      } else if (!tail_done_) {
        pending_ = tail_;
        tail_done_ = true;
      } else {
        return std::size_t{0};
      }
    }
    const std::size_t count = std::min(buffer.size(), pending_.size() - offset_);
    std::copy_n(pending_.data() + offset_, count, buffer.data());
    offset_ += count;
    produced_ += count;
    return count;
  }

  std::uint64_t produced() const { return produced_; }

 private:
  std::string pending_;
  std::size_t offset_ = 0;
  Piece piece_;
  std::uint64_t count_;
  std::uint64_t next_ = 0;
  std::string tail_;
  bool tail_done_ = false;
  std::uint64_t produced_ = 0;
};

// An output that only counts what it is given.
class CountingOutput final : public OutputStream {
 public:
  IoStatus write_all(std::string_view bytes) override {
    written += bytes.size();
    return {};
  }
  std::uint64_t written = 0;
};

}  // namespace korvane::testing
