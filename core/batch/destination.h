// The destination folder of a run, checked before any file is touched.
#pragma once

#include <filesystem>

#include "vocabulary/result.h"

namespace korvane::batch {

// Refuses a destination that is empty ("Choose a destination folder before
// starting a run."), relative ("The destination folder must be a full path:
// {}.") or holds a NUL byte ("{} contains a NUL byte, which no path can
// hold."). An empty or relative destination would otherwise write into the
// process's current folder.
Status check_destination(const std::filesystem::path& destination);

}  // namespace korvane::batch
