// Every call that the page makes through the injected script interface:
// the shell's own commands, checked against what the page may use, and the
// application's commands, handed to the dispatcher.
#pragma once

#include <string>
#include <string_view>

#include "commands/call.h"

namespace korvane::desktop {

// The shell's commands are named "<facility>:<action>". Of them the page
// may call only "dialog:open" (the folder chooser); the others are refused
// with "shell command {} is not allowed for this page".
bool is_shell_command(std::string_view name);

// Routes one call on the main thread and sees that it gets its one reply:
// a shell command is checked and run, anything else goes to the
// application's dispatcher; a name nobody takes is refused with
// "command {} not found".
void route_page_call(Call call);

}  // namespace korvane::desktop
