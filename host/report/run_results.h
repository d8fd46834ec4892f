// What a campaign's report reads from its folder: every planned run with its drawn values,
// and for each finished run its status, metrics and (when kept) the altitude over time of
// the vessel it follows. Only the runs' own files are read (plan.jsonl, runs/NNNNN/), so a
// folder that is still being flown reads as far as it has got: a run without its
// result.json is pending.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vk::host::report {

struct RunResult {
  int index = 0;
  std::uint64_t seed = 0;
  std::string status;  // ok, failed, timeout, crashed, max-frames; "pending" without a result
  std::optional<int> exit_status;
  std::string signal;
  double duration = 0;  // s of wall time
  int attempts = 0;
  std::vector<std::pair<std::string, double>> parameters;  // the numeric drawn values
  std::vector<std::pair<std::string, double>> metrics;     // the numeric metrics
  std::string error_tail;                                  // the end of its standard error
};

struct AltitudeTrack {
  int index = 0;
  std::string vessel;
  std::vector<double> t, altitude;  // s, m
};

struct CampaignResults {
  std::filesystem::path folder;
  std::string name;
  std::vector<RunResult> runs;                             // by index
  std::vector<std::string> parameter_names, metric_names;  // in the order first seen
  std::vector<std::string> condition_metrics;  // the metrics that say whether a condition held
  std::string landing_body;                    // the body of the first landing event found, if any
  std::vector<AltitudeTrack> tracks;  // runs with telemetry, at most `kTrackPoints` points each
};

inline constexpr std::size_t kTrackPoints = 400;

// Throws std::runtime_error naming the file when the folder is no campaign folder (no
// plan.jsonl) or a file of it cannot be read as JSON.
CampaignResults read_results(const std::filesystem::path &folder);

}  // namespace vk::host::report
