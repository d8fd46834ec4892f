/*
 * Lays a plan out on disk, one folder per run, and reads such a folder back into a Prepared.
 * prepare checks the target, writes the inputs run by run and finishes with plan.jsonl, the file
 * whose presence open_prepared requires. open_prepared then rebuilds the runs from that plan, one
 * line each. Both find a run's folder through run_dir, while parse_run_list stands apart and turns
 * a user's selection into indices.
 */
#include "host/campaign/prepared.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "host/base/files.h"
#include "host/world/world.h"

namespace vk::host::campaign {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Pads the index with zeros to five digits, so 42 gives runs/00042; an index of six digits keeps
// its full length.
fs::path Prepared::run_dir(long index) const {
  std::string n = std::to_string(index);
  if (n.size() < 5) n.insert(0, 5 - n.size(), '0');
  return dir / "runs" / n;
}

namespace {

// A run's input file, written straight: the plan, written whole last, is what makes the
// folder a prepared campaign, so a folder left half-written by a failure is never flown.
void write_input(const fs::path &file, const std::string &text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  // Closed before the check, so that a failure in flushing the last buffered bytes is seen too.
  out.close();
  if (!out) throw InputError(file.string(), 0, "cannot write the run's input");
}

}  // namespace

Prepared prepare(const Plan &plan, const fs::path &dir) {
  std::error_code ec;
  if (fs::exists(dir / "plan.jsonl"))
    throw InputError(
        dir.string(), 0,
        "already holds a campaign: resume it (campaign resume), or name another folder");
  // If is_empty itself fails it returns false, so a folder that cannot be listed is refused as
  // well.
  if (fs::exists(dir) && !fs::is_empty(dir, ec))
    throw InputError(dir.string(), 0, "is not empty: name a new or empty folder for the campaign");
  fs::create_directories(dir / "runs", ec);
  if (ec) throw InputError(dir.string(), 0, "cannot make the folder: " + ec.message());

  Prepared p;
  p.dir = dir;
  p.file = plan.file;
  p.parameter_names = plan.parameter_names;
  std::string lines;
  for (const PlannedRun &r : plan.runs) {
    Json params = Json::object();
    for (std::size_t i = 0; i < r.parameters.size(); ++i)
      params[plan.parameter_names[i]] = r.parameters[i];
    Json line = {{"index", r.index}, {"seed", r.seed}, {"parameters", params}};
    lines += line.dump() + "\n";
    fs::path run = p.run_dir(r.index);
    fs::create_directories(run, ec);
    if (ec) throw InputError(run.string(), 0, "cannot make the folder: " + ec.message());
    write_input(run / "scenario.scn", r.scenario);
    if (!plan.file.script.empty()) write_input(run / "script.script", r.script);
    write_input(run / "params.json", line.dump(2) + "\n");
    p.runs.push_back({r.index, r.seed, r.parameters});
  }
  // The copy names the scenario and script as the run folders hold them.
  write_output_file(dir / "campaign.toml", "campaign file", plan.file.text);
  write_output_file(dir / "plan.jsonl", "plan", lines);  // last: the folder is prepared
  // From here on the names are those inside a run's folder, as open_prepared sets them; an empty
  // script path keeps has_script() false.
  p.file.script = plan.file.script.empty() ? fs::path() : fs::path("script.script");
  p.file.scenario = "scenario.scn";
  return p;
}

Prepared open_prepared(const fs::path &dir) {
  const fs::path plan_file = dir / "plan.jsonl";
  if (!fs::is_regular_file(plan_file))
    throw InputError(dir.string(), 0,
                     "is not a prepared campaign (no plan.jsonl): make one with campaign run");
  Prepared p;
  p.dir = dir;
  p.file = parse_campaign_text(read_input_file(dir / "campaign.toml", "campaign file"),
                               dir / "campaign.toml", nullptr);
  std::string text = read_input_file(plan_file, "plan");
  std::size_t start = 0;
  int line_no = 0;
  // A line counts only once its newline is found; prepare ends each line with one.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    ++line_no;
    Json line = Json::parse(text.substr(start, end - start), nullptr, false);
    if (line.is_discarded() || !line.contains("index") || !line.contains("seed") ||
        !line.contains("parameters") || line["index"].get<long>() != line_no - 1)
      throw InputError(plan_file.string(), line_no, "is not a line of a campaign's plan");
    Prepared::Run r{line["index"].get<long>(), line["seed"].get<std::uint64_t>(), {}};
    std::vector<std::string> names;
    for (const auto &[name, value] : line["parameters"].items()) {
      names.push_back(name);
      r.parameters.push_back(value.get<double>());
    }
    if (line_no == 1) p.parameter_names = names;
    if (names != p.parameter_names)
      throw InputError(plan_file.string(), line_no, "names other parameters than line 1");
    p.runs.push_back(std::move(r));
  }
  if (p.runs.empty()) throw InputError(plan_file.string(), 0, "holds no run");
  p.file.scenario = "scenario.scn";
  // Run 0 can answer for the campaign, since prepare writes a script for every run or for none.
  p.file.script =
      fs::is_regular_file(p.run_dir(0) / "script.script") ? fs::path("script.script") : fs::path();
  return p;
}

std::vector<long> parse_run_list(const std::string &text, long runs) {
  std::set<long> out;
  std::size_t start = 0;
  auto whole = [&](const std::string &s) {
    // At most nine digits, so that the value fits even a 32-bit long and stol cannot overflow. A
    // sign or a space is refused here too.
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos)
      throw std::invalid_argument("\"" + s + "\" is not a run's index");
    long v = std::stol(s);
    if (v >= runs)
      throw std::invalid_argument("no run " + s + ": the campaign has runs 0 to " +
                                  std::to_string(runs - 1));
    return v;
  };
  // With <=, an empty text or a trailing comma still yields an empty item, which whole refuses.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    std::size_t dash = item.find('-');
    if (dash == std::string::npos) {
      out.insert(whole(item));
    } else {
      // Split at the first dash: "0-3,2" gives 0, 1, 2, 3, the set dropping the second 2, while
      // "1-2-3" fails because "2-3" is not all digits.
      long a = whole(item.substr(0, dash)), b = whole(item.substr(dash + 1));
      if (b < a) throw std::invalid_argument("\"" + item + "\" runs backwards");
      for (long i = a; i <= b; ++i) out.insert(i);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return {out.begin(), out.end()};
}

}  // namespace vk::host::campaign
