// A campaign's results, read from the runs' own files only, so that they can be read while
// runs still write (a run without result.json is pending) and on any machine that sees the
// folder: its status, and the gathered table (campaign.sqlite, summary.csv).
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "host/campaign/prepared.h"

namespace vk::host::campaign {

// The run's result.json; none while it is pending.
std::optional<nlohmann::ordered_json> read_result(const Prepared &campaign, long index);

struct CampaignStatus {
  std::map<std::string, long> counts;          // by status, "pending" included
  std::vector<nlohmann::ordered_json> not_ok;  // the results that are not ok, by index
  long pending = 0;
};
CampaignStatus campaign_status(const Prepared &campaign);

// The runs table's columns: index, seed, status, exit_status, signal, attempts, then each
// parameter and each metric.
std::vector<std::string> table_columns(const Prepared &campaign);

// Writes DIR/campaign.sqlite (tables runs and events) and DIR/summary.csv, each whole or not
// at all. Returns the number of runs with a result.
long gather(const Prepared &campaign);

}  // namespace vk::host::campaign
