// Reads a File front to back from a moving position, serving small records
// from one buffer so that many of them cost few system calls.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "support/file.h"
#include "vocabulary/result.h"

namespace korvane {

class FileCursor {
 public:
  // Reads ahead at most `buffer_size` bytes; a request larger than that
  // goes to the file directly.
  FileCursor(const File& file, std::uint64_t position, std::size_t buffer_size = 64 * 1024);

  std::uint64_t position() const { return position_; }
  void seek(std::uint64_t position) { position_ = position; }
  // Moves forward without reading.
  void skip(std::uint64_t count) { position_ += count; }

  // Fills `out` from the current position and moves behind it; fails with
  // "failed to fill whole buffer" when the file ends first.
  IoStatus read_exact(std::span<char> out);

 private:
  bool buffered(std::uint64_t count) const;
  IoStatus refill(std::size_t wanted);

  const File* file_;
  std::uint64_t position_;
  // Left uninitialised: a cursor is made for every archive read, and
  // zeroing its whole buffer costs more than the few records it serves.
  std::unique_ptr<char[]> storage_;
  std::span<char> buffer_;
  std::uint64_t buffer_start_ = 0;  // file offset of buffer_[0]
  std::size_t buffer_length_ = 0;   // valid bytes in buffer_
};

}  // namespace korvane
