// `shrink --dest DIR [--reductions WORDS] [--min-saving PERCENT] [--jobs N] [--report] PATH...`:
// runs the queued workbooks and folders into DIR the way the application
// does and prints one JSON line per workbook, or the run's report.
#include <charconv>
#include <chrono>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "batch/run_batch_job.h"
#include "commands.h"
#include "json_lines.h"
#include "messages.h"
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

// Each workbook at work may hold its whole memory ceiling: far more jobs
// than any machine has cores would only multiply that.
constexpr unsigned kMostJobs = 1024;

// The whole text as a number of jobs from 1 to kMostJobs, or nothing.
std::optional<unsigned> whole_jobs(std::string_view text) {
  unsigned jobs = 0;
  const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (failed != std::errc() || end != text.data() + text.size() || jobs == 0 || jobs > kMostJobs) return std::nullopt;
  return jobs;
}

// The whole text as a finite percent from 0 to 100, or nothing.
std::optional<double> whole_percent(std::string_view text) {
  double percent = 0;
  const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), percent);
  // NaN fails both comparisons; the infinities fail one.
  if (failed != std::errc() || end != text.data() + text.size() || !(percent >= 0 && percent <= 100)) {
    return std::nullopt;
  }
  return percent;
}

// Names the argument whose value does not fit, and what it takes.
bool refuse_value(std::string_view argument, std::string_view value, std::string_view takes) {
  tell({"korvane-devtool: ", argument, " takes ", takes, ", not \"", value, "\""});
  return false;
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
      const std::optional<double> percent = whole_percent(value);
      if (!percent) return refuse_value(argument, value, "a number from 0 to 100");
      parsed.min_saving_percent = *percent;
    } else if (argument == "--jobs" && has_value) {
      const std::string_view value = arguments[++i];
      const std::optional<unsigned> jobs = whole_jobs(value);
      if (!jobs) return refuse_value(argument, value, "a whole number from 1 to " + std::to_string(kMostJobs));
      parsed.jobs = *jobs;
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

// Writes "PATH: reason" on stderr, one line whatever the path and the
// reason hold.
void name_failed_input(std::string_view path, std::string_view reason) noexcept { tell({path, ": ", reason}); }

// Prints each workbook's line when it is done, timed from its start (0 for
// a workbook that never started). Only the workbooks under way are
// remembered, so a run of many files holds no more for its last one than
// for its first. A line that cannot be made or written is named on stderr
// and counted: the run has then failed, whatever the workbook's outcome.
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
      print_done(*done->report, seconds.count());
    }
  }

  std::uint64_t lost_lines() const {
    const std::lock_guard lock(mutex_);
    return lost_lines_;
  }

 private:
  void print_done(const FileReport& report, double seconds) noexcept {
    bool written = false;
    try {
      written = print_json_line(run::tool_line_json(report, seconds));
    } catch (const std::bad_alloc&) {
    }
    if (written) return;
    ++lost_lines_;
    name_failed_input(report.path, "its line could not be written");
  }

  mutable std::mutex mutex_;
  // Keyed by the path's bytes: a filesystem::path would also hold a list
  // of its components.
  std::map<std::string, std::chrono::steady_clock::time_point, std::less<>> started_;
  std::uint64_t lost_lines_ = 0;
};

// Names on stderr every input that the run could not shrink or leave
// unchanged, with why: the refused inputs of the expansion, then each
// failed workbook. A workbook refused for its output name is already named
// among the first.
void name_failures(const batch::BatchReport& report) {
  for (const std::string& line : report.unreadable) tell({line});
  for (const FileReport& file : report.files) {
    if (file.outcome.kind == Outcome::Kind::Failed && file.outcome.why != StepReason::NameTaken) {
      name_failed_input(file.path, file.outcome.text);
    }
  }
}

// The report lists every file, a path that is not UTF-8 with U+FFFD marks
// as on stderr: a reader learns of each failed workbook.
bool print_report(const batch::BatchReport& report) {
  if (print_json_line(run::lossy_batch_report_json(report))) return true;
  tell({"korvane-devtool: the report could not be written"});
  return false;
}

}  // namespace

int run_shrink(std::span<const std::string_view> arguments) {
  ShrinkArguments parsed;
  if (!parse_arguments(arguments, parsed)) return kUsageError;
  // On the command line a relative destination means the current folder's.
  std::error_code ignored;
  const std::filesystem::path dest = std::filesystem::absolute(parsed.dest, ignored);
  auto options = run::run_options({parsed.paths, dest.native(), parsed.words, parsed.min_saving_percent});
  if (!options) {
    tell({"korvane-devtool: ", options.error().display()});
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
    tell({"korvane-devtool: ", report.error().display()});
    return kFailed;
  }
  const bool written = parsed.report ? print_report(*report) : printer.lost_lines() == 0;
  // A run stopped by a signal says so by its status; the workbooks it did
  // not start are no failures of theirs.
  if (const int signal = stop_on_signals.received(); signal != 0) return 128 + signal;
  // A report that could not be written lists nothing: stderr names them.
  if (!parsed.report || !written) name_failures(*report);
  return written && report->failed == 0 && report->unreadable.empty() ? 0 : kFailed;
}

}  // namespace korvane::devtool
