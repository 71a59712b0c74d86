#include "commands/queue_command.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <system_error>

#include "batch/batch.h"
#include "batch/path_order.h"
#include "commands/compact_json.h"
#include "support/display_path.h"

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;

bool is_plain_name(const fs::path& name) { return !name.empty() && name != "." && name != ".."; }

// The last component when it is a plain name, "" otherwise (a root, or a
// path ending in a step to the parent folder).
std::string plain_last_name(const fs::path& path) {
  fs::path name = path.filename();
  return is_plain_name(name) ? display_path(name) : std::string();
}

// The name of the folder the file is listed under: the piece before the
// file's name, the pieces counted as the queue's path order counts them (so
// a/./Book.xlsx is in a). "" when that piece is no plain name: a root, a
// leading ".", a ".." step, or no piece at all.
std::string source_folder_name(const fs::path& file) {
  using Kind = batch::PathComponent::Kind;
  const std::vector<batch::PathComponent> pieces = batch::path_components(file.native());
  if (pieces.size() < 2 || pieces.back().kind != Kind::name) return {};
  const batch::PathComponent& folder = pieces[pieces.size() - 2];
  return folder.kind == Kind::name ? display_path(fs::path(std::string(folder.name))) : std::string();
}

// Following symbolic links; 0 when the size cannot be read.
std::uint64_t file_bytes(const fs::path& path) {
  std::error_code error;
  std::uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

}  // namespace

std::string queue_reply_json(const std::vector<std::string>& paths) {
  std::vector<fs::path> inputs(paths.begin(), paths.end());
  batch::ResolvedInputs resolved = batch::resolve(inputs);
  const std::vector<std::string> colliding = batch::collisions(resolved.files);
  const std::set<std::string> colliding_set(colliding.begin(), colliding.end());

  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  std::uint64_t total = 0;
  for (const std::string& queued : resolved.files) {
    const fs::path file(queued);
    std::uint64_t bytes = file_bytes(file);
    total += bytes;
    nlohmann::ordered_json entry;
    entry["path"] = display_path(file);
    entry["name"] = plain_last_name(file);
    entry["source"] = source_folder_name(file);
    entry["bytes"] = bytes;
    entry["collides"] = colliding_set.contains(queued);
    files.push_back(std::move(entry));
  }
  nlohmann::ordered_json reply;
  reply["files"] = std::move(files);
  reply["total_bytes"] = total;
  reply["skipped"] = resolved.problems;
  return compact_json(reply);
}

}  // namespace korvane::desktop
