#include "stop_signals.h"

#include <array>
#include <csignal>

namespace korvane::devtool {

namespace {

// A handler may only touch lock-free atomics and sig_atomic_t.
std::atomic<bool>* g_stop_flag = nullptr;
volatile std::sig_atomic_t g_received = 0;
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_stop_signal(int signal) {
  if (g_received == 0) g_received = signal;
  if (g_stop_flag != nullptr) g_stop_flag->store(true, std::memory_order_relaxed);
}

struct StopSignal {
  int number;
  bool once;          // a second one ends the process
  bool keep_ignored;  // one ignored from the start stays ignored
};

// SIGINT is handled even when ignored from the start, as a shell without job
// control starts background commands: `kill -INT` still stops them cleanly.
// An ignored SIGHUP stays ignored, as `nohup` asks; so does an ignored
// SIGPIPE (the starter wants failed writes instead) and each of the others:
// the starter chose that they end nothing. The timers and the
// processor-time limit may come again and again, so they stay handled.
// The fault signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) are left to
// end the process: after one, nothing of it can be trusted to clean up.
constexpr std::array<StopSignal, 12> kStopSignals{{
    {SIGINT, true, false},
    {SIGTERM, true, false},
    {SIGHUP, true, true},
    {SIGPIPE, false, true},
    {SIGUSR1, true, true},
    {SIGUSR2, true, true},
    {SIGPOLL, true, true},
    {SIGPWR, true, true},
    {SIGALRM, false, true},
    {SIGVTALRM, false, true},
    {SIGPROF, false, true},
    {SIGXCPU, false, true},
}};

std::array<struct sigaction, kStopSignals.size()> g_previous{};
struct sigaction g_previous_file_size {};

}  // namespace

StopOnSignals::StopOnSignals(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {
  g_stop_flag = flag_.get();
  g_received = 0;
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i].number, nullptr, &g_previous[i]);
    if (kStopSignals[i].keep_ignored && g_previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // Restart interrupted system calls: the stop is seen at the run's own
    // checks, not as an I/O error. One-shot where a second signal kills.
    int flags = SA_RESTART;
    if (kStopSignals[i].once) flags |= static_cast<int>(SA_RESETHAND);  // glibc: unsigned flags, int field
    action.sa_flags = flags;
    sigaction(kStopSignals[i].number, &action, nullptr);
  }
  // A copy that would pass the file-size limit then fails to be written,
  // as a full disk fails it, instead of ending the process beside it.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &g_previous_file_size);
}

StopOnSignals::~StopOnSignals() {
  sigaction(SIGXFSZ, &g_previous_file_size, nullptr);
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) sigaction(kStopSignals[i].number, &g_previous[i], nullptr);
  g_stop_flag = nullptr;
}

int StopOnSignals::received() const { return g_received; }

}  // namespace korvane::devtool
