// A fresh, empty directory for one test, removed with everything in it when
// the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::testing {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Creates (or replaces) a file with the given bytes and returns its path.
  std::filesystem::path write(std::string_view name, std::string_view bytes) const;
  // The whole content of a file, or an empty string when it cannot be read.
  static std::string read(const std::filesystem::path& path);
  // The names of the entries of a directory, sorted.
  static std::vector<std::string> names_in(const std::filesystem::path& dir);

 private:
  std::filesystem::path path_;
};

}  // namespace korvane::testing
