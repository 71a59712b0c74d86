/*
 * Owns a POSIX file descriptor and reads it at explicit offsets with pread, so the descriptor's
 * own position matters to no read. Both opening functions go through open_without_blocking, which
 * opens with O_NONBLOCK, checks the kind of file with fstat and clears O_NONBLOCK only for a
 * regular file. Each opener then turns a non-regular file into its own error type. read_exact_at
 * loops over read_at until the span is full.
 */
#include "support/file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

File& File::operator=(File&& other) noexcept {
  // Without this check a self-move would close its own descriptor and then take back -1 from
  // release.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    // release leaves `other` at -1, so its destructor closes nothing.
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

namespace {

constexpr std::string_view kNotRegular = "not a regular file";

struct OpenedFile {
  File file;
  bool regular = false;
};

// Opens without blocking, then looks at what was opened before reading a
// byte; only a regular file goes back to blocking reads.
IoResult<OpenedFile> open_without_blocking(const std::filesystem::path& path) {
  if (auto checked = check_path(path); !checked) return checked.take_error();
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return IoError::from_errno(errno);
  // Owning the descriptor at once closes it on every early return below.
  File file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return IoError::from_errno(errno);
  // Returned still nonblocking; both callers below refuse it without reading.
  if (!S_ISREG(info.st_mode)) return OpenedFile{std::move(file), false};
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return IoError::from_errno(errno);
  return OpenedFile{std::move(file), true};
}

}  // namespace

IoResult<File> File::open_read(const std::filesystem::path& path) {
  KORVANE_ASSIGN_OR_RETURN(OpenedFile opened, open_without_blocking(path));
  if (!opened.regular) return IoError::other(std::string(kNotRegular));
  return std::move(opened.file);
}

Result<File> open_source_file(const std::filesystem::path& path) {
  auto opened = open_without_blocking(path);
  if (!opened) return Error::io(opened.take_error());
  if (!opened->regular) return Error::unsupported(std::string(kNotRegular));
  return std::move(opened->file);
}

IoResult<std::size_t> File::read_at(std::uint64_t offset, std::span<char> buffer) const {
  for (;;) {
    // The count may fall short of buffer.size(); read_exact_at asks again for the rest.
    const ssize_t count = ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) return IoError::from_errno(errno);
  }
}

IoStatus File::read_exact_at(std::uint64_t offset, std::span<char> buffer) const {
  while (!buffer.empty()) {
    auto count = read_at(offset, buffer);
    if (!count) return count.take_error();
    // A zero count means the file ended before the span was full; without this check the loop
    // would ask at the same offset for ever.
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
