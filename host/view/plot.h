// Plots of a vessel over a run, drawn with Cairo as SVG or PNG: its altitude (on a
// logarithmic axis where the range spans decades) and its speed over simulation time, the
// run's events marked on the time axis and labelled, and for a vessel on its way down a
// second panel of altitude against speed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vk::host {

struct PlotSeries {
  std::vector<double> t;         // simulation time, s
  std::vector<double> altitude;  // m
  std::vector<double> speed;     // m/s
};

struct PlotEvent {
  double t;
  std::string label;
};

// Where things ended up on the page, in the page's units (pixels of the PNG, points of the
// SVG): time t is drawn at x = x0 + (t - t0) / (t1 - t0) * (x1 - x0).
struct PlotLayout {
  double t0 = 0, t1 = 1, x0 = 0, x1 = 1;
  bool log_altitude = false;
  bool descent = false;  // the altitude-against-speed panel is drawn
};

inline constexpr double kPlotWidth = 1000, kPlotHeight = 700;
// The colour of event markers, red green blue from 0 to 1; nothing else is drawn in it.
inline constexpr double kEventColour[3] = {0.75, 0.2, 0.55};

// Writes the plot, SVG or PNG by the file's extension, whole or not at all. The time axis
// covers the span in which the vessel moves (its altitude or speed changing), with a margin. Throws
// std::runtime_error naming the file when there is nothing to plot or it cannot be written.
PlotLayout write_plot(const std::filesystem::path &file, const std::string &title,
                      const PlotSeries &series, const std::vector<PlotEvent> &events);

}  // namespace vk::host
