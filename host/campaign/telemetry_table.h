// A run's telemetry file (CSV: a header row, then a row per vessel per interval) read for its
// metrics.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vk::host::campaign {

class TelemetryTable {
 public:
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;

  // Calls each with the column's numbers, in row order, of the vessel's rows (all rows when
  // vessel is empty); a column that does not exist gives none.
  void each(const std::string &column, const std::string &vessel,
            const std::function<void(double)> &each) const;
};

// An empty table when the file is missing.
TelemetryTable read_telemetry(const std::filesystem::path &file);

// The fields of one CSV line, with "..." quoting ("" for a quote inside).
std::vector<std::string> csv_fields(const std::string &line);

}  // namespace vk::host::campaign
