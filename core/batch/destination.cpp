#include "batch/destination.h"

#include "support/display_path.h"

namespace korvane::batch {

namespace {

bool holds_nul(const std::filesystem::path& path) { return path.native().find('\0') != std::string::npos; }

Error nul_in_path(const std::filesystem::path& path) {
  return Error::message(display_path(path) + " contains a NUL byte, which no path can hold.");
}

}  // namespace

Status check_destination(const std::filesystem::path& destination) {
  if (destination.empty()) return Error::message("Choose a destination folder before starting a run.");
  if (holds_nul(destination)) return nul_in_path(destination);
  if (!destination.is_absolute()) {
    return Error::message("The destination folder must be a full path: " + display_path(destination) + ".");
  }
  return {};
}

}  // namespace korvane::batch
