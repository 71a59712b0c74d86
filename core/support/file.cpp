#include "support/file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace korvane {

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

int File::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

IoStatus check_path(const std::filesystem::path& path) {
  if (path.native().find('\0') != std::string::npos) {
    return IoError::other("file name contained an unexpected NUL byte");
  }
  return {};
}

IoResult<File> File::open_read(const std::filesystem::path& path) {
  if (auto checked = check_path(path); !checked) return checked.take_error();
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return IoError::from_errno(errno);
  return File(fd);
}

IoResult<std::size_t> File::read_at(std::uint64_t offset, std::span<char> buffer) const {
  for (;;) {
    const ssize_t count = ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return IoError::from_errno(errno);
  }
}

IoStatus File::read_exact_at(std::uint64_t offset, std::span<char> buffer) const {
  while (!buffer.empty()) {
    auto count = read_at(offset, buffer);
    if (!count) return count.take_error();
    if (*count == 0) return IoError::unexpected_eof();
    offset += *count;
    buffer = buffer.subspan(*count);
  }
  return {};
}

IoResult<std::uint64_t> File::length() const {
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) return IoError::from_errno(errno);
  return static_cast<std::uint64_t>(end);
}

}  // namespace korvane
