// Records what a plot shows over a run, read from the flight data at each frame boundary:
// every vessel's altitude, speed over the ground, load factor and whether it is landed, or
// the quantities asked for; and the events a plot marks. Shared by `run
// --plot` and the demo.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/view/plot.h"
#include "host/world/flight_data.h"
#include "host/world/world.h"

namespace vk::host {

class PlotRecorder {
 public:
  // What a plot reads without quantities asked for: the default columns' part of the state
  // group, and the rest of it for the descent's load factor.
  static constexpr FlightGroups kPlotGroups = kStateGroup | kStateExtraPart;

  // An event of the run, as the world emits it (with_state adds what the plot names).
  void event(const World &world, const Event &e);
  // Plots these flight-data quantities over time, a panel each, rather than altitude and
  // speed; throws std::invalid_argument naming a name that is none. Before the first frame.
  void plot_columns(const std::vector<std::string> &names);
  void frame(const World &world);  // at every frame boundary
  // The vessels seen, in name order.
  std::vector<std::string> vessels() const;
  bool has(const std::string &vessel) const { return tracks_.count(vessel) > 0; }
  // The last vessel created after the first frame (a released craft), or empty.
  const std::string &released() const { return released_; }
  // The plot of one vessel: created after the start (its release), touchdown, lift-off,
  // impact, each of its animations' first start named as the flight data names it, other
  // vessels released. Throws std::runtime_error when
  // the vessel was never seen.
  PlotLayout write(const std::filesystem::path &file, const std::string &vessel) const;

 private:
  struct Column {
    std::string name;
    Quantity quantity;
  };
  struct Track {
    PlotSeries series;
    std::vector<std::vector<double>> columns;  // by columns_
  };
  std::vector<Column> columns_;
  FlightGroups groups_ = kPlotGroups;
  std::map<std::string, Track> tracks_;
  // The events a plot marks, and for an animation's start the name the flight data gives it.
  struct Mark {
    Event event;
    std::string animation_name;
  };
  std::vector<Mark> events_;
  std::string released_;
  double start_ = -1;
};

}  // namespace vk::host
