// A campaign's report as numbers: everything the page and the PNGs show, computed once from
// the runs' results, and the record the page embeds (JSON).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/report/run_results.h"
#include "host/report/statistics.h"

namespace vk::host::report {

struct MetricTable {
  std::string name;
  Summary summary;              // over the runs that ended ok with this metric
  std::optional<double> share;  // a condition's metric: the share of those runs it held in
};

// The landing points of the runs on the body's longitude and latitude, degrees (longitudes
// moved by whole turns to lie around their mean), with the 1, 2 and 3-sigma ellipses.
struct Footprint {
  std::string longitude, latitude, body;  // the metrics' names, the body's
  std::vector<Point> points;              // x longitude, y latitude
  std::vector<int> runs;                  // the run of each point
  Spread spread;
  struct Ring {
    double k;
    double normal_share;  // the share a two-dimensional normal holds inside it
    double share;         // the share of these points inside it
    std::vector<Point> outline;
  };
  std::vector<Ring> rings;
};

struct FailedRun {
  int index;
  std::string status, detail;  // detail: the exit status or signal, attempts
  std::string command;         // the command line that flies it again
  std::string error_tail;
};

struct MetricConvergence {
  std::string name;
  std::vector<ConvergencePoint> mean, p99;
};

struct DrawnValues {
  std::string name;
  Histogram histogram;
};

struct Report {
  std::string name;
  std::size_t total = 0, ok = 0, pending = 0;
  std::vector<std::pair<std::string, std::size_t>> statuses;  // status and its count
  std::vector<MetricTable> metrics;
  std::optional<Footprint> footprint;  // with at least three landing points
  std::vector<FailedRun> failed;
  std::vector<MetricConvergence> convergence;
  std::vector<AltitudeTrack> tracks;
  std::vector<DrawnValues> drawn;
};

// `rerun_prefix` is the command's words before the run's index, the folder quoted as a shell
// needs it: vesselhost campaign rerun 'my campaign' --run
Report build_report(const CampaignResults &results, const std::string &rerun_prefix);

// The record the page reads: the report as JSON, every '<' written as \u003c so that the
// record can sit inside a script element whatever its text holds.
std::string record_json(const Report &report);

}  // namespace vk::host::report
