/*
 * Gathers per-vessel time series and a list of events during a run, then turns one vessel's share
 * into a plot. The requested quantities are set first, since they decide which flight-data groups
 * each frame derives and how many columns a track has. Frames then append to a track per vessel,
 * and events are stored whole. Only the writing step picks which events matter, because that
 * depends on the vessel plotted.
 */
#include "host/run/plot_recorder.h"

#include <set>
#include <stdexcept>

namespace vk::host {

void PlotRecorder::event(const World &world, const Event &e) {
  // The mark is stored first with an empty name, which stays empty if the vessel or the field is
  // absent. The plot then falls back to the animation's index.
  events_.push_back({e, {}});
  // An animation is named as the flight data names it, while its vessel is there to ask.
  const Vessel *v = world.find_vessel(e.vessel);
  if (e.type == "animation_start" && v && e.has("animation"))
    events_.back().animation_name = animation_name(*v, std::stoul(e.field("animation")));
  // Before the first frame start_ is -1, so vessels created while the scenario loads do not count
  // as released. A later release replaces an earlier one.
  if (e.type == "created" && start_ >= 0 && e.t > start_) released_ = e.vessel;
}

void PlotRecorder::plot_columns(const std::vector<std::string> &names) {
  // Starting afresh makes a second call replace the first selection instead of adding to it.
  columns_.clear();
  groups_ = kPlotGroups;
  for (const std::string &name : names) {
    const std::optional<Quantity> q = quantity_named(name);
    if (!q) throw std::invalid_argument("\"" + name + "\" is no quantity of the flight data");
    columns_.push_back({name, *q});
    // Each quantity's group must be in the mask, because frame derives only the groups named
    // there.
    groups_ |= q->group();
  }
}

void PlotRecorder::frame(const World &world) {
  if (start_ < 0) start_ = world.sim_time();
  for (const Vessel *v : world.vessels()) {
    Track &track = tracks_[v->name];
    PlotSeries &p = track.series;
    // A boundary seen again at the same simulated time adds nothing, so the times of a series
    // strictly increase.
    if (!p.t.empty() && p.t.back() >= world.sim_time()) continue;
    const FlightData d = flight_data(world, *v, groups_);
    const bool landed = v->state().landed;
    p.t.push_back(d[Q::t]);
    // Without a reference body, altitude and speed are recorded as 0, so the arrays stay as long
    // as the times.
    p.altitude.push_back(v->state().ref ? d[Q::altitude] : 0);
    p.speed.push_back(landed || !v->state().ref ? 0 : d[Q::ground_speed]);
    p.landed.push_back(landed);
    p.load_factor.push_back(d[Q::load_factor]);
    track.columns.resize(columns_.size());
    for (std::size_t c = 0; c < columns_.size(); ++c)
      track.columns[c].push_back(value(d, *v, columns_[c].quantity));
  }
}

std::vector<std::string> PlotRecorder::vessels() const {
  std::vector<std::string> out;
  for (const auto &[name, _] : tracks_) out.push_back(name);
  return out;
}

PlotLayout PlotRecorder::write(const std::filesystem::path &file, const std::string &vessel) const {
  auto found = tracks_.find(vessel);
  if (found == tracks_.end()) {
    std::string names;
    for (const std::string &n : vessels()) names += (names.empty() ? "" : ", ") + n;
    throw std::runtime_error("no vessel \"" + vessel + "\" in the run to plot (it has: " +
                             (names.empty() ? "none" : names) + ")");
  }
  std::vector<PlotEvent> marks;
  std::set<std::string> started;  // the animations marked
  for (const auto &[e, animation] : events_) {
    std::string label;
    // Tested before the vessel filter, because the release of another vessel is marked on this
    // plot as well. Vessels created at or before the first frame get no mark.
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
      const std::string &index = e.field("animation");
      // The insert succeeds only for an animation's first start. Later starts leave the label
      // empty and are dropped below.
      if (started.insert(index).second)
        label = animation.empty() ? "animation " + index : animation;
    }
    if (!label.empty()) marks.push_back({e.t, label});
  }
  const Track &track = found->second;
  if (columns_.empty())
    return write_plot(file, vessel + ": altitude and speed", track.series, marks);
  std::vector<PlotColumn> columns;
  std::string names;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const Quantity &q = columns_[c].quantity;
    // Only a fixed quantity has an entry to take a unit from; the other kinds are plotted without
    // one.
    const std::string unit =
        q.kind == Quantity::Kind::Fixed ? std::string(info(q.fixed).unit) : std::string();
    columns.push_back({columns_[c].name, unit, track.columns[c]});
    names += (c ? ", " : "") + columns_[c].name;
  }
  return write_columns_plot(file, vessel + ": " + names, track.series.t, columns, marks);
}

}  // namespace vk::host
