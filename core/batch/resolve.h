// What the user queued (files and folders) turned into the workbook files
// of a run.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace korvane::batch {

struct ResolvedInputs {
  // Sorted in path order, one path per identity. Each path is kept as its
  // bytes: a run holds this list to its end, and a std::filesystem::path
  // would also hold the list of its pieces, several times the bytes.
  std::vector<std::string> files;
  // One line per refused input or folder entry, in the order found; each
  // begins with the path as displayed text.
  std::vector<std::string> problems;
};

// Expands queued paths: a workbook file is taken as given, a folder gives
// the workbook files directly inside it (sub-folders are not entered), and a
// symbolic link is followed only when it is queued and leads to a folder.
// Only asks the file system about paths; never opens a workbook.
ResolvedInputs resolve(std::span<const std::filesystem::path> inputs);

}  // namespace korvane::batch
