#include "batch/path_order.h"

#include <algorithm>

namespace korvane::batch {

std::vector<PathComponent> path_components(std::string_view path) {
  std::vector<PathComponent> components;
  std::size_t pos = 0;
  if (path.starts_with('/')) components.push_back({PathComponent::Kind::root, {}});
  while (pos < path.size()) {
    const std::size_t start = pos;
    const std::size_t end = std::min(path.find('/', pos), path.size());
    const std::string_view piece = path.substr(pos, end - pos);
    pos = end + 1;
    if (piece.empty()) continue;
    if (piece == ".") {
      // Only a "." that begins a relative path says anything.
      if (start == 0) {
        components.push_back({PathComponent::Kind::current, {}});
      }
    } else if (piece == "..") {
      components.push_back({PathComponent::Kind::parent, {}});
    } else {
      components.push_back({PathComponent::Kind::name, piece});
    }
  }
  return components;
}

std::strong_ordering compare_paths(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::vector<PathComponent> left = path_components(a.native());
  const std::vector<PathComponent> right = path_components(b.native());
  return std::lexicographical_compare_three_way(left.begin(), left.end(), right.begin(), right.end());
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) { return compare_paths(a, b) == 0; }

std::optional<std::string_view> last_name(std::string_view path) {
  const std::vector<PathComponent> components = path_components(path);
  if (components.empty() || components.back().kind != PathComponent::Kind::name) return std::nullopt;
  return components.back().name;
}

}  // namespace korvane::batch
