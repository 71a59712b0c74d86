// An owned file descriptor with positioned reads, so that several readers
// can share one open file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "vocabulary/result.h"

namespace korvane {

class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  File(File&& other) noexcept : fd_(other.release()) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Opens read-only without ever blocking in the open itself (a FIFO with
  // no writer would block for ever) and refuses anything but a regular
  // file with the text "not a regular file" (os code 0).
  static IoResult<File> open_read(const std::filesystem::path& path);

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int release();

  // One pread (retried on EINTR); 0 at the end of the file.
  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<char> buffer) const;
  // Fills the buffer or fails with "failed to fill whole buffer".
  IoStatus read_exact_at(std::uint64_t offset, std::span<char> buffer) const;
  // The file's length, found by seeking to its end.
  IoResult<std::uint64_t> length() const;

 private:
  int fd_ = -1;
};

// Refuses a path that the system would cut short at a NUL byte.
IoStatus check_path(const std::filesystem::path& path);

// Opens a workbook source as File::open_read does; a FIFO, a folder, a
// device or a socket fails with Error::Unsupported "not a regular file",
// anything else that fails with Error::Io.
Result<File> open_source_file(const std::filesystem::path& path);

}  // namespace korvane
