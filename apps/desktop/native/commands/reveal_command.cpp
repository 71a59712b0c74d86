#include "commands/reveal_command.h"

#include <gio/gio.h>

#include <filesystem>
#include <system_error>

namespace korvane::desktop {

std::optional<std::string> open_with_system(const std::string& folder) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  if (error) return error.message();

  g_autoptr(GAppInfo) handler = g_app_info_get_default_for_type("inode/directory", FALSE);
  if (!handler) return "No application is set up to open folders on this system.";

  g_autoptr(GError) failure = nullptr;
  g_autofree gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, &failure);
  if (!uri) return std::string(failure->message);
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &failure)) {
    return std::string(failure ? failure->message : "the folder could not be opened");
  }
  return std::nullopt;
}

Reply reveal_folder(const std::string& path, const FolderOpener& open) {
  // The system would read a path only up to a NUL byte: "/etc\0/x" would
  // open /etc.
  const bool holds_nul = path.find('\0') != std::string::npos;
  std::error_code error;
  if (path.empty() || holds_nul || !std::filesystem::is_directory(path, error) || error) {
    return Reply::failure(path + " is not a folder that is there");
  }
  if (std::optional<std::string> failed = open(path)) return Reply::failure(*failed);
  return Reply::success("null");
}

}  // namespace korvane::desktop
