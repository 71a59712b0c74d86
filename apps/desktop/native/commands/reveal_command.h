// The `reveal` command: shows a folder in the system's file browser.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "commands/call.h"

namespace korvane::desktop {

// Opens a folder with the system's default application for folders and
// returns without waiting for it; the error text when none is set up or it
// cannot be started.
using FolderOpener = std::function<std::optional<std::string>(const std::string& folder)>;

// Through GIO with a file:// URI: no child process of ours to reap, and the
// page's path is never read as an option of some command.
std::optional<std::string> open_with_system(const std::string& folder);

// null when `path` (following symbolic links) is a folder and it opened;
// "{path} is not a folder that is there" for anything else (a path holding
// a NUL byte included, whatever comes before the byte); the opener's
// error text when it failed.
Reply reveal_folder(const std::string& path, const FolderOpener& open = open_with_system);

}  // namespace korvane::desktop
