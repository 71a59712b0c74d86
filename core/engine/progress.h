// Per-file progress: the callback that turns the records of long passes
// into a rising percentage of the file, and the events that leave the
// engine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>

#include "engine/file_report.h"
#include "engine/options.h"
#include "vocabulary/progress_callback.h"

namespace korvane {

struct StartEvent {
  std::filesystem::path path;
};
struct StepEvent {
  double fraction = 0;
  std::filesystem::path path;
};
struct DoneEvent {
  std::uint64_t done = 0;   // workbooks finished, this one included
  std::uint64_t total = 0;  // workbooks in the run
  const FileReport* report = nullptr;
};
using ProgressEvent = std::variant<StartEvent, StepEvent, DoneEvent>;

// Receives events; called from several worker threads at once. Steps are
// sent from inside a workbook's handling, but with no memory account
// current: what the sink allocates is never charged to, nor refused by,
// the workbook.
using EventSink = std::function<void(const ProgressEvent&)>;

// The per-file progress callback: one per workbook, used on one thread.
class FileProgress final : public ProgressCallback {
 public:
  FileProgress(const BatchOptions& options, const EventSink& sink, std::filesystem::path path)
      : options_(options), sink_(sink), path_(std::move(path)) {}

  bool operator()(const Progress& progress) override;
  bool stopped() const override { return options_.stopped(); }

  std::uint8_t last_percent() const { return last_percent_; }

 private:
  const BatchOptions& options_;
  const EventSink& sink_;
  std::filesystem::path path_;
  std::uint8_t last_percent_ = 0;
};

// The fraction of the whole file that a report stands for.
double progress_fraction(const Progress& progress);

// Sends a step when the whole percent rises; answers false once the run is
// to stop.
bool report_file_progress(FileProgress& state, const Progress& progress);

}  // namespace korvane
