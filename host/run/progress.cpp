// Drawing the progress line.
#include "host/run/progress.h"

#include <unistd.h>

#include <cmath>

namespace vk::host {

Progress::Progress(std::FILE *out, Mode mode, double until)
    : out_(out),
      terminal_(out && ::isatty(::fileno(out))),
      enabled_(out && (mode == Mode::Always || (mode == Mode::Auto && terminal_))),
      forced_(mode == Mode::Always),
      until_(until),
      start_(Clock::now()),
      last_(start_) {}

void Progress::update(double sim_time) {
  if (!enabled_) return;
  Clock::time_point now = Clock::now();
  double wall = std::chrono::duration<double>(now - start_).count();
  double since = std::chrono::duration<double>(now - last_).count();
  if (!forced_ && wall < 2) return;
  if (drawn_ && since < (terminal_ ? 0.2 : 1.0)) return;
  last_ = now;
  draw(sim_time, wall);
}

void Progress::draw(double sim_time, double wall) {
  double share = until_ > 0 ? 100 * std::fmin(1.0, sim_time / until_) : 100;
  char rate[48] = "";
  if (wall > 0.01) std::snprintf(rate, sizeof rate, ", %.4g simulated s per s", sim_time / wall);
  // On a terminal the line is redrawn in place; elsewhere each is a line of its own.
  std::fprintf(out_, "%s%.1f s of %.1f s (%.0f%%)%s%s", terminal_ ? "\r\033[K" : "", sim_time,
               until_, share, rate, terminal_ ? "" : "\n");
  std::fflush(out_);
  drawn_ = true;
}

void Progress::clear() {
  if (drawn_ && terminal_) {
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
  }
}

void Progress::finish(double sim_time) {
  if (enabled_ && !terminal_ && drawn_)
    draw(sim_time, std::chrono::duration<double>(Clock::now() - start_).count());
  clear();
}

}  // namespace vk::host
