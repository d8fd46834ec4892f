// Records what a plot shows over a run: every vessel's altitude, speed over the ground and
// whether it is landed at each frame boundary (as the telemetry samples them), and the
// events a plot marks. Shared by `run
// --plot` and the demo.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/view/plot.h"
#include "host/world/world.h"

namespace vk::host {

class PlotRecorder {
 public:
  // An event of the run, as the world emits it (with_state adds what the plot names).
  void event(const World &world, const Event &e);
  void frame(const World &world);  // at every frame boundary
  // The vessels seen, in name order.
  std::vector<std::string> vessels() const;
  bool has(const std::string &vessel) const { return series_.count(vessel) > 0; }
  // The last vessel created after the first frame (a released craft), or empty.
  const std::string &released() const { return released_; }
  // The plot of one vessel: created after the start (its release), touchdown, lift-off,
  // impact, each of its animations' first start named by the mesh groups it moves, other
  // vessels released. Throws std::runtime_error when
  // the vessel was never seen.
  PlotLayout write(const std::filesystem::path &file, const std::string &vessel) const;

 private:
  std::map<std::string, PlotSeries> series_;
  std::vector<Event> events_;
  std::string released_;
  double start_ = -1;
};

}  // namespace vk::host
