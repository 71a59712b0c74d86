// The `reveal` command: shows a folder in the system's file browser.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "commands/call.h"

namespace korvane::desktop {

// Opens a folder with the system's default application for folders, then
// calls `done` with nothing once it has started, or with the error text
// when none is set up or it cannot be started. It never waits for the
// application itself.
using OpenDone = std::function<void(std::optional<std::string> failure)>;
using FolderOpener = std::function<void(const std::string& folder, OpenDone done)>;

// Through GIO with a file:// URI: no child process of ours to reap, and the
// page's path is never read as an option of some command. The start runs
// on the main loop without blocking it (the lookup of the application may
// read files or ask a portal); `done` is called on the main thread.
void open_with_system(const std::string& folder, OpenDone done);

// Calls `reply` once: with null when `path` (following symbolic links) is a
// folder and it opened; with "{path} is not a folder that is there" for
// anything else (a path holding a NUL byte included, whatever comes before
// the byte); with the opener's error text when it failed.
void reveal_folder(const std::string& path, std::function<void(Reply)> reply,
                   const FolderOpener& open = open_with_system);

}  // namespace korvane::desktop
