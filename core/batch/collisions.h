// Queued workbooks whose copies would take the same name in the
// destination folder.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace korvane::batch {

// Every file whose file name (compared byte for byte) an earlier file in
// path order already has, in path order. The first holder of each name is
// not listed; paths without a file name are passed over.
// Paths are given and listed as their bytes.
std::vector<std::string> collisions(std::span<const std::string> files);

}  // namespace korvane::batch
