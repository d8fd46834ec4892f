/*
 * Reads a campaign folder in two passes. The first takes the runs from the plan, one JSON object
 * per line, and sorts them by index; the second visits each run's own folder for its result, error
 * output, events and telemetry. The second pass carries state from run to run: a landing found in
 * an ok run sets the vessel whose altitude is read from then on. A plan line or result that is not
 * JSON ends the reading with an exception, while broken event lines and telemetry rows are passed
 * over.
 */
#include "host/report/run_results.h"

#include "host/campaign/campaign_file.h"
#include "host/world/flight_data.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vk::host::report {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::string read_file(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Rethrows with the file's name, plus the line when it is not zero, so a bad third line of the
// plan is reported under "plan.jsonl:3". A result is one whole document and passes no line.
json parse(const std::string &text, const fs::path &file, int line = 0) {
  try {
    return json::parse(text);
  } catch (const json::exception &e) {
    throw std::runtime_error(file.string() + (line ? ":" + std::to_string(line) : "") +
                             ": not JSON (" + e.what() + ")");
  }
}

// The linear search keeps the names in the order first seen, which build_report then uses for its
// metrics and drawn values.
void add_name(std::vector<std::string> &names, const std::string &name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

// The numeric members of an object (booleans as 0 and 1); others are left out.
std::vector<std::pair<std::string, double>> numbers(const json &object,
                                                    std::vector<std::string> &names) {
  std::vector<std::pair<std::string, double>> out;
  if (!object.is_object()) return out;
  for (const auto &[key, value] : object.items()) {
    if (value.is_number()) {
      out.emplace_back(key, value.get<double>());
    } else if (value.is_boolean()) {
      out.emplace_back(key, value.get<bool>() ? 1.0 : 0.0);
    } else {
      // A null or a text leaves no entry, so the report later treats the value as absent and not
      // as zero. Its name is not recorded either.
      continue;
    }
    add_name(names, key);
  }
  return out;
}

// Pads to five digits, so run 7 is in "00007"; a longer index keeps all its digits, and the buffer
// has room for the longest int.
std::string run_folder_name(int index) {
  char name[16];
  std::snprintf(name, sizeof name, "%05d", index);
  return name;
}

// One CSV record's fields, with the quoting the telemetry writer uses.
std::vector<std::string> csv_fields(const std::string &line) {
  // Starting with one empty field means that n commas outside quotes give n + 1 fields.
  std::vector<std::string> out(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // A doubled quote inside quotes stands for one quote, so this test has to precede the one
      // for the closing quote, and the second character is skipped.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        out.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        out.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.emplace_back();
    } else if (c != '\r') {
      // A carriage return outside quotes is dropped; otherwise, with CRLF line ends, the last
      // column's name would not match.
      out.back() += c;
    }
  }
  return out;
}

// The altitude over time of one vessel of a run's telemetry: the named one, or the first.
std::optional<AltitudeTrack> read_track(const fs::path &file, int index,
                                        const std::string &vessel) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  const std::vector<std::string> header = csv_fields(line);
  // Gives header.size() for a missing column, one past the last valid index, which the tests below
  // look for.
  auto column = [&](const char *name) {
    return std::size_t(std::find(header.begin(), header.end(), name) - header.begin());
  };
  const std::size_t t_col = column(Quantity::of(Q::t).column().c_str()),
                    alt_col = column(Quantity::of(Q::altitude).column().c_str()),
                    name_col = column("vessel");
  if (t_col == header.size() || alt_col == header.size()) return std::nullopt;
  AltitudeTrack track{index, vessel, {}, {}};
  while (std::getline(in, line)) {
    const std::vector<std::string> f = csv_fields(line);
    // Skips a row with the wrong number of fields, such as one cut short, and so keeps the column
    // indexes in range.
    if (f.size() != header.size()) continue;
    if (name_col < f.size()) {
      if (track.vessel.empty()) track.vessel = f[name_col];
      if (f[name_col] != track.vessel) continue;
    }
    try {
      track.t.push_back(std::stod(f[t_col]));
      track.altitude.push_back(std::stod(f[alt_col]));
    } catch (const std::exception &) {
      // When the time was read but the altitude was not, `t` is one longer and is cut back so that
      // the two stay paired. When the time itself failed, nothing changes.
      track.t.resize(track.altitude.size());
    }
  }
  if (track.t.empty()) return std::nullopt;
  // Every n-th point, and always the last, so that a thousand runs stay a small page.
  if (track.t.size() > kTrackPoints) {
    AltitudeTrack thin{index, track.vessel, {}, {}};
    // Spreads the points evenly from first to last: 1000 samples give a step of 999 / 399, about
    // 2.504, and with rounding the indexes 0, 3, 5 and so on up to 999.
    const double step = double(track.t.size() - 1) / double(kTrackPoints - 1);
    for (std::size_t i = 0; i < kTrackPoints; ++i) {
      const auto at = std::size_t(double(i) * step + 0.5);
      thin.t.push_back(track.t[at]);
      thin.altitude.push_back(track.altitude[at]);
    }
    return thin;
  }
  return track;
}

// The first landing of a run's events: its body and vessel.
std::pair<std::string, std::string> first_landing(const fs::path &file) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // The text search spares parsing the other events. The type is still checked afterwards, as
    // the word may stand in another field; a line that does not parse yields no object and is
    // passed over.
    if (line.find("\"landed\"") == std::string::npos) continue;
    const json e = json::parse(line, nullptr, false);
    if (e.is_object() && e.value("type", "") == "landed")
      return {e.value("body", ""), e.value("vessel", "")};
  }
  return {};
}

}  // namespace

CampaignResults read_results(const fs::path &folder) {
  CampaignResults out;
  out.folder = folder;
  out.name = fs::absolute(folder).lexically_normal().filename().string();
  // A path that ends in a slash, such as "campaigns/storm/", has an empty last part, so the name
  // comes from its parent path.
  if (out.name.empty())
    out.name = fs::absolute(folder).lexically_normal().parent_path().filename().string();
  const fs::path plan = folder / "plan.jsonl";
  if (!fs::exists(plan))
    throw std::runtime_error(plan.string() + ": missing; " + folder.string() +
                             " is no campaign folder (campaign run writes one)");
  std::istringstream lines(read_file(plan));
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const json entry = parse(line, plan, number);
    RunResult run;
    // An entry without an index takes its position among the runs read so far, counted from 0.
    run.index = entry.value("index", int(out.runs.size()));
    run.seed = entry.value("seed", std::uint64_t(0));
    run.status = "pending";
    for (const char *key : {"parameters", "params"})
      if (entry.contains(key)) run.parameters = numbers(entry[key], out.parameter_names);
    out.runs.push_back(std::move(run));
  }
  // Sorting before the second pass makes the landing search and the convergence curves follow the
  // run index, whatever the order of the plan's lines.
  std::sort(out.runs.begin(), out.runs.end(),
            [](const RunResult &a, const RunResult &b) { return a.index < b.index; });
  if (const fs::path file = folder / "campaign.toml"; fs::exists(file))
    for (const campaign::Metric &m : campaign::read_campaign_file(file, {}).metrics)
      if (!m.condition.empty()) out.condition_metrics.push_back(m.name);

  std::string follow;  // the vessel whose altitude is shown: the one that lands
  for (RunResult &run : out.runs) {
    const fs::path dir = folder / "runs" / run_folder_name(run.index);
    const fs::path result = dir / "result.json";
    if (!fs::exists(result)) continue;
    const json r = parse(read_file(result), result);
    run.status = r.value("status", "unknown");
    // The optional fields are checked for their type first, so a null or an unexpected type leaves
    // the default in place and does not throw.
    if (r.contains("exit_status") && r["exit_status"].is_number_integer())
      run.exit_status = r["exit_status"].get<int>();
    if (r.contains("signal") && r["signal"].is_string())
      run.signal = r["signal"].get<std::string>();
    if (r.contains("duration") && r["duration"].is_number())
      run.duration = r["duration"].get<double>();
    if (r.contains("attempts") && r["attempts"].is_number_integer())
      run.attempts = r["attempts"].get<int>();
    if (r.contains("metrics")) run.metrics = numbers(r["metrics"], out.metric_names);
    if (run.status != "ok") {
      // A missing file leaves the tail empty; a long one keeps its last 2000 bytes.
      std::ifstream err(dir / "stderr.txt");
      std::stringstream s;
      s << err.rdbuf();
      run.error_tail = s.str();
      if (run.error_tail.size() > 2000) run.error_tail.erase(0, run.error_tail.size() - 2000);
    }
    // The search goes on through the ok runs until a landing names a body. Until then `follow` may
    // be empty, and read_track takes the first vessel in the telemetry.
    if (run.status == "ok" && out.landing_body.empty()) {
      const auto [body, vessel] = first_landing(dir / "events.jsonl");
      out.landing_body = body;
      follow = vessel;
    }
    for (const char *name : {"telemetry.csv"}) {
      if (!fs::exists(dir / name)) continue;
      if (auto track = read_track(dir / name, run.index, follow)) out.tracks.push_back(*track);
    }
  }
  return out;
}

}  // namespace vk::host::report
