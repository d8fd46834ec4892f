// The local runner: the prepared runs flown by a pool of `vesselhost run` child processes,
// one blocking run_process per worker thread. Every run flown ends in exactly one of ok,
// failed, timeout, crashed and max-frames, recorded in its result.json; a crash is flown once
// more; a run stopped by the campaign's own interruption records nothing and stays pending.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "host/campaign/prepared.h"

namespace vk::host::campaign {

struct RunResult {
  long index = 0;
  std::uint64_t seed = 0;
  std::string status;              // ok, failed, timeout, crashed, max-frames
  std::optional<int> exit_status;  // none: it did not exit by itself
  std::string signal;              // crashed: "SIGSEGV", or the system's words
  std::string error;               // why it failed, when the host's output does not say
  double duration = 0;             // wall seconds of the last attempt
  int attempts = 1;
  nlohmann::ordered_json metrics = nlohmann::ordered_json::object();

  nlohmann::ordered_json json() const;
};

struct FlyOptions {
  std::filesystem::path program;                 // vesselhost
  std::vector<std::string> roots;                // each run's --root, in order
  int workers = 0;                               // 0: one per core
  bool manifest = true;                          // append each result to DIR/manifest.jsonl
  std::function<bool()> stopping;                // true once no more runs should start
  std::function<void(const RunResult &)> ended;  // each kept result, one call at a time
};

struct FlyCounts {
  long kept = 0;     // results written
  long pending = 0;  // not flown, or stopped by the interruption
};

FlyCounts fly_runs(const Prepared &campaign, const std::vector<long> &indices,
                   const FlyOptions &options);

// The vesselhost run command line of a run, from its folder's inputs.
std::vector<std::string> run_arguments(const Prepared &campaign, long index,
                                       const std::vector<std::string> &roots);

// The metrics of a run from its events and telemetry files (null where nothing matched).
nlohmann::ordered_json run_metrics(const Prepared &campaign, long index);

// Workers when none are asked for: one per core.
int default_workers();

}  // namespace vk::host::campaign
