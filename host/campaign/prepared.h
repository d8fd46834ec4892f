// A prepared campaign folder, the contract between the planner and every runner:
//   DIR/campaign.toml     the campaign file (a copy)
//   DIR/plan.jsonl        one line per run: index, seed, drawn parameters
//   DIR/runs/NNNNN/       a run's inputs (scenario.scn, script.script, params.json) and, once
//                         flown, its outputs (events.jsonl, telemetry.csv, timeline.txt,
//                         stderr.txt, and result.json last, written whole or not at all)
//   DIR/manifest.jsonl    the results appended as runs end (the local runner only)
//   DIR/campaign.sqlite, DIR/summary.csv   gathered from the runs' own files
// A run without result.json is pending.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/campaign/campaign_file.h"
#include "host/campaign/plan.h"

namespace vk::host::campaign {

struct Prepared {
  struct Run {
    long index = 0;
    std::uint64_t seed = 0;
    std::vector<double> parameters;
  };
  std::filesystem::path dir;
  CampaignFile file;  // its settings; scenario and script as the file names them
  std::vector<std::string> parameter_names;
  std::vector<Run> runs;

  std::filesystem::path run_dir(long index) const;
  bool has_script() const { return !file.script.empty(); }
};

// Writes the plan into DIR (made if missing); throws InputError if DIR already holds a
// campaign or anything else, so that no results are mixed or lost.
Prepared prepare(const Plan &plan, const std::filesystem::path &dir);
// Throws InputError naming the file when DIR is not a prepared campaign.
Prepared open_prepared(const std::filesystem::path &dir);

// "0-99,120" into the indices, each once, in order; throws std::invalid_argument saying why.
std::vector<long> parse_run_list(const std::string &text, long runs);

}  // namespace vk::host::campaign
