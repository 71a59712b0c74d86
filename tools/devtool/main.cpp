// korvane-devtool: runs parts of the engine on files from the command line,
// for developers. Usage: korvane-devtool COMMAND ARGUMENTS...
//
// For tests, KORVANE_REFUSE_ALLOCATION=N in the environment refuses the Nth
// allocation of the process from the start of main, as the system would
// when memory runs out.
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string_view>
#include <vector>

#include "commands.h"
#include "messages.h"
#include "support/exception_text.h"
#include "support/heap_tuning.h"
#include "vocabulary/memory_account.h"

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

// Reads KORVANE_REFUSE_ALLOCATION without allocating.
void refuse_allocation_as_the_environment_asks() {
  const char* const value = std::getenv("KORVANE_REFUSE_ALLOCATION");
  if (value == nullptr) return;
  std::uint64_t nth = 0;
  if (std::from_chars(value, value + std::strlen(value), nth).ec == std::errc()) {
    korvane::fail_nth_allocation_of_process(nth);
  }
}

int run_command(int argc, char** argv) {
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
  korvane::devtool::tell({"korvane-devtool: unknown command \"", name, "\""});
  return usage();
}

}  // namespace

int main(int argc, char** argv) {
  refuse_allocation_as_the_environment_asks();
  korvane::keep_freed_memory_for_reuse();
  // Every failure of a workbook is its outcome; what is left is the
  // program's own memory running out, which ends it with a message that
  // needs none.
  try {
    return run_command(argc, argv);
  } catch (const std::exception& failure) {
    korvane::devtool::tell({"korvane-devtool: ", korvane::exception_text(failure)});
  }
  return korvane::devtool::kFailed;
}
