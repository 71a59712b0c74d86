#include "batch/collisions.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_set>

#include "batch/path_order.h"

namespace korvane::batch {

std::vector<std::filesystem::path> collisions(std::span<const std::filesystem::path> files) {
  std::vector<std::reference_wrapper<const std::filesystem::path>> sorted(files.begin(), files.end());
  std::stable_sort(sorted.begin(), sorted.end(), PathLess{});
  std::unordered_set<std::string_view> names;
  std::vector<std::filesystem::path> taken;
  for (const std::filesystem::path& file : sorted) {
    const std::optional<std::string_view> name = last_name(file.native());
    if (!name) continue;
    if (!names.insert(*name).second) taken.push_back(file);
  }
  return taken;
}

}  // namespace korvane::batch
