// The signals that end a run early: Ctrl-C (SIGINT), SIGTERM and SIGHUP (a
// closed terminal, a dropped remote session), and the others that another
// program or a limit sends to end the process (SIGUSR1, SIGALRM, SIGXCPU
// and the like). The first one sets the run's stop flag, so that
// workbooks in progress stop at their next check and remove their
// candidates, and those not yet started are reported as not started. A
// second SIGINT, SIGTERM, SIGHUP, SIGUSR1 or SIGUSR2 ends the process the
// default way.
//
// SIGPIPE, the reader of the lines gone (a pipe into a program that ended,
// as one dropped with the same session does), stops the run the same way
// and stays handled: every later line it cannot take raises it again, and
// must not end the process before the candidates are removed.
//
// SIGXFSZ is ignored while a run goes: a write past the file-size limit
// fails as an I/O error of that workbook, whose candidate is removed.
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

  // The first signal that stopped the run, or 0.
  int received() const;

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace korvane::devtool
