// Byte streams: the member streams of the ZIP reader, the capped candidate
// writer and the ZIP writer's entry stream all speak these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "vocabulary/result.h"

namespace korvane {

class InputStream {
 public:
  virtual ~InputStream() = default;
  // Reads up to buffer.size() bytes; 0 means the end of the stream.
  virtual IoResult<std::size_t> read(std::span<char> buffer) = 0;
};

class OutputStream {
 public:
  virtual ~OutputStream() = default;
  // Writes all bytes or fails; some may already be written on failure.
  virtual IoStatus write_all(std::string_view bytes) = 0;
};

// An output that the ZIP writer can also seek in, to complete an entry's
// local header once its data is written.
class SeekableOutput : public OutputStream {
 public:
  virtual IoResult<std::uint64_t> seek_from_start(std::uint64_t offset) = 0;
  virtual IoResult<std::uint64_t> seek_from_end(std::int64_t offset) = 0;
  virtual IoResult<std::uint64_t> stream_position() = 0;
};

}  // namespace korvane
