// The subcommands of korvane-devtool. Each lives in its own file and is
// listed in main.cpp.
#pragma once

#include <span>
#include <string_view>

namespace korvane::devtool {

// Exit status of a subcommand when some input could not be handled (a
// workbook failed, a file could not be read, a line could not be written)
// or the program ran out of memory.
inline constexpr int kFailed = 1;
// Exit status of a subcommand whose arguments do not fit its usage.
inline constexpr int kUsageError = 2;

struct Command {
  std::string_view name;
  std::string_view usage;  // the arguments, e.g. "FILE..."
  std::string_view summary;
  // Gets the arguments after the subcommand's name.
  int (*run)(std::span<const std::string_view> arguments);
};

// `read FILE...`: runs the strict reader on each file; kFailed when one
// could not be read or its line not written, each such file named on
// stderr as "PATH: reason".
int run_read(std::span<const std::string_view> arguments);

// `shrink --dest DIR [--reductions WORDS] [--min-saving PERCENT] [--jobs N] [--report] PATH...`:
// runs the workbooks and folders into DIR as the application does. Exits 0
// when every input was shrunk or left unchanged; kFailed when one was not
// (each such input named on stderr as "PATH: reason", unless --report
// lists them), and 128 + the signal when a signal stopped the run. Every
// line for people shows control characters escaped (messages.h).
int run_shrink(std::span<const std::string_view> arguments);

}  // namespace korvane::devtool
