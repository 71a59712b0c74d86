/*
 * Creates a unique file with mkstemp and keeps its open descriptor in a File, which reads and
 * writes by offset. The path is removed when the object goes away.
 */
#include "testing/scratch_file.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace korvane::testing {

ScratchFile::ScratchFile() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvane-test-XXXXXX").string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("cannot create a scratch file");
  path_ = pattern;
  file_ = File(fd);
}

// Delegates first, so the file exists and is open before the bytes are written.
ScratchFile::ScratchFile(std::string_view contents) : ScratchFile() { overwrite(contents); }

ScratchFile::~ScratchFile() {
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

std::string ScratchFile::contents() const {
  const auto length = file_.length();
  if (!length) throw std::runtime_error(length.error().text);
  // The file is read at its length at this moment; if either the length or the read fails, this
  // throws with that error's text.
  std::string bytes(*length, '\0');
  if (auto read = file_.read_exact_at(0, bytes); !read) throw std::runtime_error(read.error().text);
  return bytes;
}

void ScratchFile::overwrite(std::string_view contents) const {
  // The file is truncated first so that shorter contents leave no old bytes behind. A short write
  // counts as a failure.
  if (::ftruncate(file_.fd(), 0) != 0 ||
      ::pwrite(file_.fd(), contents.data(), contents.size(), 0) !=
          static_cast<ssize_t>(contents.size())) {
    throw std::runtime_error("cannot write a scratch file");
  }
}

}  // namespace korvane::testing
