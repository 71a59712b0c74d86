// How a run's progress reaches the page: the "file-step" and
// "batch-progress" events, sent through a channel that the window shell
// provides (and tests stand in for).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/file_report.h"
#include "engine/progress.h"

namespace korvane::run {

inline constexpr std::string_view kFileStepEvent = "file-step";
inline constexpr std::string_view kBatchProgressEvent = "batch-progress";

// The window shell's event facility. Called from the workers of a run, for
// several workbooks at once, so an implementation does its own locking.
// Events never fail a run, so an event that cannot be sent (the window is
// closed) is dropped by the implementation.
class EventChannel {
 public:
  virtual ~EventChannel() = default;
  // Sends the named event with its JSON payload to every listener.
  virtual void emit(std::string_view event, std::string_view payload) = 0;
};

// The payload of "file-step": where one workbook is.
struct FileStep {
  std::string path;                       // valid UTF-8
  std::optional<double> fraction;         // start and steps; null at the end
  std::optional<Outcome::Kind> outcome;   // at the end only
  std::optional<StepReason> why;          // at the end of a failed workbook
  std::optional<std::uint64_t> after_bytes;
  std::vector<MeasuredSaving> savings;    // at the end; no zero entries

  // {"path":..,"fraction":..,"outcome":..,"why":..,"after_bytes":..,"savings":[{"slug":..,"bytes":..}]}
  // compact; a fraction that is not finite is written as null.
  std::string json() const;

  // The start of a workbook (fraction 0), a step, and the end with its report.
  static FileStep start(const std::filesystem::path& path);
  static FileStep step(const std::filesystem::path& path, double fraction);
  static FileStep done(const FileReport& report);
};

// The payload of "batch-progress": {"done":..,"total":..}.
std::string batch_progress_json(std::uint64_t done, std::uint64_t total);

// Emits "file-step" with the step as its payload.
void emit_file_step(EventChannel& channel, const FileStep& step);

// Turns one progress event into events: start and step into one
// "file-step"; done into the final "file-step" and then "batch-progress".
void emit_progress(EventChannel& channel, const ProgressEvent& event);

}  // namespace korvane::run
