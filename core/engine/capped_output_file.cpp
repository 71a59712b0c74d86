/*
 * Implements the capped writer. Each write is checked against the room between the tracked
 * position and the limit before any byte reaches the descriptor. Each seek is made on the
 * descriptor first and checked against the limit afterwards. position_ moves only on success, so
 * after a refused seek it lags behind the descriptor.
 */
#include "engine/capped_output_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace korvane::engine {
namespace {

// The largest count handed to one write(2) call.
constexpr std::size_t kMaxWriteCount = 2147483647;

}  // namespace

IoStatus CappedOutputFile::check_room(std::size_t length) const {
  // At or past the limit the room is zero, so only empty writes pass; for example, limit 10 and
  // position 4 leave room 6, so a 7-byte write is refused.
  const std::uint64_t room = position_ < limit_ ? limit_ - position_ : 0;
  // Refused whole: a cut-short write would pass for progress.
  if (length > room) return IoError::other("output byte limit exceeded");
  return {};
}

IoResult<std::size_t> CappedOutputFile::write(std::string_view bytes) {
  if (auto room = check_room(bytes.size()); !room) return room.take_error();
  // A buffer above kMaxWriteCount is written in part, and write_all loops for the rest.
  const ssize_t count = ::write(file_.fd(), bytes.data(), std::min(bytes.size(), kMaxWriteCount));
  if (count < 0) return IoError::from_errno(errno);
  position_ += static_cast<std::uint64_t>(count);
  return static_cast<std::size_t>(count);
}

IoStatus CappedOutputFile::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    auto count = write(bytes);
    // EINTR repeats the same call with the same bytes; any other error is returned.
    if (!count && count.error().os_code == EINTR) continue;
    if (!count) return count.take_error();
    // Without this check a write that makes no progress would loop forever.
    if (*count == 0) return IoError::write_zero();
    bytes.remove_prefix(*count);
  }
  return {};
}

IoResult<std::uint64_t> CappedOutputFile::seek_from_start(std::uint64_t offset) {
  return seek(static_cast<std::int64_t>(offset), SEEK_SET);
}

IoResult<std::uint64_t> CappedOutputFile::seek_from_end(std::int64_t offset) { return seek(offset, SEEK_END); }

IoResult<std::uint64_t> CappedOutputFile::stream_position() { return seek(0, SEEK_CUR); }

IoResult<std::uint64_t> CappedOutputFile::seek(std::int64_t offset, int whence) {
  const off_t reached = ::lseek(file_.fd(), offset, whence);
  if (reached < 0) return IoError::from_errno(errno);
  // The descriptor has moved already; the failure ends the candidate anyway.
  if (static_cast<std::uint64_t>(reached) > limit_) return IoError::other("output seek exceeds byte limit");
  position_ = static_cast<std::uint64_t>(reached);
  return position_;
}

}  // namespace korvane::engine
