/*
 * Loads a CSV file as text and hands out one column's numbers on request. read_telemetry splits
 * the lines with csv_fields; conversion waits until TelemetryTable::each, so a cell that is no
 * number is passed over there and does not fail the load.
 */
#include "host/campaign/telemetry_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace vk::host::campaign {

std::vector<std::string> csv_fields(const std::string &line) {
  // Starting with one empty field keeps back() valid; an empty line thus gives one empty field.
  std::vector<std::string> out(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char ch = line[i];
    if (quoted) {
      // Inside quotes, a doubled quote stands for one: "a""b" reads as a"b.
      if (ch == '"' && i + 1 < line.size() && line[i + 1] == '"')
        out.back() += line[++i];
      else if (ch == '"')
        quoted = false;
      else
        out.back() += ch;
    } else if (ch == '"') {
      quoted = true;
    } else if (ch == ',') {
      out.emplace_back();
    } else if (ch != '\r') {
      out.back() += ch;
    }
  }
  return out;
}

TelemetryTable read_telemetry(const std::filesystem::path &file) {
  TelemetryTable t;
  std::ifstream in(file);
  std::string line;
  if (!std::getline(in, line)) return t;
  t.header = csv_fields(line);
  while (std::getline(in, line)) t.rows.push_back(csv_fields(line));
  return t;
}

void TelemetryTable::each(const std::string &column, const std::string &vessel,
                          const std::function<void(double)> &each) const {
  auto find = [&](const std::string &name) {
    // A missing name gives header.size().
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  std::size_t c = find(column), v = find("vessel");
  if (c >= header.size()) return;
  for (const auto &row : rows) {
    if (c >= row.size()) continue;
    // Without a vessel column, a named vessel matches no row.
    if (!vessel.empty() && (v >= row.size() || row[v] != vessel)) continue;
    char *end = nullptr;
    double value = std::strtod(row[c].c_str(), &end);
    // The whole cell must be a finite number: "12km", "nan" and an empty cell are skipped.
    if (!row[c].empty() && *end == '\0' && std::isfinite(value)) each(value);
  }
}

}  // namespace vk::host::campaign
