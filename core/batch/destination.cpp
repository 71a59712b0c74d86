/*
 * Reads a destination into its found leading part and its missing tail, makes the tail, and
 * removes what it made on the way out. read_destination stats each name only while nothing is
 * missing yet. create_destination works from that same reading and records each folder it made in
 * MadeFolders, whose destructor undoes them in reverse.
 */
#include "batch/destination.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "batch/identity.h"
#include "batch/path_order.h"
#include "support/display_path.h"

namespace korvane::batch {

namespace {

bool holds_nul(const std::filesystem::path& path) { return path.native().find('\0') != std::string::npos; }

Error nul_in_path(const std::filesystem::path& path) {
  return Error::message(display_path(path) + " contains a NUL byte, which no path can hold.");
}

bool metadata_readable(const std::filesystem::path& path) {
  // stat follows links, so a name that is a link to a folder counts as found.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

Error creation_failed(int error_number, const Destination& destination) {
  return Error::io(IoError::from_errno(error_number).at_path(display_path(destination.folder)));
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

Result<Destination> read_destination(const std::filesystem::path& given) {
  KORVANE_TRY(check_destination(given));
  Destination destination;
  for (const PathComponent& piece : path_components(given.native())) {
    switch (piece.kind) {
      // The checked path is absolute, so the root component comes first and `existing` starts as
      // "/".
      case PathComponent::Kind::root: destination.existing = "/"; break;
      case PathComponent::Kind::current: break;
      case PathComponent::Kind::parent:
        // Out of a found folder the system steps, through whatever links
        // led there; out of a missing one there is nothing to step through.
        if (destination.missing.empty()) {
          destination.existing /= "..";
        } else {
          destination.missing.pop_back();
        }
        break;
      case PathComponent::Kind::name:
        // Once one name is missing, every later name is missing too, without a stat. For example,
        // in "/x/../real" with no x: x is missing, ".." takes it back, and "real" is then looked
        // up under "/".
        if (destination.missing.empty() && metadata_readable(destination.existing / piece.name)) {
          destination.existing /= piece.name;
        } else {
          destination.missing.emplace_back(piece.name);
        }
        break;
    }
  }
  destination.folder = destination.existing;
  // Only the found part goes through identity. The missing names cannot be resolved on disk yet,
  // so they are appended as they stand.
  destination.identity = identity(destination.existing);
  for (const std::string& name : destination.missing) {
    destination.folder /= name;
    destination.identity /= name;
  }
  return destination;
}

MadeFolders::~MadeFolders() {
  // Reverse order removes the deepest folder first, so each parent may be empty by its turn. A
  // failing rmdir, on a non-empty or vanished folder, is ignored.
  for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) ::rmdir(folder->c_str());
}

Status create_destination(const Destination& destination, MadeFolders& made) {
  // Room for every record first, so that no folder is made and then lost
  // for want of memory to note it.
  made.made_.reserve(made.made_.size() + destination.missing.size());
  std::filesystem::path folder = destination.existing;
  for (const std::string& name : destination.missing) {
    folder /= name;
    std::filesystem::path record = folder;  // copied before the folder exists, as the copy may fail
    // An EEXIST result leaves the folder unrecorded, so the destructor never removes it.
    if (::mkdir(record.c_str(), 0777) == 0) {
      made.made_.push_back(std::move(record));
    } else if (errno != EEXIST) {
      return creation_failed(errno, destination);
    }
  }
  struct stat info {};
  // This check runs after the loop because, with no missing names, nothing above has examined the
  // folder. A found plain file fails here with ENOTDIR.
  if (::stat(destination.folder.c_str(), &info) != 0) return creation_failed(errno, destination);
  if (!S_ISDIR(info.st_mode)) return creation_failed(ENOTDIR, destination);
  return {};
}

}  // namespace korvane::batch
