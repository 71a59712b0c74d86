/*
 * Writes and seeks on the borrowed file's descriptor with POSIX write and lseek, and turns errno
 * failures into IoError.
 */
#include "testing/file_output.h"

#include <unistd.h>

#include <cerrno>

namespace korvane::testing {

IoStatus FileOutput::write_all(std::string_view bytes) {
  // Loops until every byte is written, because write may accept only part of the buffer. A call
  // interrupted by a signal (EINTR) is retried. A call that writes zero bytes is reported as an
  // error so the loop cannot spin forever.
  while (!bytes.empty()) {
    const ssize_t count = ::write(file_.fd(), bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return IoError::from_errno(errno);
    if (count == 0) return IoError::other("failed to write whole buffer");
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return {};
}

IoResult<std::uint64_t> FileOutput::seek_from_start(std::uint64_t offset) {
  return seek(static_cast<off_t>(offset), SEEK_SET);
}

IoResult<std::uint64_t> FileOutput::seek_from_end(std::int64_t offset) {
  return seek(offset, SEEK_END);
}

// Seeking by 0 from the current position returns the position without moving it.
IoResult<std::uint64_t> FileOutput::stream_position() { return seek(0, SEEK_CUR); }

IoResult<std::uint64_t> FileOutput::seek(off_t offset, int whence) {
  const off_t position = ::lseek(file_.fd(), offset, whence);
  if (position < 0) return IoError::from_errno(errno);
  return static_cast<std::uint64_t>(position);
}

}  // namespace korvane::testing
