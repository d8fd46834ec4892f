// Catching the signals that ask a run to stop.
#include "host/run/interrupt.h"

#include <csignal>

#include "host/base/files.h"

namespace vk::host {

namespace {

// The type that the C and C++ standards let a signal handler write while the interrupted code
// reads it.
volatile std::sig_atomic_t g_signal = 0;

extern "C" void on_signal(int sig) {
  if (g_signal == 0) {
    g_signal = sig;
    return;
  }
  // Reached from the second signal on. Restoring the default action before raising again makes the
  // process end by the signal itself, so its parent sees that cause.
  remove_temporary_files();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

void catch_interrupts() {
#ifdef _WIN32
  for (int sig : {SIGINT, SIGTERM}) std::signal(sig, on_signal);
#else
  // The braces zero sa_flags, so SA_RESTART is not set.
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
#endif
}

int interrupt_signal() {
  return g_signal;
}

const char *signal_name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
#ifdef SIGHUP
    case SIGHUP:
      return "SIGHUP";
#endif
    default:
      return "a signal";
  }
}

}  // namespace vk::host
