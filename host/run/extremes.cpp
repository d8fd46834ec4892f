/*
 * Reduces a run to running totals, so memory does not grow with the number of frames. The
 * constructor resolves the quantity names once, observe then feeds each vessel's value into its
 * track and evaluates the conditions, and json reads the totals without changing them.
 */
#include "host/run/extremes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vk::host {

using Json = nlohmann::ordered_json;

void Extremes::Track::add(double t, double v) {
  // The first sample seeds everything; otherwise the initial zeros would pass for a minimum of
  // values that are all positive.
  if (frames++ == 0) {
    first = min = max = v;
    t_first = t_min = t_max = t;
  }
  // Strict comparison keeps the earliest time of a tie: 5, 3, 3 at t 0, 1, 2 gives min 3 at t 1.
  if (v < min) {
    min = v;
    t_min = t;
  }
  if (v > max) {
    max = v;
    t_max = t;
  }
  last = v;
  t_last = t;
}

Extremes::Extremes(const std::vector<std::string> &quantities, std::vector<Condition> conditions) {
  for (const std::string &name : quantities) {
    std::optional<Quantity> q = quantity_named(name);
    if (!q) throw std::invalid_argument("\"" + name + "\" is no flight-data quantity");
    followed_.push_back({name, *q, {}});
  }
  for (Condition &c : conditions) ever_.push_back({std::move(c)});
}

void Extremes::observe(World &world) {
  const double t = world.sim_time();
  for (Followed &f : followed_)
    for (const Vessel *v : world.vessels()) {
      const double x = value(world, *v, f.quantity);
      // Skipped values do not count in frames either, so a track's first sample is always finite.
      if (!std::isfinite(x)) continue;
      // Tracks are matched by name, so they outlast the vessel object itself.
      auto it = std::find_if(f.vessels.begin(), f.vessels.end(),
                             [v](const auto &e) { return e.first == v->name; });
      if (it == f.vessels.end()) it = f.vessels.insert(f.vessels.end(), {v->name, Track{}});
      it->second.add(t, x);
    }
  for (Ever &e : ever_) {
    Condition::Outcome o = e.condition.evaluate(world);
    // Only the first success is stored; later ones leave since unchanged.
    if (o.holds && !e.held) {
      e.held = true;
      e.since = o.since;
    }
  }
}

Json Extremes::json() const {
  Json quantities = Json::object();
  for (const Followed &f : followed_) {
    Json by_vessel = Json::object();
    for (const auto &[name, k] : f.vessels)
      by_vessel[name] = {{"first", k.first}, {"last", k.last},       {"min", k.min},
                         {"max", k.max},     {"t_first", k.t_first}, {"t_last", k.t_last},
                         {"t_min", k.t_min}, {"t_max", k.t_max},     {"frames", k.frames}};
    quantities[f.name] = by_vessel;
  }
  Json conditions = Json::array();
  for (const Ever &e : ever_)
    conditions.push_back({{"condition", e.condition.text()},
                          {"held", e.held},
                          {"t", e.held ? Json(e.since) : Json(nullptr)},
                          {"unseen", e.condition.never_seen()}});
  return {{"quantities", quantities}, {"conditions", conditions}};
}

}  // namespace vk::host
