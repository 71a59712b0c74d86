// The writer every candidate workbook goes through: it passes each write
// straight to the candidate's descriptor and refuses any write or seek that
// would take the file past a fixed offset, so that a result which grows too
// large fails while it is written instead of filling the disk.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/file.h"
#include "support/streams.h"

namespace korvane::engine {

class CappedOutputFile final : public SeekableOutput {
 public:
  // Borrows `file` (open for writing, normally empty) for the writer's
  // lifetime; the writer never closes, truncates or removes it.
  CappedOutputFile(const File& file, std::uint64_t limit) : file_(file), limit_(limit) {}

  // One write(2) call, which may write fewer bytes than given. Bytes that do
  // not fit below the limit whole are refused whole ("output byte limit
  // exceeded"); a system error, EINTR included, is returned unchanged.
  IoResult<std::size_t> write(std::string_view bytes);
  // Writes everything, repeating calls that EINTR interrupts.
  IoStatus write_all(std::string_view bytes) override;
  // Nothing is buffered.
  IoStatus flush() { return {}; }

  // Seeks and position queries that land past the limit fail with "output
  // seek exceeds byte limit" and leave position() as it was.
  IoResult<std::uint64_t> seek_from_start(std::uint64_t offset) override;
  IoResult<std::uint64_t> seek_from_end(std::int64_t offset) override;
  IoResult<std::uint64_t> stream_position() override;

  // The offset reached by the last successful write or seek.
  std::uint64_t position() const { return position_; }

 private:
  IoStatus check_room(std::size_t length) const;
  IoResult<std::uint64_t> seek(std::int64_t offset, int whence);

  const File& file_;
  std::uint64_t position_ = 0;
  std::uint64_t limit_;
};

}  // namespace korvane::engine
