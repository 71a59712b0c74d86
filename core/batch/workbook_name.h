// Which file names are workbooks that a batch run takes up.
#pragma once

#include <array>
#include <filesystem>
#include <string_view>

namespace korvane::batch {

// The extensions of workbook files, in the order messages list them.
inline constexpr std::array<std::string_view, 4> kWorkbookExtensions = {"xlsx", "xlsm", "xltx", "xltm"};

// True when the path's last piece is a UTF-8 name ending in .xlsx, .xlsm,
// .xltx or .xltm (any ASCII letter case). Office's lock files ("~$Book.xlsx")
// and hidden files (".Book.xlsx") are not workbooks.
bool is_workbook_name(const std::filesystem::path& path);

}  // namespace korvane::batch
