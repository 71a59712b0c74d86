/*
 * Expands queued paths into the workbook files of a run and writes a text line for each path it
 * refuses. An Expansion gathers files and problems as inputs arrive. add_input looks at each
 * queued path without following links, and add_folder reads one folder listing and hands each
 * entry to add_entry. finish consumes the Expansion: it sorts the files in path order and drops
 * each later path whose on-disk identity has already been seen, so the spelling that sorts first
 * survives. Problems keep the order in which they were found.
 */
#include "batch/resolve.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

#include "batch/identity.h"
#include "batch/path_order.h"
#include "batch/workbook_name.h"
#include "support/display_path.h"
#include "support/file.h"
#include "vocabulary/io_error.h"

namespace korvane::batch {

namespace {

constexpr const char* kLinkNotFollowed = "symbolic link, not followed";

class Expansion {
 public:
  void add_input(const std::filesystem::path& path);
  ResolvedInputs finish() &&;

 private:
  void add_folder(const std::filesystem::path& folder);
  void add_entry(DIR* listing, const std::filesystem::path& folder, const dirent& entry);
  void refuse(const std::filesystem::path& path, std::string_view why) {
    problems_.push_back(display_path(path) + ": " + std::string(why));
  }

  std::vector<std::string> files_;
  std::vector<std::string> problems_;
};

// With follow_link false, lstat reports a link as itself. A path that check_path rejects comes
// back as its error before any system call is made.
IoResult<struct stat> file_status(const std::filesystem::path& path, bool follow_link) {
  if (auto checked = check_path(path); !checked) return checked.take_error();
  struct stat status {};
  const int failed = follow_link ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
  if (failed != 0) return IoError::from_errno(errno);
  return status;
}

std::string not_a_workbook() {
  std::string extensions;
  for (std::string_view extension : kWorkbookExtensions) {
    if (!extensions.empty()) extensions += ", ";
    extensions += extension;
  }
  return "not a workbook (" + extensions + ")";
}

struct CloseListing {
  void operator()(DIR* listing) const { ::closedir(listing); }
};

enum class EntryKind { regular_file, symbolic_link, other };

// The entry's own type, without following a link; asked of the file system
// only when the listing does not tell.
IoResult<EntryKind> entry_kind(DIR* listing, const dirent& entry) {
  mode_t mode;
  if (entry.d_type != DT_UNKNOWN) {
    // DTTOIF turns the listing's type into the matching st_mode bits, so both branches feed the
    // same S_IS tests below.
    mode = static_cast<mode_t>(DTTOIF(entry.d_type));
  } else {
    struct stat status {};
    if (::fstatat(::dirfd(listing), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
      return IoError::from_errno(errno);
    }
    mode = status.st_mode;
  }
  if (S_ISREG(mode)) return EntryKind::regular_file;
  if (S_ISLNK(mode)) return EntryKind::symbolic_link;
  return EntryKind::other;
}

void Expansion::add_input(const std::filesystem::path& path) {
  IoResult<struct stat> status = file_status(path, false);
  if (!status) return refuse(path, status.error().text);
  if (S_ISLNK(status->st_mode)) {
    // A queued link counts only as a way to a folder.
    IoResult<struct stat> target = file_status(path, true);
    // A dangling link fails the second stat and is refused with the same text as a link to a file.
    if (!target || !S_ISDIR(target->st_mode)) return refuse(path, kLinkNotFollowed);
    return add_folder(path);
  }
  if (S_ISDIR(status->st_mode)) return add_folder(path);
  if (!S_ISREG(status->st_mode)) return refuse(path, "not a regular file");
  if (is_workbook_name(path)) {
    files_.push_back(path.native());
  } else {
    refuse(path, not_a_workbook());
  }
}

void Expansion::add_folder(const std::filesystem::path& folder) {
  const std::unique_ptr<DIR, CloseListing> listing(::opendir(folder.c_str()));
  if (!listing) return refuse(folder, IoError::from_errno(errno).text);
  for (;;) {
    // readdir returns null both at the end of the listing and on failure, so errno is cleared
    // before each read; only a changed errno tells the two apart.
    errno = 0;
    const dirent* entry = ::readdir(listing.get());
    if (entry == nullptr) {
      // After a failed read the position in the listing is unknown, so the
      // listing ends there rather than risk going round for ever.
      if (errno != 0) refuse(folder, IoError::from_errno(errno).text);
      return;
    }
    add_entry(listing.get(), folder, *entry);
  }
}

void Expansion::add_entry(DIR* listing, const std::filesystem::path& folder, const dirent& entry) {
  // "." and ".." begin with a dot, so the name filter drops them with the
  // hidden files.
  std::filesystem::path joined = folder / entry.d_name;
  // The name test comes first, so entries with other names never reach entry_kind or its possible
  // fstatat.
  if (!is_workbook_name(joined)) return;
  IoResult<EntryKind> kind = entry_kind(listing, entry);
  if (!kind) return refuse(joined, kind.error().text);
  switch (*kind) {
    case EntryKind::regular_file: files_.push_back(joined.native()); break;
    case EntryKind::symbolic_link: refuse(joined, kLinkNotFollowed); break;
    case EntryKind::other: break;  // sub-folders are not entered; devices and the like are passed over
  }
}

ResolvedInputs Expansion::finish() && {
  // Sorting before removing duplicates decides which spelling survives. The sort is stable, so
  // equal spellings keep their queued order, and the first path in path order claims the identity.
  std::stable_sort(files_.begin(), files_.end(), PathBytesLess{});
  IdentitySet seen;
  std::erase_if(files_, [&](const std::string& file) { return !is_new_identity(seen, file); });
  return ResolvedInputs{std::move(files_), std::move(problems_)};
}

}  // namespace

ResolvedInputs resolve(std::span<const std::filesystem::path> inputs) {
  Expansion expansion;
  for (const std::filesystem::path& input : inputs) expansion.add_input(input);
  return std::move(expansion).finish();
}

}  // namespace korvane::batch
