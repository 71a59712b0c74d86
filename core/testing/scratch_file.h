// A temporary file for tests: created empty (or with given bytes) in the
// system's temporary folder, open for reading and writing, removed when the
// object goes away.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/file.h"

namespace korvane::testing {

class ScratchFile {
 public:
  ScratchFile();
  explicit ScratchFile(std::string_view contents);
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile();

  const std::filesystem::path& path() const { return path_; }
  const File& file() const { return file_; }
  // Everything the file holds now.
  std::string contents() const;
  // Replaces the file's bytes (the open descriptor stays the same).
  void overwrite(std::string_view contents) const;

 private:
  std::filesystem::path path_;
  File file_;
};

}  // namespace korvane::testing
