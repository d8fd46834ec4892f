// Drawing the progress line.
#include "host/run/progress.h"

#include <unistd.h>

#include <cmath>

namespace vk::host {

Progress::Progress(std::FILE *out, Mode mode, double until)
    : out_(out),
      terminal_(out && ::isatty(::fileno(out))),
      enabled_(out && (mode == Mode::Always || (mode == Mode::Auto && terminal_))),
      until_(until),
      start_(Clock::now()),
      last_(start_) {}

void Progress::update(double sim_time) {
  if (!enabled_) return;
  Clock::time_point now = Clock::now();
  double wall = std::chrono::duration<double>(now - start_).count();
  double since = std::chrono::duration<double>(now - last_).count();
  // On a terminal the line is redrawn in place; elsewhere (--progress into a file) one line
  // a second.
  if (wall < 2 || since < (terminal_ ? 0.2 : 1.0)) return;
  last_ = now;
  double share = until_ > 0 ? 100 * std::fmin(1.0, sim_time / until_) : 100;
  std::fprintf(out_, "%s%.1f s of %.1f s (%.0f%%), %.4g simulated s per s%s",
               terminal_ ? "\r\033[K" : "", sim_time, until_, share, sim_time / wall,
               terminal_ ? "" : "\n");
  std::fflush(out_);
  drawn_ = true;
}

void Progress::clear() {
  if (drawn_ && terminal_) std::fputs("\r\033[K", out_);
  drawn_ = false;
}

}  // namespace vk::host
