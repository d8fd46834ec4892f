// Plots of a vessel over a run, drawn with Cairo as SVG or PNG: quantities over simulation
// time, one panel each (altitude on a logarithmic axis where its range spans decades), the
// run's events marked on the time axis and labelled, and for a vessel on its way down a
// panel of altitude against speed over its descent.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/world/flight_data.h"  // moving_span

namespace vk::host {

struct PlotSeries {
  std::vector<double> t;         // simulation time, s
  std::vector<double> altitude;  // m
  std::vector<double> speed;     // m/s, over the ground
  std::vector<bool> landed;      // at rest on a surface, per sample (empty: never)
  // The load factor in g, per sample; empty when not known. Plotted on a descent.
  std::vector<double> load_factor;
};

// Any quantity over time, for a plot of chosen columns: its name, its unit as a header
// gives it ("m", "m/s", "deg", "g", "" for none), one value per time.
struct PlotColumn {
  std::string name, unit;
  std::vector<double> values;
};

struct PlotEvent {
  double t;
  std::string label;
};

// An axis as drawn: the values it spans, the tick labels and where the leftmost label (of
// a vertical axis) or the outermost labels (of a horizontal one) begin and end, in page
// units.
struct PlotAxis {
  double lo = 0, hi = 1;
  bool log = false;
  std::vector<std::string> labels;
  double label_left = 0, label_right = 0;
};

// Where things ended up on the page, in the page's units (pixels of the PNG, points of the
// SVG): time t is drawn at x = x0 + (t - t0) / (t1 - t0) * (x1 - x0).
struct PlotLayout {
  double t0 = 0, t1 = 1, x0 = 0, x1 = 1;
  bool log_altitude = false;
  bool descent = false;                   // the altitude-against-speed panel is drawn
  double descent_t0 = 0, descent_t1 = 0;  // the samples it joins, from the highest point on
  std::vector<PlotAxis> panels;           // each time panel's value axis, top to bottom
  PlotAxis time;
  std::vector<std::string> marks;  // the event labels drawn, left to right
};

inline constexpr double kPlotWidth = 1000, kPlotHeight = 700;
// The colour of event markers, red green blue from 0 to 1; nothing else is drawn in it.
inline constexpr double kEventColour[3] = {0.75, 0.2, 0.55};

// Writes the plot, SVG or PNG by the file's extension, whole or not at all: altitude and
// speed, and on a descent its load factor where the series has it. The time axis covers
// moving_span. Throws std::runtime_error naming the file when there is nothing to plot or it
// cannot be written.
PlotLayout write_plot(const std::filesystem::path &file, const std::string &title,
                      const PlotSeries &series, const std::vector<PlotEvent> &events);

// Writes a plot of the given columns over time t, one panel each, over all of t.
PlotLayout write_columns_plot(const std::filesystem::path &file, const std::string &title,
                              const std::vector<double> &t, const std::vector<PlotColumn> &columns,
                              const std::vector<PlotEvent> &events);

}  // namespace vk::host
