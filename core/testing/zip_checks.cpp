/*
 * Drains input streams into strings and runs shell commands so that outside ZIP tools can judge an
 * archive, with their output carried in gtest assertion messages.
 */
#include "testing/zip_checks.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <vector>

namespace korvane::testing {
namespace {

// Single quotes keep spaces and other shell characters in the path inside one word.
std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace

IoResult<std::string> read_to_end(InputStream& stream, std::size_t chunk) {
  std::string all;
  std::vector<char> buffer(chunk);
  for (;;) {
    auto count = stream.read(buffer);
    // An error from any read drops what was gathered and is returned as it came.
    if (!count) return count.take_error();
    if (*count == 0) return all;
    all.append(buffer.data(), *count);
  }
}

CommandRun run_command(const std::string& command) {
  CommandRun run;
  // Standard error is joined to the pipe, so both streams land in output.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  // If the shell cannot be started, status stays -1 and output empty.
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  std::size_t count;
  while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    run.output.append(buffer.data(), count);
  }
  const int status = ::pclose(pipe);
  // A command ended by a signal reports -1 rather than an exit code.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

::testing::AssertionResult outside_tools_accept(const std::filesystem::path& archive) {
  const std::string checks[] = {"unzip -tqq " + quoted(archive),
                                "/usr/bin/python3 -m zipfile -t " + quoted(archive)};
  for (const std::string& command : checks) {
    const CommandRun run = run_command(command);
    // Python's zipfile names a corrupted member but still exits with 0.
    if (run.status != 0 || run.output.find("corrupted") != std::string::npos) {
      return ::testing::AssertionFailure() << command << " exited with " << run.status << ":\n"
                                           << run.output;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace korvane::testing
