// Drawing the progress line.
#include "host/run/progress.h"

#include <unistd.h>

#include <cmath>
#include <string>

namespace vk::host {

// The members are initialised in the order the class declares them, so terminal_ has to stay
// declared before enabled_, and start_ before last_. A null stream disables the line and is never
// passed to fileno.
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
  // Spares short runs the line. A run that asked for it with Always skips this wait.
  if (!forced_ && wall < 2) return;
  // Limits drawing to five times a second on a terminal and once a second elsewhere. The first
  // line is not held back, as drawn_ is still false.
  if (drawn_ && since < (terminal_ ? 0.2 : 1.0)) return;
  last_ = now;
  draw(sim_time, wall);
}

void Progress::draw(double sim_time, double wall) {
  // Capped because the last frame can end past the target: 101 s of 100 s shows 100%. A target of
  // 0 also shows 100% and avoids dividing by zero.
  double share = until_ > 0 ? 100 * std::fmin(1.0, sim_time / until_) : 100;
  char rate[48] = "";
  // Left out during the first hundredth of a second, when dividing by so small a time would give a
  // meaningless rate.
  if (wall > 0.01) std::snprintf(rate, sizeof rate, ", %.4g simulated s per s", sim_time / wall);
  // On a terminal the line is redrawn in place; elsewhere each is a line of its own.
  std::fprintf(out_, "%s%.1f s of %.1f s (%.0f%%)%s%s", terminal_ ? "\r\033[K" : "", sim_time,
               until_, share, rate, terminal_ ? "" : "\n");
  std::fflush(out_);
  drawn_ = true;
}

void Progress::clear() {
  // Lines already written to a file or pipe cannot be taken back, so only a terminal is erased.
  if (drawn_ && terminal_) {
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
  }
}

void Progress::finish(double sim_time) {
  // The rate limit may have swallowed the last updates, so a kept log gets one more line with the
  // final time. It is drawn only if a line was drawn before.
  if (enabled_ && !terminal_ && drawn_)
    draw(sim_time, std::chrono::duration<double>(Clock::now() - start_).count());
  clear();
}

namespace {

// "45 min", "3.2 h", "12 s": a wall time for a person.
std::string duration(double seconds) {
  // 90 s gives "90 s", 200 s gives "3 min" and 9000 s gives "2.5 h".
  char text[32];
  if (seconds < 120)
    std::snprintf(text, sizeof text, "%.0f s", seconds);
  else if (seconds < 7200)
    std::snprintf(text, sizeof text, "%.0f min", seconds / 60);
  else
    std::snprintf(text, sizeof text, "%.1f h", seconds / 3600);
  return text;
}

}  // namespace

// The warning is decided once, from the frame length at the start. For example, 1000 s in frames
// of 0.1 s is 10000 frames; with a cap of 5000 the warning says that the run stops after 500 s.
FrameCap::FrameCap(std::FILE *out, Progress &progress, double until, double frame_length,
                   long max_frames)
    : out_(out),
      progress_(progress),
      watching_(until / frame_length > static_cast<double>(max_frames)),
      max_frames_(max_frames),
      start_(Clock::now()) {
  if (!watching_) return;
  std::fprintf(out_,
               "vesselhost: warning: %g s in frames of %g s is %.3g frames, beyond --max-frames "
               "%ld: the run stops after %g s (unless a time acceleration lengthens the "
               "frames)\n",
               until, frame_length, until / frame_length, max_frames,
               frame_length * static_cast<double>(max_frames));
}

void FrameCap::update(long frames) {
  // With no frames flown the rate would be 0 and the estimate below would divide by it.
  if (!watching_ || frames == 0) return;
  double wall = std::chrono::duration<double>(Clock::now() - start_).count();
  if (wall < 1) return;
  // Cleared before printing, so the estimate appears once in a run.
  watching_ = false;
  double rate = static_cast<double>(frames) / wall;
  // Otherwise the message would be appended to the progress line standing on the terminal.
  progress_.clear();
  std::fprintf(out_,
               "vesselhost: at %.3g frames per second, the %ld frames of --max-frames take "
               "about %s\n",
               rate, max_frames_, duration(static_cast<double>(max_frames_) / rate).c_str());
}

}  // namespace vk::host
