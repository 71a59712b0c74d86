/*
 * Opens folders for the reveal command. reveal_folder refuses anything but an existing folder with
 * no NUL byte, then hands the path to an opener, by default open_with_system. That makes the path
 * absolute, finds GIO's default handler for folders, turns the path into a file URI and launches
 * it asynchronously. on_launched reports the result through a callback kept on the heap.
 */
#include "commands/reveal_command.h"

#include <gio/gio.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace korvane::desktop {

namespace {

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  // Takes back ownership of the callback allocated in open_with_system, so it is freed whether the
  // launch failed or succeeded.
  std::unique_ptr<OpenDone> done(static_cast<OpenDone*>(data));
  g_autoptr(GError) failure = nullptr;
  if (!g_app_info_launch_default_for_uri_finish(result, &failure)) {
    (*done)(std::string(failure ? failure->message : "the folder could not be opened"));
    return;
  }
  (*done)(std::nullopt);
}

}  // namespace

void open_with_system(const std::string& folder, OpenDone done) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  if (error) return done(error.message());

  g_autoptr(GAppInfo) handler = g_app_info_get_default_for_type("inode/directory", FALSE);
  if (!handler) return done("No application is set up to open folders on this system.");

  g_autoptr(GError) failure = nullptr;
  g_autofree gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, &failure);
  if (!uri) return done(std::string(failure->message));
  // done goes to the heap because it must outlive this call until on_launched runs.
  g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, &on_launched, new OpenDone(std::move(done)));
}

void reveal_folder(const std::string& path, std::function<void(Reply)> reply, const FolderOpener& open) {
  // The system would read a path only up to a NUL byte: "/etc\0/x" would
  // open /etc.
  const bool holds_nul = path.find('\0') != std::string::npos;
  std::error_code error;
  // is_directory follows symbolic links; any error while reading the path's status also counts as
  // not a folder.
  if (path.empty() || holds_nul || !std::filesystem::is_directory(path, error) || error) {
    return reply(Reply::failure(path + " is not a folder that is there"));
  }
  open(path, [reply = std::move(reply)](std::optional<std::string> failed) {
    // Success replies the JSON text null.
    reply(failed ? Reply::failure(*failed) : Reply::success("null"));
  });
}

}  // namespace korvane::desktop
