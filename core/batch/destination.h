// The destination folder of a run: read once before any file is touched,
// then made, and at the end unmade as far as the run made it. The check,
// the test against the queued workbooks' folders, the creation and the
// removal all work from the one reading, so that no two of them can take
// the path for two different folders.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "vocabulary/result.h"

namespace korvane::batch {

// Refuses a destination that is empty ("Choose a destination folder before
// starting a run."), relative ("The destination folder must be a full path:
// {}.") or holds a NUL byte ("{} contains a NUL byte, which no path can
// hold."). An empty or relative destination would otherwise write into the
// process's current folder.
Status check_destination(const std::filesystem::path& destination);

// The destination as read once: the longest leading part found on disk,
// spelled as given, and the names below it still to be made. In the part
// still missing, "." and repeated or trailing separators count for nothing
// and ".." takes back the name before it, as the system would once the
// folders exist: a missing folder is never made only to step out of it.
struct Destination {
  std::filesystem::path folder;       // where the copies go: `existing` followed by `missing`
  std::filesystem::path existing;     // the leading part whose metadata could be read, as spelled
  std::vector<std::string> missing;   // to be made in this order, each inside the one before
  std::filesystem::path identity;     // where `folder` really is (batch::identity of `existing`, then `missing`)
};

// Reads `given` once, after check_destination. A leading part counts as
// found when its metadata can be read; one that cannot be read only counts
// as missing for the reading, never as made by the run: create_destination
// finds out whether the run makes it.
Result<Destination> read_destination(const std::filesystem::path& given);

// The folders that one run made, by the paths it made them by. When it
// goes away it removes them, deepest first, each only when empty, going on
// past one that cannot be removed, unless `keep` was called: a folder that
// was already there, or that another program made meanwhile, is never
// among them.
class MadeFolders {
 public:
  MadeFolders() = default;
  MadeFolders(const MadeFolders&) = delete;
  MadeFolders& operator=(const MadeFolders&) = delete;
  ~MadeFolders();

  // Leaves the folders made so far where they are.
  void keep() noexcept { made_.clear(); }

 private:
  friend Status create_destination(const Destination& destination, MadeFolders& made);
  std::vector<std::filesystem::path> made_;  // outermost first
};

// Makes each missing folder in turn, with the default permissions, and
// records in `made` each whose creation succeeded; one that exists by the
// time it is made (another program's) is gone through but not recorded.
// Fails, with the destination's path, when a folder cannot be made or the
// destination is not a folder ("I/O error: {} at path \"{}\""); what was
// made until then stays recorded.
Status create_destination(const Destination& destination, MadeFolders& made);

}  // namespace korvane::batch
