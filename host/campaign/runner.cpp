#include "host/campaign/runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "host/platform/platform.h"
#include "host/world/numbers.h"
#include "host/world/world.h"

namespace vk::host::campaign {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

constexpr std::size_t kStderrTail = 16 * 1024;  // bytes of a run's standard error kept

// The outputs of a flight, removed before it flies (again), so that none is left of an
// earlier attempt.
constexpr const char *kOutputs[] = {"result.json",   "events.jsonl", "extremes.json",
                                    "telemetry.csv", "timeline.txt", "stderr.txt"};

std::string signal_of(const std::string &crash) {
  // "signal 11 (Segmentation fault)" -> SIGSEGV; a Windows exception stays in its own words.
  static const std::pair<int, const char *> names[] = {
      {SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGFPE, "SIGFPE"},
      {SIGILL, "SIGILL"},   {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"},
#ifndef _WIN32
      {SIGBUS, "SIGBUS"},   {SIGKILL, "SIGKILL"}, {SIGHUP, "SIGHUP"},
      {SIGTRAP, "SIGTRAP"}, {SIGPIPE, "SIGPIPE"}, {SIGSYS, "SIGSYS"},
#endif
  };
  if (crash.rfind("signal ", 0) == 0) {
    int number = std::atoi(crash.c_str() + 7);
    for (const auto &[n, name] : names)
      if (n == number) return name;
  }
  return crash;
}

std::string read_file(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool stopped_by_max_frames(const fs::path &events) {
  return read_file(events).find("\"type\":\"max_frames\"") != std::string::npos;
}

// A value of an event's field as a number: a number itself, true/false as 1/0.
std::optional<double> as_number(const Json &v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
  return std::nullopt;
}

struct Taken {
  Take take;
  std::optional<double> value;
  long count = 0;
  void add(double v) {
    ++count;
    if (!value || take == Take::Last || (take == Take::Min && v < *value) ||
        (take == Take::Max && v > *value))
      value = v;
  }
  Json json() const {
    if (take == Take::Count) return count;
    return value ? Json(*value) : Json(nullptr);
  }
};

// A run's result, written whole or not at all: into a temporary file beside it, renamed over
// it. Not synced to the disk, as the host's outputs are: a sync costs more than a short run on
// a busy disk, and a result lost with the machine is flown again by resume.
void write_result(const fs::path &file, const std::string &text) {
  static std::atomic<unsigned long> counter{0};
  const fs::path temp =
      file.parent_path() /
      (".result.json." + std::to_string(platform::process_id()) + "." + std::to_string(++counter));
  {
    std::ofstream out(temp, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
      std::error_code ec;
      fs::remove(temp, ec);
      throw InputError(file.string(), 0, "cannot write the run's result");
    }
  }
  std::error_code ec;
  fs::rename(temp, file, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw InputError(file.string(), 0, "cannot write the run's result: " + ec.message());
  }
}

}  // namespace

Json RunResult::json() const {
  Json j = {{"index", index},
            {"seed", seed},
            {"status", status},
            {"exit_status", exit_status ? Json(*exit_status) : Json(nullptr)},
            {"signal", signal.empty() ? Json(nullptr) : Json(signal)},
            {"duration", std::round(duration * 1e6) / 1e6},
            {"attempts", attempts},
            {"metrics", metrics}};
  if (!error.empty()) j["error"] = error;
  return j;
}

int default_workers() {
  unsigned n = std::thread::hardware_concurrency();
  return n ? static_cast<int>(n) : 1;
}

std::vector<std::string> run_arguments(const Prepared &c, long index,
                                       const std::vector<std::string> &roots) {
  const fs::path dir = c.run_dir(index);
  std::vector<std::string> args = {"run", (dir / "scenario.scn").string()};
  if (c.has_script()) args.insert(args.end(), {"--script", (dir / "script.script").string()});
  args.insert(args.end(),
              {"--events", (dir / "events.jsonl").string(), "--quiet", "--no-progress"});
  if (c.file.until) args.insert(args.end(), {"--until", number(*c.file.until)});
  if (c.file.dt) args.insert(args.end(), {"--dt", number(*c.file.dt)});
  if (c.file.max_frames)
    args.insert(args.end(), {"--max-frames", std::to_string(*c.file.max_frames)});
  // The quantities and conditions the metrics read, followed at every frame boundary.
  std::string quantities;
  std::vector<std::string> conditions;
  for (const Metric &m : c.file.metrics) {
    if (!m.quantity.empty() &&
        ("," + quantities + ",").find("," + m.quantity + ",") == std::string::npos)
      quantities += (quantities.empty() ? "" : ",") + m.quantity;
    // One argument, so that no condition is read as an option.
    if (!m.condition.empty()) conditions.push_back("--ever=" + m.condition);
  }
  if (!quantities.empty() || !conditions.empty()) {
    args.insert(args.end(), {"--extremes", (dir / "extremes.json").string()});
    if (!quantities.empty()) args.insert(args.end(), {"--track", quantities});
    args.insert(args.end(), conditions.begin(), conditions.end());
  }
  // Kept telemetry holds the default columns and those quantities.
  if (c.file.telemetry)
    args.insert(args.end(), {"--telemetry", (dir / "telemetry.csv").string(), "--every",
                             number(*c.file.telemetry), "--columns",
                             quantities.empty() ? "default" : "default," + quantities});
  for (const std::string &root : roots) args.insert(args.end(), {"--root", root});
  return args;
}

namespace {

// A quantity's metric from the run's extremes: of the vessel named, else over every vessel
// (the least of their least values, the latest of their last values, ...).
Json quantity_metric(const Metric &m, const Json &extremes) {
  const Json by_vessel =
      extremes.value("quantities", Json::object()).value(m.quantity, Json::object());
  long frames = 0;
  const Json *chosen = nullptr;
  // Whether a vessel's track replaces the chosen one (a vessel listed later wins a tie of
  // last times: it was written after the other at that boundary).
  auto replaces = [&](const Json &k) {
    if (!chosen) return true;
    auto at = [](const Json &j, const char *key) { return j[key].get<double>(); };
    switch (m.take) {
      case Take::First:
        return at(k, "t_first") < at(*chosen, "t_first");
      case Take::Last:
        return at(k, "t_last") >= at(*chosen, "t_last");
      case Take::Min:
        return at(k, "min") < at(*chosen, "min");
      case Take::Max:
        return at(k, "max") > at(*chosen, "max");
      case Take::Count:
        break;
    }
    return false;
  };
  for (const auto &[vessel, k] : by_vessel.items()) {
    if (!m.vessel.empty() && vessel != m.vessel) continue;
    frames += k["frames"].get<long>();
    if (replaces(k)) chosen = &k;
  }
  if (m.take == Take::Count) return frames;
  return chosen ? (*chosen)[take_name(m.take)] : Json(nullptr);
}

// Whether a condition ever held, 1 or 0; null when it did not and named a vessel that never
// flew, so that a misspelt name does not read as "never".
Json condition_metric(const Metric &m, const Json &extremes) {
  for (const Json &e : extremes.value("conditions", Json::array()))
    if (e.value("condition", "") == m.condition) {
      if (e["held"].get<bool>()) return 1;
      return e["unseen"].empty() ? Json(0) : Json(nullptr);
    }
  return nullptr;
}

}  // namespace

Json run_metrics(const Prepared &c, long index) {
  Json out = Json::object();
  if (c.file.metrics.empty()) return out;
  const fs::path dir = c.run_dir(index);
  std::vector<Json> events;
  {
    std::ifstream in(dir / "events.jsonl");
    for (std::string line; std::getline(in, line);) {
      Json e = Json::parse(line, nullptr, false);
      if (e.is_object()) events.push_back(std::move(e));
    }
  }
  Json extremes = Json::parse(read_file(dir / "extremes.json"), nullptr, false);
  if (!extremes.is_object()) extremes = Json::object();
  for (const Metric &m : c.file.metrics) {
    if (!m.quantity.empty()) {
      out[m.name] = quantity_metric(m, extremes);
      continue;
    }
    if (!m.condition.empty()) {
      out[m.name] = condition_metric(m, extremes);
      continue;
    }
    Taken taken{m.take, std::nullopt};
    for (const Json &e : events) {
      if (e.value("type", "") != m.event) continue;
      if (!m.vessel.empty() && e.value("vessel", "") != m.vessel) continue;
      if (m.take == Take::Count) {
        ++taken.count;
        continue;
      }
      if (auto it = e.find(m.field); it != e.end())
        if (std::optional<double> v = as_number(*it)) taken.add(*v);
    }
    out[m.name] = taken.json();
  }
  return out;
}

namespace {

// One flight of a run: its result, or none when the campaign's interruption stopped it.
std::optional<RunResult> fly_once(const Prepared &c, const Prepared::Run &run,
                                  const FlyOptions &o) {
  const fs::path dir = c.run_dir(run.index);
  for (const char *name : kOutputs) fs::remove(dir / name);
  platform::ProcessSpec spec;
  spec.program = o.program;
  spec.arguments = run_arguments(c, run.index, o.roots);
  spec.stdout_file = dir / "timeline.txt";
  spec.time_limit = c.file.time_limit;
  spec.grace = c.file.grace_time;
  spec.output_limit = kStderrTail;
  // On the campaign's interruption its runs are stopped as their time limit would stop them
  // (they write their outputs, and stay pending). A run is not put in a process group of its
  // own: vesselhost starts no processes, and looking for what a group left behind costs more
  // than a short run.
  spec.stop = o.stopping;
  auto start = std::chrono::steady_clock::now();
  platform::ProcessEnd end = platform::run_process(spec);
  RunResult r;
  r.index = run.index;
  r.seed = run.seed;
  r.duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string tail =
      end.err.size() > kStderrTail ? end.err.substr(end.err.size() - kStderrTail) : end.err;
  if (end.stopped) return std::nullopt;
  if (!end.started) {
    r.status = "failed";
    r.error = end.error;
  } else if (end.timed_out) {
    r.status = "timeout";
  } else if (!end.crash.empty()) {
    r.status = "crashed";
    r.signal = signal_of(end.crash);
  } else if (!end.exited) {
    r.status = "failed";
    r.error = "its end could not be told";
  } else {
    r.exit_status = end.exit_code;
    bool interrupted = end.exit_code == 130 || end.exit_code == 143 || end.exit_code == 129;
    if (interrupted && o.stopping && o.stopping()) return std::nullopt;
    if (end.exit_code == 0)
      r.status = "ok";
    else if (end.exit_code == 1 && stopped_by_max_frames(dir / "events.jsonl"))
      r.status = "max-frames";
    else
      r.status = "failed";
  }
  // Written straight (result.json, written whole after it, is what says the run has ended).
  std::ofstream(dir / "stderr.txt", std::ios::binary) << end.err;
  return r;
}

}  // namespace

FlyCounts fly_runs(const Prepared &c, const std::vector<long> &indices, const FlyOptions &o) {
  int workers = o.workers > 0 ? o.workers : default_workers();
  workers =
      static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(workers), indices.size()));
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  FlyCounts counts;
  std::ofstream manifest;
  if (o.manifest) manifest.open(c.dir / "manifest.jsonl", std::ios::app | std::ios::binary);
  std::exception_ptr failure;

  auto work = [&] {
    try {
      for (;;) {
        if (o.stopping && o.stopping()) return;
        std::size_t i = next++;
        if (i >= indices.size()) return;
        const Prepared::Run &run = c.runs.at(static_cast<std::size_t>(indices[i]));
        std::optional<RunResult> r = fly_once(c, run, o);
        if (r && r->status == "crashed" && !(o.stopping && o.stopping())) {
          std::optional<RunResult> again = fly_once(c, run, o);  // a crash is flown once more
          if (again) {
            r = again;
            r->attempts = 2;
          }
        }
        if (!r) {
          std::lock_guard<std::mutex> g(lock);
          ++counts.pending;
          continue;
        }
        r->metrics = run_metrics(c, run.index);
        const std::string text = r->json().dump(2) + "\n";
        write_result(c.run_dir(run.index) / "result.json", text);
        std::lock_guard<std::mutex> g(lock);
        ++counts.kept;
        if (manifest.is_open()) {
          manifest << r->json().dump() << "\n";
          manifest.flush();
        }
        if (o.ended) o.ended(*r);
      }
    } catch (...) {
      std::lock_guard<std::mutex> g(lock);
      if (!failure) failure = std::current_exception();
      next = indices.size();  // the other workers start no more
    }
  };
  std::vector<std::thread> pool;
  for (int w = 0; w < workers; ++w) pool.emplace_back(work);
  for (std::thread &t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
  counts.pending = static_cast<long>(indices.size()) - counts.kept;
  return counts;
}

}  // namespace vk::host::campaign
