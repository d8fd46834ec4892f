// A campaign's plan: every run's index, seed and drawn parameters, and its scenario and script
// texts, all drawn and checked before any run flies.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/campaign/campaign_file.h"

namespace vk::host::campaign {

struct PlannedRun {
  long index = 0;
  std::uint64_t seed = 0;
  std::vector<double> parameters;  // in the order of Plan::parameter_names
  std::string scenario, script;
};

struct Plan {
  CampaignFile file;
  std::vector<std::string> parameter_names;
  std::vector<PlannedRun> runs;
};

// Where the scenario reader or the script reader refused a text: which one, its line, why.
struct Refusal {
  std::string message;  // empty: accepted
  bool script = false;
  int line = 0;
};
// Reads a scenario and a script as a run would, without flying them.
using InputCheck = std::function<Refusal(const std::string &scenario, const std::string &script)>;

// Throws InputError naming the campaign file's line for a path that matches nothing, a setting
// that does not fit its path, or a run whose drawn inputs the readers refuse.
Plan make_plan(const CampaignFile &file, const InputCheck &check);

// The plan's draws as a table, one run a line.
std::string plan_table(const Plan &plan);

}  // namespace vk::host::campaign
