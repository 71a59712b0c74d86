/*
 * Splits a path's bytes into pieces and orders paths by comparing those pieces a pair at a time.
 * One reader walks the text by position, giving the root, a leading ".", "..", or a name, and
 * skipping empty pieces and later "."s. path_components collects every piece, compare_path_bytes
 * pulls from two readers in step, and last_name keeps only the final piece. Names are views into
 * the given text, so that text must outlive the result.
 */
#include "batch/path_order.h"

#include <algorithm>

namespace korvane::batch {

namespace {

// Reads the pieces one at a time, so that comparing two paths allocates
// nothing (sorting a long queue compares paths many times).
class ComponentReader {
 public:
  explicit ComponentReader(std::string_view path) : path_(path) {}

  std::optional<PathComponent> next() {
    // The root is given once, only at position 0; in "//a" the second "/" then leaves an empty
    // piece, which the loop skips, so "//a" equals "/a".
    if (pos_ == 0 && path_.starts_with('/')) {
      pos_ = 1;
      return PathComponent{PathComponent::Kind::root, {}};
    }
    while (pos_ < path_.size()) {
      const std::size_t start = pos_;
      const std::size_t end = std::min(path_.find('/', start), path_.size());
      const std::string_view piece = path_.substr(start, end - start);
      // For the last piece, end is path_.size(), so pos_ lands one past the end and the loop stops
      // on the next call.
      pos_ = end + 1;
      if (piece.empty()) continue;
      if (piece == ".") {
        // Only a "." that begins a relative path says anything.
        if (start == 0) return PathComponent{PathComponent::Kind::current, {}};
        continue;
      }
      if (piece == "..") return PathComponent{PathComponent::Kind::parent, {}};
      return PathComponent{PathComponent::Kind::name, piece};
    }
    return std::nullopt;
  }

 private:
  std::string_view path_;
  std::size_t pos_ = 0;
};

}  // namespace

std::vector<PathComponent> path_components(std::string_view path) {
  std::vector<PathComponent> components;
  ComponentReader reader(path);
  while (std::optional<PathComponent> piece = reader.next()) components.push_back(*piece);
  return components;
}

std::strong_ordering compare_paths(const std::filesystem::path& a, const std::filesystem::path& b) {
  return compare_path_bytes(a.native(), b.native());
}

std::strong_ordering compare_path_bytes(std::string_view a, std::string_view b) {
  ComponentReader left(a);
  ComponentReader right(b);
  for (;;) {
    const std::optional<PathComponent> x = left.next();
    const std::optional<PathComponent> y = right.next();
    // When both have ended, false <=> false is equal; for "a" against "a/b" the left ends first,
    // so the result is less.
    if (!x || !y) return x.has_value() <=> y.has_value();  // the shorter path first
    if (const std::strong_ordering order = *x <=> *y; order != 0) return order;
  }
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) { return compare_paths(a, b) == 0; }

std::optional<std::string_view> last_name(std::string_view path) {
  ComponentReader reader(path);
  std::optional<PathComponent> last;
  while (std::optional<PathComponent> piece = reader.next()) last = piece;
  if (!last || last->kind != PathComponent::Kind::name) return std::nullopt;
  return last->name;
}

}  // namespace korvane::batch
