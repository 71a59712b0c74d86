/*
 * Finds the queued files whose last path name repeats an earlier one. Sorting with PathBytesLess
 * first means "earlier" follows path order, not queue order.
 */
#include "batch/collisions.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_set>

#include "batch/path_order.h"

namespace korvane::batch {

std::vector<std::string> collisions(std::span<const std::string> files) {
  std::vector<std::reference_wrapper<const std::string>> sorted(files.begin(), files.end());
  // stable_sort keeps any paths that PathBytesLess ranks equal in their given order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const std::string& a, const std::string& b) { return PathBytesLess{}(a, b); });
  std::unordered_set<std::string_view> names;
  std::vector<std::string> taken;
  for (const std::string& file : sorted) {
    const std::optional<std::string_view> name = last_name(file);
    if (!name) continue;
    // The set holds views into the strings of `files`, which outlive the loop. insert fails on a
    // name already seen.
    if (!names.insert(*name).second) taken.push_back(file);
  }
  return taken;
}

}  // namespace korvane::batch
