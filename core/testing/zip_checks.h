// Helpers for tests of ZIP archives: draining a stream and asking outside
// tools (Info-ZIP unzip, Python's zipfile) whether an archive is sound.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "support/streams.h"
#include "vocabulary/result.h"

namespace korvane::testing {

// Everything the stream delivers, read in pieces of `chunk` bytes.
IoResult<std::string> read_to_end(InputStream& stream, std::size_t chunk = 65536);

// Runs a shell command; its exit status and what it printed (both streams).
struct CommandRun {
  int status = -1;
  std::string output;
};
CommandRun run_command(const std::string& command);

// Succeeds when both `unzip -t` and `python3 -m zipfile -t` accept the file.
::testing::AssertionResult outside_tools_accept(const std::filesystem::path& archive);

}  // namespace korvane::testing
