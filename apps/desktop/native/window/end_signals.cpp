#include "window/end_signals.h"

#include <glib-unix.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace korvane::desktop {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT,  SIGHUP,    SIGUSR1, SIGUSR2, SIGPOLL,
                               SIGPWR,  SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};

// Written by the handler, read on the main loop: a handler may do no more
// than write(2) its signal's number.
int g_signal_pipe[2] = {-1, -1};

extern "C" void on_signal_raised(int number) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(number);
  // A full pipe drops the byte: the signals already in it end the
  // application as well.
  [[maybe_unused]] const ssize_t written = ::write(g_signal_pipe[1], &byte, 1);
  errno = saved;
}

gboolean on_signal_pipe(gint fd, GIOCondition, gpointer data) {
  const auto& on_end = *static_cast<const std::function<void(int)>*>(data);
  unsigned char number = 0;
  while (::read(fd, &number, 1) == 1) on_end(number);
  return G_SOURCE_CONTINUE;
}

bool at_default(int number) {
  struct sigaction current {};
  return ::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_DFL;
}

void ignore_file_size_limit() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace

void free_end_signals_from_web_engine() {
  // Real-time signals are queued and sent only by programs that agreed on
  // them; the first few above the C library's own are left to others.
  ::setenv("JSC_SIGNAL_FOR_GC", std::to_string(SIGRTMIN + 4).c_str(), 0);
}

void handle_end_signals(std::function<void(int)> on_end) {
  ignore_file_size_limit();
  if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_unix_fd_add(g_signal_pipe[0], G_IO_IN, on_signal_pipe, new std::function<void(int)>(std::move(on_end)));
  for (const int number : kEndSignals) {
    if (!at_default(number)) continue;
    struct sigaction action {};
    action.sa_handler = on_signal_raised;
    sigemptyset(&action.sa_mask);
    // Other threads' system calls go on; the signal is seen on the main loop.
    action.sa_flags = SA_RESTART;
    ::sigaction(number, &action, nullptr);
  }
}

}  // namespace korvane::desktop
