// korvane-devtool: runs parts of the engine on files from the command line,
// for developers. Usage: korvane-devtool COMMAND ARGUMENTS...
#include <array>
#include <iostream>
#include <string_view>
#include <vector>

#include "commands.h"
#include "support/heap_tuning.h"

namespace {

using korvane::devtool::Command;

constexpr std::array kCommands{
    Command{"read", "FILE...", "read each workbook strictly; one JSON line per file", korvane::devtool::run_read},
    Command{"shrink", "--dest DIR [--reductions WORDS] [--min-saving PERCENT] [--jobs N] [--report] PATH...",
            "shrink the workbooks and folders' workbooks into DIR; one JSON line per workbook, or with --report "
            "the run's report; Ctrl-C stops the run",
            korvane::devtool::run_shrink},
};

int usage() {
  std::cerr << "usage: korvane-devtool COMMAND ARGUMENTS...\n\ncommands:\n";
  for (const Command& command : kCommands) {
    std::cerr << "  " << command.name << ' ' << command.usage << "\n      " << command.summary << '\n';
  }
  return korvane::devtool::kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  korvane::keep_freed_memory_for_reuse();
  if (argc < 2) return usage();
  const std::string_view name = argv[1];
  const std::vector<std::string_view> arguments(argv + 2, argv + argc);
  for (const Command& command : kCommands) {
    if (command.name != name) continue;
    const int status = command.run(arguments);
    if (status == korvane::devtool::kUsageError) {
      std::cerr << "usage: korvane-devtool " << command.name << ' ' << command.usage << '\n';
    }
    return status;
  }
  std::cerr << "korvane-devtool: unknown command \"" << name << "\"\n";
  return usage();
}
