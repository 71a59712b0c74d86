// Where a path really is on disk, so that two spellings of one file (a
// relative path, a path through a symbolic link) count as one.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "batch/path_order.h"

namespace korvane::batch {

// The canonical path (absolute, links and "." / ".." resolved). A path
// whose last pieces do not exist yet gets the canonical path of its longest
// existing ancestor followed by those pieces; the empty path and the empty
// parent of a one-piece relative path stand for the current folder. When
// nothing can be resolved, the path comes back unchanged. Never fails.
std::filesystem::path identity(const std::filesystem::path& path);

// The identities met so far, as their bytes, compared piece by piece. One
// is kept for every queued file while the queue is expanded: a
// std::filesystem::path would also hold the list of its pieces, several
// times the bytes of the path.
using IdentitySet = std::set<std::string, PathBytesLess>;

// True, and the identity is added, when the path's identity is not yet in
// `seen`.
bool is_new_identity(IdentitySet& seen, const std::filesystem::path& path);

}  // namespace korvane::batch
