#include "stop_signals.h"

#include <csignal>

namespace korvane::devtool {

namespace {

// A handler may only touch lock-free atomics and sig_atomic_t.
std::atomic<bool>* g_stop_flag = nullptr;
volatile std::sig_atomic_t g_received = 0;
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_stop_signal(int signal) {
  g_received = signal;
  if (g_stop_flag != nullptr) g_stop_flag->store(true, std::memory_order_relaxed);
}

struct sigaction g_previous_int {};
struct sigaction g_previous_term {};

}  // namespace

StopOnSignals::StopOnSignals(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {
  g_stop_flag = flag_.get();
  g_received = 0;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // Restart interrupted system calls: the stop is seen at the run's own
  // checks, not as an I/O error. One-shot, so that a second Ctrl-C kills.
  action.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);  // glibc: unsigned flags, int field
  sigaction(SIGINT, &action, &g_previous_int);
  sigaction(SIGTERM, &action, &g_previous_term);
}

StopOnSignals::~StopOnSignals() {
  sigaction(SIGINT, &g_previous_int, nullptr);
  sigaction(SIGTERM, &g_previous_term, nullptr);
  g_stop_flag = nullptr;
}

int StopOnSignals::received() const { return g_received; }

}  // namespace korvane::devtool
