/*
 * Serves read_exact from one window of the file, buffer_start_ up to buffer_start_ +
 * buffer_length_, refilled at the current position whenever a request does not lie wholly inside
 * it. A request larger than the whole buffer bypasses the window and leaves it as it was.
 */
#include "support/file_cursor.h"

#include <algorithm>
#include <cstring>

namespace korvane {

FileCursor::FileCursor(const File& file, std::uint64_t position, std::size_t buffer_size)
    : file_(&file), position_(position), storage_(std::make_unique_for_overwrite<char[]>(buffer_size)),
      buffer_(storage_.get(), buffer_size) {}

bool FileCursor::buffered(std::uint64_t count) const {
  // The first test keeps the unsigned subtraction from wrapping after a backward seek; the others
  // check that `count` bytes follow the position inside the window.
  return position_ >= buffer_start_ && position_ - buffer_start_ <= buffer_length_ &&
         buffer_length_ - (position_ - buffer_start_) >= count;
}

// Reads from the current position until `wanted` bytes are buffered or the
// buffer is full; stops early at the end of the file.
IoStatus FileCursor::refill(std::size_t wanted) {
  // The window restarts here, so after a failed refill it holds only bytes read in this call.
  buffer_start_ = position_;
  buffer_length_ = 0;
  while (buffer_length_ < wanted) {
    // Each read asks for all the free room, not only `wanted`: with an 8-byte buffer, wanting 5 at
    // offset 3 buffers offsets 3 to 10 in one pread.
    auto count = file_->read_at(buffer_start_ + buffer_length_,
                                buffer_.subspan(buffer_length_));
    if (!count) return count.take_error();
    if (*count == 0) return IoError::unexpected_eof();
    buffer_length_ += *count;
  }
  return {};
}

IoStatus FileCursor::read_exact(std::span<char> out) {
  if (out.size() > buffer_.size()) {
    if (auto read = file_->read_exact_at(position_, out); !read) return read;
    position_ += out.size();
    return {};
  }
  if (!buffered(out.size())) {
    if (auto filled = refill(out.size()); !filled) return filled;
  }
  std::memcpy(out.data(), buffer_.data() + (position_ - buffer_start_), out.size());
  position_ += out.size();
  return {};
}

}  // namespace korvane
