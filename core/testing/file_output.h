// A SeekableOutput that writes straight into an open file, for tests of the
// ZIP writer.
#pragma once

#include "support/file.h"
#include "support/streams.h"

namespace korvane::testing {

class FileOutput final : public SeekableOutput {
 public:
  // Borrows the file, which must be open for writing.
  explicit FileOutput(const File& file) : file_(file) {}

  IoStatus write_all(std::string_view bytes) override;
  IoResult<std::uint64_t> seek_from_start(std::uint64_t offset) override;
  IoResult<std::uint64_t> seek_from_end(std::int64_t offset) override;
  IoResult<std::uint64_t> stream_position() override;

 private:
  IoResult<std::uint64_t> seek(off_t offset, int whence);

  const File& file_;
};

}  // namespace korvane::testing
