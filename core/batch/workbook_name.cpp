/*
 * Decides from the last path piece alone whether a name is a workbook.
 */
#include "batch/workbook_name.h"

#include "batch/path_order.h"
#include "support/text.h"

namespace korvane::batch {

bool is_workbook_name(const std::filesystem::path& path) {
  const std::optional<std::string_view> name = last_name(path.native());
  if (!name || !text::is_valid_utf8(*name)) return false;
  if (name->starts_with("~$") || name->starts_with('.')) return false;
  // The last dot marks the extension, so "Book.xlsx.bak" yields "bak" and "Book." yields an empty
  // one, and neither matches.
  const std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = name->substr(dot + 1);
  for (std::string_view known : kWorkbookExtensions) {
    if (text::equals_ignore_ascii_case(extension, known)) return true;
  }
  return false;
}

}  // namespace korvane::batch
