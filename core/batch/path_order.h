// How queued paths are ordered and told apart: piece by piece between "/"
// separators, so that a folder's files stay together ("a/b" before "a.b")
// and spellings that name the same path ("a//b/", "a/./b") are equal.
#pragma once

#include <compare>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace korvane::batch {

// One piece of a path. The kinds sort in the order they are declared: the
// root first, then a leading ".", then "..", then ordinary names, which sort
// byte by byte.
struct PathComponent {
  enum class Kind { root, current, parent, name };
  Kind kind = Kind::name;
  std::string_view name;  // the bytes, for an ordinary name only

  auto operator<=>(const PathComponent&) const = default;
};

// The pieces that count: repeated and trailing separators are dropped, and
// so is every "." but a leading one. The views point into `path`.
std::vector<PathComponent> path_components(std::string_view path);

// Component by component; a path that is the start of another sorts first.
std::strong_ordering compare_paths(const std::filesystem::path& a, const std::filesystem::path& b);
// The same order for paths held as their bytes.
std::strong_ordering compare_path_bytes(std::string_view a, std::string_view b);
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// For sorted containers and std::stable_sort; equivalence is `same_path`.
struct PathLess {
  bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const {
    return compare_paths(a, b) < 0;
  }
};
struct PathBytesLess {
  bool operator()(std::string_view a, std::string_view b) const { return compare_path_bytes(a, b) < 0; }
};

// The last piece when it is an ordinary name; nothing for a root, a path
// that ends in "." or "..", or an empty path. The view points into `path`.
std::optional<std::string_view> last_name(std::string_view path);

}  // namespace korvane::batch
