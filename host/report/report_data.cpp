/*
 * Turns the results of a campaign into the numbers of its report, then into the JSON that the page
 * embeds. build_report goes over the runs once for their statuses, then once per metric and once
 * per parameter, because a run may lack some of the values. The statistics come from helpers such
 * as summarize and convergence, and the footprint from the landing coordinates of the ok runs.
 * record_json works from the finished Report alone. The order of the runs matters, since the
 * convergence curves follow it.
 */
#include "host/report/report_data.h"

#include "host/base/page_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

namespace vk::host::report {

namespace {

using nlohmann::json;

// Returns a pointer into `values`, or null when the name is absent, so that a missing metric stays
// distinct from a measured zero. The pointer holds only while the vector is left unchanged.
const double *find_value(const std::vector<std::pair<std::string, double>> &values,
                         const std::string &name) {
  for (const auto &[key, value] : values)
    if (key == name) return &value;
  return nullptr;
}

bool ends_with(const std::string &s, const std::string &end) {
  // The size test has to come first: for a string shorter than `end` the subtraction would wrap
  // around.
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The first pair of metrics named PREFIXlongitude and PREFIXlatitude.
std::optional<std::pair<std::string, std::string>> footprint_metrics(
    const std::vector<std::string> &names) {
  for (const std::string &lon : names) {
    if (!ends_with(lon, "longitude")) continue;
    // Nine is the length of "longitude": "landing_longitude" leaves "landing_" and looks for
    // "landing_latitude", and a bare "longitude" pairs with "latitude".
    const std::string lat = lon.substr(0, lon.size() - 9) + "latitude";
    if (std::find(names.begin(), names.end(), lat) != names.end()) return std::pair{lon, lat};
  }
  return std::nullopt;
}

std::optional<Footprint> footprint_of(const CampaignResults &results) {
  const auto names = footprint_metrics(results.metric_names);
  if (!names) return std::nullopt;
  Footprint f;
  f.longitude = names->first;
  f.latitude = names->second;
  f.body = results.landing_body;
  std::vector<double> longitudes;
  for (const RunResult &run : results.runs) {
    if (run.status != "ok") continue;
    const double *lon = find_value(run.metrics, f.longitude);
    const double *lat = find_value(run.metrics, f.latitude);
    // A run with only one of the two coordinates is dropped whole, which keeps `points` and `runs`
    // matching index by index.
    if (!lon || !lat) continue;
    f.points.push_back({*lon, *lat});
    f.runs.push_back(run.index);
    longitudes.push_back(*lon);
  }
  if (f.points.size() < 3) return std::nullopt;
  // Longitudes wrap around: 179 and -179 lie two degrees apart, yet their plain average is 0. Each
  // is moved by whole turns towards the circular mean before spread_of sees it, so the order of
  // these steps matters.
  const double centre = circular_mean_degrees(longitudes);
  for (Point &p : f.points) p.x = unwrap_degrees(p.x, centre);
  f.spread = spread_of(f.points);
  for (double k : {1.0, 2.0, 3.0})
    f.rings.push_back(
        {k, normal_share_inside(k), f.spread.share_inside(f.points, k), f.spread.ellipse(k)});
  return f;
}

// A signal takes precedence over an exit status, and attempts are mentioned from the second on:
// exit status 3 after two attempts gives "exit status 3, 2 attempts".
std::string detail_of(const RunResult &run) {
  std::string d;
  if (!run.signal.empty())
    d = "signal " + run.signal;
  else if (run.exit_status)
    d = "exit status " + std::to_string(*run.exit_status);
  if (run.attempts > 1) d += (d.empty() ? "" : ", ") + std::to_string(run.attempts) + " attempts";
  return d;
}

json points_json(const std::vector<Point> &points) {
  json out = json::array();
  for (Point p : points) out.push_back({p.x, p.y});
  return out;
}

json summary_json(const Summary &s) {
  return {{"count", s.count}, {"min", s.min}, {"p1", s.p1},   {"p5", s.p5},     {"p50", s.p50},
          {"p95", s.p95},     {"p99", s.p99}, {"max", s.max}, {"mean", s.mean}, {"sd", s.sd}};
}

// Each row is [n, value, lo, hi], told apart by position alone, so whatever reads the record
// depends on this order.
json convergence_json(const std::vector<ConvergencePoint> &points) {
  json out = json::array();
  for (const ConvergencePoint &p : points) out.push_back({p.n, p.value, p.lo, p.hi});
  return out;
}

}  // namespace

Report build_report(const CampaignResults &results, const std::string &rerun_prefix) {
  Report r;
  r.name = results.name;
  r.total = results.runs.size();
  // The map sorts the statuses by name, so their order in the report does not depend on which run
  // came first.
  std::map<std::string, std::size_t> statuses;
  for (const RunResult &run : results.runs) {
    statuses[run.status]++;
    if (run.status == "ok") r.ok++;
    if (run.status == "pending") r.pending++;
    if (run.status != "ok" && run.status != "pending")
      r.failed.push_back({run.index, run.status, detail_of(run),
                          rerun_prefix + " " + std::to_string(run.index), run.error_tail});
  }
  r.statuses.assign(statuses.begin(), statuses.end());

  for (const std::string &name : results.metric_names) {
    std::vector<double> values;  // in run order, for the convergence
    for (const RunResult &run : results.runs)
      if (run.status == "ok")
        if (const double *v = find_value(run.metrics, name)) values.push_back(*v);
    // A metric that no ok run reported gets no row, which also keeps the division for the share
    // below from having a zero count.
    if (values.empty()) continue;
    r.metrics.push_back({name, summarize(values), std::nullopt});
    const auto &conditions = results.condition_metrics;
    // Booleans were read as 1 and 0, so counting exact ones counts the runs where the condition
    // held: 1, 0, 1, 1 gives 3 / 4 = 0.75. Other metrics keep an empty share.
    if (std::find(conditions.begin(), conditions.end(), name) != conditions.end())
      r.metrics.back().share =
          static_cast<double>(std::count(values.begin(), values.end(), 1.0)) / values.size();
    r.convergence.push_back(
        {name, convergence(values, Statistic::mean), convergence(values, Statistic::p99)});
  }
  // There is no test of the status here: the drawn values come from the plan, so pending and
  // failed runs count in the histograms too.
  for (const std::string &name : results.parameter_names) {
    std::vector<double> values;
    for (const RunResult &run : results.runs)
      if (const double *v = find_value(run.parameters, name)) values.push_back(*v);
    if (!values.empty()) r.drawn.push_back({name, histogram(values)});
  }
  r.footprint = footprint_of(results);
  r.tracks = results.tracks;
  return r;
}

std::string record_json(const Report &r) {
  json metrics = json::array(), convergence = json::array(), failed = json::array(),
       tracks = json::array(), drawn = json::array(), statuses = json::object();
  for (const MetricTable &m : r.metrics)
    metrics.push_back({{"name", m.name},
                       {"summary", summary_json(m.summary)},
                       {"share", m.share ? json(*m.share) : json(nullptr)}});
  for (const MetricConvergence &c : r.convergence)
    convergence.push_back(
        {{"name", c.name}, {"mean", convergence_json(c.mean)}, {"p99", convergence_json(c.p99)}});
  for (const FailedRun &f : r.failed)
    failed.push_back({{"index", f.index},
                      {"status", f.status},
                      {"detail", f.detail},
                      {"command", f.command},
                      {"error", f.error_tail}});
  for (const AltitudeTrack &t : r.tracks)
    tracks.push_back(
        {{"run", t.index}, {"vessel", t.vessel}, {"t", t.t}, {"altitude", t.altitude}});
  for (const DrawnValues &d : r.drawn)
    drawn.push_back({{"name", d.name},
                     {"lo", d.histogram.lo},
                     {"width", d.histogram.width},
                     {"counts", d.histogram.counts}});
  for (const auto &[status, count] : r.statuses) statuses[status] = count;
  // The footprint starts as null, so its key is present even when there were too few landing
  // points.
  json record = {{"name", r.name},       {"total", r.total},           {"ok", r.ok},
                 {"pending", r.pending}, {"statuses", statuses},       {"metrics", metrics},
                 {"failed", failed},     {"convergence", convergence}, {"tracks", tracks},
                 {"drawn", drawn},       {"footprint", nullptr}};
  if (r.footprint) {
    const Footprint &f = *r.footprint;
    json rings = json::array();
    for (const Footprint::Ring &ring : f.rings)
      rings.push_back({{"k", ring.k},
                       {"normalShare", ring.normal_share},
                       {"share", ring.share},
                       {"outline", points_json(ring.outline)}});
    record["footprint"] = {{"longitude", f.longitude},
                           {"latitude", f.latitude},
                           {"body", f.body},
                           {"points", points_json(f.points)},
                           {"runs", f.runs},
                           {"mean", {f.spread.mean.x, f.spread.mean.y}},
                           {"rings", rings}};
  }
  // The replace handler turns bytes that are not valid UTF-8 into U+FFFD, where the default one
  // would throw. An error tail is cut at a byte count and can begin in the middle of a character.
  return script_json(record.dump(-1, ' ', false, json::error_handler_t::replace));
}

}  // namespace vk::host::report
