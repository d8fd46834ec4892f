#include "host/run/plot_recorder.h"

#include <set>
#include <stdexcept>

#include "host/run/telemetry.h"
#include "host/run/timeline.h"

namespace vk::host {

void PlotRecorder::event(const World &world, const Event &e) {
  events_.push_back(e.type == "animation_start" ? with_state(world, e) : e);
  if (e.type == "created" && start_ >= 0 && e.t > start_) released_ = e.vessel;
}

void PlotRecorder::frame(const World &world) {
  if (start_ < 0) start_ = world.sim_time();
  for (const Vessel *v : world.vessels()) {
    PlotSeries &p = series_[v->name];
    if (!p.t.empty() && p.t.back() >= world.sim_time()) continue;
    const Sample s = sample(world, *v);
    p.t.push_back(s.t);
    p.altitude.push_back(s.altitude);
    p.speed.push_back(s.landed ? 0 : s.ground_speed);
    p.landed.push_back(s.landed);
  }
}

std::vector<std::string> PlotRecorder::vessels() const {
  std::vector<std::string> out;
  for (const auto &[name, _] : series_) out.push_back(name);
  return out;
}

PlotLayout PlotRecorder::write(const std::filesystem::path &file, const std::string &vessel) const {
  auto found = series_.find(vessel);
  if (found == series_.end()) {
    std::string names;
    for (const std::string &n : vessels()) names += (names.empty() ? "" : ", ") + n;
    throw std::runtime_error("no vessel \"" + vessel + "\" in the run to plot (it has: " +
                             (names.empty() ? "none" : names) + ")");
  }
  std::vector<PlotEvent> marks;
  std::set<std::string> started;  // the animations marked
  for (const Event &e : events_) {
    std::string label;
    if (e.type == "created" && e.t > start_)
      label = e.vessel == vessel ? "released" : e.vessel + " released";
    else if (e.vessel != vessel)
      continue;
    else if (e.type == "landed")
      label = "touchdown";
    else if (e.type == "liftoff")
      label = "lift-off";
    else if (e.type == "impact")
      label = "impact";
    else if (e.type == "animation_start") {
      std::string index, groups;
      for (const auto &[key, value] : e.fields) {
        if (key == "animation") index = value;
        if (key == "groups") groups = value;
      }
      if (started.insert(index).second) label = groups.empty() ? "animation " + index : groups;
    }
    if (!label.empty()) marks.push_back({e.t, label});
  }
  return write_plot(file, vessel + ": altitude and speed", found->second, marks);
}

}  // namespace vk::host
