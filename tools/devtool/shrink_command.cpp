// `shrink --dest DIR [--reductions WORDS] [--min-saving PERCENT] [--jobs N] FILE...`:
// shrinks each workbook into DIR and prints one JSON line per file.
#include <atomic>
#include <charconv>
#include <chrono>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "engine/shrink_workbook.h"
#include "json_lines.h"
#include "transforms/reduction_words.h"

namespace korvane::devtool {

namespace {

struct ShrinkArguments {
  std::filesystem::path dest;
  std::vector<std::string> words{"lossless"};
  double min_saving_percent = 0;
  unsigned jobs = 1;
  std::vector<std::filesystem::path> files;
};

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    words.emplace_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) return words;
    start = comma + 1;
  }
}

bool parse_arguments(std::span<const std::string_view> arguments, ShrinkArguments& parsed) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    const bool has_value = i + 1 < arguments.size();
    if (argument == "--dest" && has_value) {
      parsed.dest = std::string(arguments[++i]);
    } else if (argument == "--reductions" && has_value) {
      parsed.words = split_words(arguments[++i]);
    } else if (argument == "--min-saving" && has_value) {
      const std::string_view value = arguments[++i];
      if (std::from_chars(value.data(), value.data() + value.size(), parsed.min_saving_percent).ec != std::errc()) {
        return false;
      }
    } else if (argument == "--jobs" && has_value) {
      const std::string_view value = arguments[++i];
      if (std::from_chars(value.data(), value.data() + value.size(), parsed.jobs).ec != std::errc() ||
          parsed.jobs == 0) {
        return false;
      }
    } else if (argument.starts_with("--")) {
      return false;
    } else {
      parsed.files.emplace_back(std::string(argument));
    }
  }
  return !parsed.dest.empty() && !parsed.files.empty();
}

nlohmann::ordered_json report_line(const FileReport& report, double seconds) {
  nlohmann::ordered_json line;
  line["path"] = report.path.string();
  line["outcome"] = report.outcome.name();
  if (report.outcome.kind == Outcome::Kind::Unchanged) line["reason"] = report.outcome.text;
  if (report.outcome.kind == Outcome::Kind::Failed) {
    line["error"] = report.outcome.text;
    line["step_reason"] = step_reason_name(report.outcome.why);
  }
  line["before_bytes"] = report.before_bytes;
  line["after_bytes"] = report.after_bytes;
  nlohmann::ordered_json savings = nlohmann::ordered_json::object();
  for (const MeasuredSaving& saving : report.savings) savings[std::string(saving.id.key())] = saving.bytes;
  line["savings"] = savings;
  line["seconds"] = seconds;
  return line;
}

FileReport shrink_one(const std::filesystem::path& path, const BatchOptions& options) {
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(path, error);
  auto file = open_source_file(path);
  if (!file) return FileReport::failed(path, file.error().display(), StepReason::Other, error ? 0 : size);
  const EventSink no_events;
  return shrink_workbook(path, std::move(*file), options.output_dir / path.filename(), options, error ? 0 : size,
                         no_events);
}

}  // namespace

int run_shrink(std::span<const std::string_view> arguments) {
  ShrinkArguments parsed;
  if (!parse_arguments(arguments, parsed)) return kUsageError;
  if (!std::filesystem::is_directory(parsed.dest)) {
    std::cerr << "korvane-devtool: the destination " << parsed.dest << " is not an existing folder\n";
    return kUsageError;
  }
  auto selected = transforms::parse_reduction_words(parsed.words);
  if (!selected) {
    std::cerr << "korvane-devtool: " << selected.error().display() << '\n';
    return kUsageError;
  }
  BatchOptions options(parsed.dest);
  options.selected = *selected;
  options.min_saving_fraction = parsed.min_saving_percent / 100.0;

  std::atomic<std::size_t> next{0};
  std::mutex output;
  const auto worker = [&] {
    for (std::size_t i = next++; i < parsed.files.size(); i = next++) {
      const auto start = std::chrono::steady_clock::now();
      const FileReport report = shrink_one(parsed.files[i], options);
      const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
      const std::lock_guard lock(output);
      print_json_line(report_line(report, seconds.count()));
    }
  };
  std::vector<std::thread> threads;
  for (unsigned j = 1; j < std::min<std::size_t>(parsed.jobs, parsed.files.size()); ++j) threads.emplace_back(worker);
  worker();
  for (std::thread& thread : threads) thread.join();
  return 0;
}

}  // namespace korvane::devtool
