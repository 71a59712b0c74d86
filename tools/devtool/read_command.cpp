// `korvane-devtool read FILE...`: the strict reader's verdict on each file,
// with the engine's default limits.
#include <filesystem>

#include "commands.h"
#include "engine/options.h"
#include "engine/progress.h"
#include "json_lines.h"
#include "messages.h"
#include "opc/open_source.h"
#include "run/json_writer.h"
#include "support/file.h"

namespace korvane::devtool {
namespace {

Result<SourceWorkbook> read_workbook(const std::filesystem::path& path) {
  auto file = File::open_read(path);
  if (!file) return Error::io(file.take_error());
  FunctionProgress progress;
  return open_source(*file, Limits{}, progress);
}

std::string verdict(std::string_view path, const Result<SourceWorkbook>& workbook) {
  run::JsonWriter line;
  line.begin_object().key("path").string(path).key("ok").boolean(workbook.ok());
  if (!workbook) {
    line.key("error").string(workbook.error().display());
  } else {
    line.key("workbook").string(workbook->workbook_part);
    line.key("members").number(std::uint64_t{workbook->members.size()});
    line.key("bytes").number(std::uint64_t{workbook->size});
  }
  line.end_object();
  return line.take();
}

// Prints the file's line; names the file on stderr, and is false, when it
// could not be read or its line not written.
bool read_one(std::string_view path) {
  const auto workbook = read_workbook(std::filesystem::path(path));
  const bool written = print_json_line(verdict(path, workbook));
  if (!written) tell({path, ": its line could not be written"});
  if (!workbook) tell({path, ": ", workbook.error().display()});
  return written && workbook.ok();
}

}  // namespace

int run_read(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return kUsageError;
  int status = 0;
  for (const std::string_view path : arguments) {
    if (!read_one(path)) status = kFailed;
  }
  return status;
}

}  // namespace korvane::devtool
