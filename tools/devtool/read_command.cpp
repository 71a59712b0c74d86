// `korvane-devtool read FILE...`: the strict reader's verdict on each file,
// with the engine's default limits.
#include <filesystem>

#include "commands.h"
#include "engine/options.h"
#include "engine/progress.h"
#include "json_lines.h"
#include "opc/open_source.h"
#include "support/file.h"

namespace korvane::devtool {
namespace {

Result<SourceWorkbook> read_workbook(const std::filesystem::path& path) {
  auto file = File::open_read(path);
  if (!file) return Error::io(file.take_error());
  FunctionProgress progress;
  return open_source(*file, Limits{}, progress);
}

nlohmann::ordered_json verdict(std::string_view path) {
  const auto workbook = read_workbook(std::filesystem::path(path));
  if (!workbook) return {{"path", path}, {"ok", false}, {"error", workbook.error().display()}};
  return {{"path", path},
          {"ok", true},
          {"workbook", workbook->workbook_part},
          {"members", workbook->members.size()},
          {"bytes", workbook->size}};
}

}  // namespace

int run_read(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return kUsageError;
  for (const std::string_view path : arguments) print_json_line(verdict(path));
  return 0;
}

}  // namespace korvane::devtool
