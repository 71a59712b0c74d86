// Per-file progress: the records that long passes report, the callback that
// turns them into a rising percentage of the file, and the events that
// leave the engine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>

#include "engine/file_report.h"
#include "engine/options.h"

namespace korvane {

// The four stages of one workbook: structure 0-5 %, reading 5-15 %,
// writing 15-85 %, verifying 85-100 %.
enum class Stage : std::uint8_t { Structure = 0, Reading = 1, Writing = 2, Verifying = 3 };

struct Progress {
  std::optional<std::string_view> part;  // for information only
  std::uint64_t done = 0;
  std::uint64_t total = 0;  // 0 when there is no unit size to tell
  Stage stage = Stage::Structure;
};

// What long operations report to. Answering false means stop: the caller
// fails at once with Error::Cancelled.
class ProgressCallback {
 public:
  virtual ~ProgressCallback() = default;
  virtual bool operator()(const Progress& progress) = 0;
  // The run's stop test, for operations that check it before reporting.
  virtual bool stopped() const = 0;
};

// A callback made of plain functions; for tools and tests.
class FunctionProgress final : public ProgressCallback {
 public:
  explicit FunctionProgress(std::function<bool(const Progress&)> report = {},
                            std::function<bool()> stopped = {})
      : report_(std::move(report)), stopped_(std::move(stopped)) {}
  bool operator()(const Progress& progress) override { return report_ ? report_(progress) : true; }
  bool stopped() const override { return stopped_ ? stopped_() : false; }

 private:
  std::function<bool(const Progress&)> report_;
  std::function<bool()> stopped_;
};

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

// Receives events; called from several worker threads at once.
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
