#include "engine/progress.h"

#include <algorithm>
#include <array>

#include "vocabulary/memory_account.h"

namespace korvane {

namespace {
constexpr std::array<double, 4> kStageBase = {0.0, 0.05, 0.15, 0.85};
constexpr std::array<double, 4> kStageWeight = {0.05, 0.1, 0.7, 0.15};
}  // namespace

double progress_fraction(const Progress& progress) {
  const auto stage = std::min<std::size_t>(static_cast<std::size_t>(progress.stage), 3);
  double share = 0.0;
  if (progress.total != 0) {
    share = std::min(1.0, static_cast<double>(progress.done) / static_cast<double>(progress.total));
  }
  const double weighted = kStageWeight[stage] * share;
  return kStageBase[stage] + weighted;
}

bool FileProgress::operator()(const Progress& progress) {
  const double fraction = progress_fraction(progress);
  const double percent = std::clamp(100.0 * fraction, 0.0, 255.0);
  const auto whole = static_cast<std::uint8_t>(percent);
  if (whole > last_percent_) {
    last_percent_ = whole;
    if (sink_) {
      // The event and what the front end does with it are the front end's
      // memory, not the workbook's: a workbook near its ceiling must not
      // fail the front end's queues, nor pay for them.
      const UnchargedScope front_end;
      sink_(StepEvent{fraction, path_});
    }
  }
  return !options_.stopped();
}

bool report_file_progress(FileProgress& state, const Progress& progress) { return state(progress); }

}  // namespace korvane
