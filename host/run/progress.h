// A progress line for long runs: simulated time, the share of the run flown, and simulated
// seconds per wall second, on standard error.
#pragma once

#include <chrono>
#include <cstdio>

namespace vk::host {

class Progress {
 public:
  enum class Mode { Auto, Always, Never };
  // Auto: shown once the run has taken two seconds of wall time, when out is a terminal;
  // Always: from the first frame, redrawn in place on a terminal, else a line a second.
  Progress(std::FILE *out, Mode mode, double until);
  void update(double sim_time);  // at every frame boundary; draws a few times a second
  void clear();                  // erases a line drawn on a terminal, before other output
  void finish(double sim_time);  // the last line where lines are kept, else clear()

 private:
  using Clock = std::chrono::steady_clock;
  std::FILE *out_;
  void draw(double sim_time, double wall);
  bool terminal_, enabled_, forced_, drawn_ = false;
  double until_;
  Clock::time_point start_, last_;
};

// The frame cap (--max-frames) of a run that asks for more frames than it allows: a warning
// at the start, and once the run has taken a second of wall time, how long the cap takes at
// the rate measured.
class FrameCap {
 public:
  // Nothing is said when until over frame_length (the frames asked for, at no time
  // acceleration) lies within max_frames. The progress line is cleared before a line.
  FrameCap(std::FILE *out, Progress &progress, double until, double frame_length, long max_frames);
  void update(long frames);  // at every frame boundary, with the frames flown so far

 private:
  using Clock = std::chrono::steady_clock;
  std::FILE *out_;
  Progress &progress_;
  bool watching_;
  long max_frames_;
  Clock::time_point start_;
};

}  // namespace vk::host
