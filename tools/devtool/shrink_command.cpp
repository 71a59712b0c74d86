// `shrink --dest DIR [--reductions WORDS] [--min-saving PERCENT] [--jobs N] [--report] PATH...`:
// runs the queued workbooks and folders into DIR the way the application
// does and prints one JSON line per workbook, or the run's report.
#include <charconv>
#include <chrono>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "batch/run_batch_job.h"
#include "commands.h"
#include "json_lines.h"
#include "run/batch_report_json.h"
#include "run/file_report_json.h"
#include "run/run_request.h"
#include "stop_signals.h"

namespace korvane::devtool {

namespace {

struct ShrinkArguments {
  std::string dest;
  std::vector<std::string> words{"lossless"};
  double min_saving_percent = 0;
  unsigned jobs = 0;  // one per core
  bool report = false;
  std::vector<std::string> paths;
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
    } else if (argument == "--report") {
      parsed.report = true;
    } else if (argument.starts_with("--")) {
      return false;
    } else {
      parsed.paths.emplace_back(argument);
    }
  }
  return !parsed.dest.empty() && !parsed.paths.empty();
}

// Prints each workbook's line when it is done, timed from its start (0 for
// a workbook that never started). Only the workbooks under way are
// remembered, so a run of many files holds no more for its last one than
// for its first.
class LinePrinter {
 public:
  void operator()(const ProgressEvent& event) {
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(mutex_);
    if (const auto* start = std::get_if<StartEvent>(&event)) {
      started_[start->path.native()] = now;
    } else if (const auto* done = std::get_if<DoneEvent>(&event)) {
      const auto started = started_.find(done->report->path);
      std::chrono::duration<double> seconds(0);
      if (started != started_.end()) {
        seconds = now - started->second;
        started_.erase(started);
      }
      print_json_line(run::tool_line_json(*done->report, seconds.count()));
    }
  }

 private:
  std::mutex mutex_;
  // Keyed by the path's bytes: a filesystem::path would also hold a list
  // of its components.
  std::map<std::string, std::chrono::steady_clock::time_point, std::less<>> started_;
};

}  // namespace

int run_shrink(std::span<const std::string_view> arguments) {
  ShrinkArguments parsed;
  if (!parse_arguments(arguments, parsed)) return kUsageError;
  // On the command line a relative destination means the current folder's.
  std::error_code ignored;
  const std::filesystem::path dest = std::filesystem::absolute(parsed.dest, ignored);
  auto options = run::run_options({parsed.paths, dest.native(), parsed.words, parsed.min_saving_percent});
  if (!options) {
    std::cerr << "korvane-devtool: " << options.error().display() << '\n';
    return kUsageError;
  }
  const run::Cancelled cancelled;
  options->stop_flag = cancelled.flag();
  const StopOnSignals stop_on_signals(cancelled.flag());

  LinePrinter printer;
  EventSink sink;
  if (!parsed.report) sink = [&printer](const ProgressEvent& event) { printer(event); };
  const std::vector<std::filesystem::path> paths(parsed.paths.begin(), parsed.paths.end());
  auto report = batch::run_batch_job(paths, *options, sink, parsed.jobs);
  if (!report) {
    std::cerr << "korvane-devtool: " << report.error().display() << '\n';
    return 1;
  }
  if (parsed.report) {
    auto json = run::batch_report_json(*report);
    if (!json) {
      std::cerr << "korvane-devtool: " << json.error().display() << '\n';
      return 1;
    }
    std::cout << *json << '\n' << std::flush;
  }
  if (const int signal = stop_on_signals.received(); signal != 0) return 128 + signal;
  return 0;
}

}  // namespace korvane::devtool
