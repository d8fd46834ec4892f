// The report's PNG charts, drawn with Cairo from the report's numbers: the landing footprint
// with its sigma ellipses, every run's altitude over time, each metric's mean and 99th
// percentile against the number of runs, and each drawn value's histogram.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/report/report_data.h"

namespace vk::host::report {

inline constexpr int kChartWidth = 900, kChartHeight = 600;

// Writes the charts into `folder` (each whole or not at all) and returns their file names,
// in the order the page shows them. Throws std::runtime_error naming a file that cannot be
// written.
std::vector<std::string> write_charts(const Report &report, const std::filesystem::path &folder);

// A name made safe as part of a file name: letters, digits, '-' and '_' kept, others '_'.
std::string file_part(const std::string &name);

}  // namespace vk::host::report
