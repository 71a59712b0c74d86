// Ctrl-C (SIGINT) and SIGTERM during a run: the first one sets the run's
// stop flag, so that workbooks in progress stop at their next check and
// remove their candidates, and those not yet started are reported as not
// started. A second signal ends the process the default way.
#pragma once

#include <atomic>
#include <memory>

namespace korvane::devtool {

class StopOnSignals {
 public:
  // Installs the handlers; `flag` must stay alive while they are installed.
  explicit StopOnSignals(std::shared_ptr<std::atomic<bool>> flag);
  // Puts the previous handlers back.
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

  // The signal that stopped the run, or 0.
  int received() const;

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace korvane::devtool
