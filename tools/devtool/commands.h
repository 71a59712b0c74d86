// The subcommands of korvane-devtool. Each lives in its own file and is
// listed in main.cpp.
#pragma once

#include <span>
#include <string_view>

namespace korvane::devtool {

// Exit status of a subcommand whose arguments do not fit its usage.
inline constexpr int kUsageError = 2;

struct Command {
  std::string_view name;
  std::string_view usage;  // the arguments, e.g. "FILE..."
  std::string_view summary;
  // Gets the arguments after the subcommand's name.
  int (*run)(std::span<const std::string_view> arguments);
};

// `read FILE...`: runs the strict reader on each file.
int run_read(std::span<const std::string_view> arguments);

// `shrink --dest DIR [--reductions WORDS] [--min-saving PERCENT] [--jobs N] [--report] PATH...`:
// runs the workbooks and folders into DIR as the application does.
int run_shrink(std::span<const std::string_view> arguments);

}  // namespace korvane::devtool
