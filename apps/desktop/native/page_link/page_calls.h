// Every call that the page makes through the injected script interface:
// the shell's own commands, checked against what the page may use, and the
// application's commands, handed to the dispatcher.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/call.h"

namespace korvane::desktop {

// The shell's commands are named "<facility>:<action>". Of them the page
// may call only "dialog:open" (the folder chooser); the others are refused
// with "shell command {} is not allowed for this page".
bool is_shell_command(std::string_view name);

// Reads one call message that the page's script posts,
// {"command": <text>, "args": <any JSON>}, into `call`'s command and
// arguments (an object when absent). Otherwise returns the page's error:
// "a command call must be valid JSON" for a text that does not parse, "a
// command call must name its command" for JSON without a command text.
std::optional<std::string> read_call_message(std::string_view text, Call& call);

// Routes one call on the main thread and sees that it gets its one reply:
// a shell command is checked and run, anything else goes to the
// application's dispatcher; a name nobody takes is refused with
// "command {} not found".
void route_page_call(Call call);

}  // namespace korvane::desktop
