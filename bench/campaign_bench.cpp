// The campaign's own cost per run and its scaling over workers, in one run:
//  - own cost: a campaign of short runs flown on one worker, the campaign process's own
//    processor time (RUSAGE_SELF: spawning, reading the run's outputs, writing its result and
//    the manifest; the children's time is not in it) and its wall time beside the same
//    commands run one after another as independent processes; and gathering the table;
//  - scaling: the sample-return mission flown as a dispersed campaign (docs/capsule-entry.toml)
//    on 1, 2, 4 and all workers (1,000 runs on all), each as runs per second over one worker's,
//    beside the same runs flown as independent `vesselhost run` processes under `xargs -P`,
//    as many at once, with no campaign: what the machine gives for independent processes.
//    The campaign's scaling is given as a share of that.
// On a shared machine the load moves between measurements, so each figure is the best of
// --repeat rounds (default 2) that take the plain processes and the campaign in turn.
// Usage: campaign_bench [--runs N] [--repeat N] (--runs: the all-core campaign's runs,
// default 1000; 0: the own cost alone)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/base/files.h"
#include "host/campaign/campaign_file.h"
#include "host/campaign/plan.h"
#include "host/campaign/prepared.h"
#include "host/campaign/results.h"
#include "host/campaign/runner.h"
#include "host/platform/platform.h"

namespace fs = std::filesystem;
using namespace vk::host;
using namespace vk::host::campaign;
using Clock = std::chrono::steady_clock;

namespace {

const fs::path kProgram = fs::path(VK_ROOT) / "vesselhost";

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double own_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

fs::path locate(const std::string &name) {
  return fs::path(VK_ROOT) / "Scenarios" / name;
}

// A campaign file's plan, prepared into a fresh folder. The bench draws without reading every
// drawn scenario back (the command does, at plan time; that is not a cost per run flown).
Prepared prepared(const std::string &text, const fs::path &dir) {
  fs::remove_all(dir);
  CampaignFile c = parse_campaign_text(text, dir.parent_path() / "bench.toml", locate);
  Plan plan = make_plan(c, [](const std::string &, const std::string &) { return Refusal{}; });
  return prepare(plan, dir);
}

// Flies every run of the campaign on `workers` workers; runs per second. not_ok: the runs
// that did not end ok, by status ("timeout 2, failed 1").
double fly(const Prepared &c, int workers, std::string *not_ok = nullptr) {
  std::vector<long> all;
  for (const Prepared::Run &r : c.runs) all.push_back(r.index);
  FlyOptions o;
  o.program = kProgram;
  o.workers = workers;
  std::map<std::string, long> bad;
  o.ended = [&](const RunResult &r) {  // one call at a time
    if (r.status != "ok") ++bad[r.status];
  };
  auto start = Clock::now();
  fly_runs(c, all, o);
  double wall = seconds_since(start);
  if (not_ok)
    for (const auto &[status, n] : bad) *not_ok += " " + status + " " + std::to_string(n);
  return static_cast<double>(all.size()) / wall;
}

// The same runs as independent `vesselhost run` processes, no campaign around them: their
// command lines handed to `xargs -P workers`, as an analyst would run them. Runs per second.
double plain(const Prepared &c, long runs, int workers, const fs::path &dir) {
  // One NUL-separated word after another; every run's command has the same number of words,
  // so `xargs -n` cuts the list into runs.
  const fs::path list = dir / "plain-commands";
  std::size_t words = 0;
  {
    std::ofstream out(list, std::ios::binary);
    for (long i = 0; i < runs; ++i) {
      const std::vector<std::string> args = run_arguments(c, i, {});
      if (i == 0) words = args.size();
      if (args.size() != words) {
        std::fprintf(stderr, "campaign_bench: run %ld has %zu words, run 0 %zu\n", i, args.size(),
                     words);
        std::exit(1);
      }
      for (const std::string &a : args) out << a << '\0';
    }
  }
  platform::ProcessSpec spec;
  spec.program = "/usr/bin/xargs";
  spec.arguments = {"-0",
                    "-a",
                    list.string(),
                    "-n",
                    std::to_string(words),
                    "-P",
                    std::to_string(workers),
                    kProgram.string()};
  spec.stdout_file = "/dev/null";
  auto start = Clock::now();
  platform::ProcessEnd end = platform::run_process(spec);
  double wall = seconds_since(start);
  if (!end.exited || end.exit_code != 0)  // xargs: 123 when a command did not exit 0
    std::fprintf(stderr, "campaign_bench: a plain run did not end ok (xargs %s%d): %s%s\n",
                 end.exited ? "exit " : "", end.exit_code, end.error.c_str(),
                 end.err.substr(0, 2000).c_str());
  return static_cast<double>(runs) / wall;
}

std::string with_runs(std::string text, long runs) {
  std::size_t at = text.find("runs = ");
  std::size_t end = text.find('\n', at);
  return text.replace(at, end - at, "runs = " + std::to_string(runs));
}

}  // namespace

int main(int argc, char **argv) {
  long big = 1000;
  int repeat = 2;
  const char *usage =
      "usage: campaign_bench [--runs N] [--repeat N]\n"
      "  --runs N    runs of the all-core campaign (default 1000; 0: the own cost alone)\n"
      "  --repeat N  rounds of each measurement, the best kept (default 2)\n";
  // Options come in pairs, an option and its count, but for --help.
  for (int i = 1; i < argc; i += 2) {
    const bool runs = !std::strcmp(argv[i], "--runs"), rounds = !std::strcmp(argv[i], "--repeat");
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(usage, stdout);
      return 0;
    }
    char *end = nullptr;
    const long value = (runs || rounds) && i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : -1;
    if (!(runs || rounds) || !end || *end || end == argv[i + 1] || value < 0) {
      std::fprintf(stderr, "campaign_bench: %s%s\n%s",
                   runs || rounds ? "a count of 0 or more must follow " : "unknown option ",
                   argv[i], usage);
      return 2;
    }
    if (runs)
      big = value;
    else
      repeat = std::max(1L, value);
  }
  const int cores = default_workers();
  const fs::path scratch =
      fs::temp_directory_path() / ("vk_campaign_bench_" + std::to_string(getpid()));
  fs::create_directories(scratch);
  setenv("VK_ROOT", VK_ROOT, 1);

  // ---- Own cost: 200 runs that load the capsule and end at once.
  const long short_runs = 200;
  const std::string short_text =
      "scenario = \"Examples/Velkor-SRC.scn\"\nruns = 200\nseed = 1\nuntil = 0\n"
      "[[dispersion]]\npath = \"Capsule.RVEL.1\"\ndistribution = \"normal\"\nsigma = 1\n"
      "[[metric]]\nname = \"least_altitude\"\nevent = \"summary\"\nfield = \"min_altitude\"\n";
  auto start = Clock::now();
  Prepared quick = prepared(short_text, scratch / "quick");
  double prepare_wall = seconds_since(start);
  double campaign_wall = 1e30, own_cpu = 1e30, plain_wall = 1e30;
  for (int round = 0; round < repeat; ++round) {
    double cpu0 = own_cpu_seconds();
    start = Clock::now();
    fly(quick, 1);
    campaign_wall = std::min(campaign_wall, seconds_since(start));
    own_cpu = std::min(own_cpu, own_cpu_seconds() - cpu0);
    plain_wall = std::min(plain_wall, short_runs / plain(quick, short_runs, 1, scratch));
  }
  start = Clock::now();
  gather(quick);
  double gather_wall = seconds_since(start);
  std::printf("campaign's own cost per run (%ld runs of --until 0, one worker):\n", short_runs);
  std::printf("  processor time of the campaign process   %7.3f ms\n", own_cpu / short_runs * 1e3);
  std::printf(
      "  wall time beyond plain processes         %7.3f ms  (%.3f s campaign, %.3f s plain)\n",
      (campaign_wall - plain_wall) / short_runs * 1e3, campaign_wall, plain_wall);
  std::printf("  gathering campaign.sqlite and summary.csv %7.3f ms\n",
              gather_wall / short_runs * 1e3);
  std::printf(
      "  drawing and writing the run folders       %7.3f ms  (before any run; without\n"
      "    the plan's reading back of each drawn scenario)\n",
      prepare_wall / short_runs * 1e3);
  std::printf("  target: at most 10 ms per run\n\n");

  if (big == 0) {  // --runs 0: the own cost alone
    fs::remove_all(scratch);
    return 0;
  }

  // ---- Scaling: the sample-return mission.
  const std::string entry =
      read_input_file(fs::path(VK_SOURCE_DIR) / "docs/capsule-entry.toml", "campaign file");
  std::vector<int> counts = {1, 2, 4, cores};
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  std::printf("sample-return missions, runs per second over one worker's (%d cores):\n", cores);
  std::printf("  %7s %6s %10s %8s   %6s %10s %8s   %s\n", "workers", "runs", "runs/s", "ratio",
              "plain", "runs/s", "ratio", "campaign/plain");
  double one_campaign = 0, one_plain = 0;
  for (int w : counts) {
    // The same runs both ways, in turn: as plain processes of the prepared runs' own command
    // lines, then as the campaign (which clears the earlier outputs before each flight).
    long runs = w == cores ? big : 16L * w;
    std::string not_ok;
    Prepared c = prepared(with_runs(entry, runs), scratch / ("entry-" + std::to_string(w)));
    double plain_rate = 0, rate = 0;
    for (int round = 0; round < repeat; ++round) {
      plain_rate = std::max(plain_rate, plain(c, runs, w, scratch));
      rate = std::max(rate, fly(c, w, round == 0 ? &not_ok : nullptr));
    }
    if (w == 1) one_campaign = rate, one_plain = plain_rate;
    double ratio = rate / one_campaign, plain_ratio = plain_rate / one_plain;
    std::printf("  %7d %6ld %10.2f %8.2f   %6ld %10.2f %8.2f   %6.1f %%%s%s\n", w, runs, rate,
                ratio, runs, plain_rate, plain_ratio, 100 * ratio / plain_ratio,
                not_ok.empty() ? "" : "   not ok:", not_ok.c_str());
    fs::remove_all(scratch / ("entry-" + std::to_string(w)));
  }
  std::printf("  target: campaign/plain at least 85 %%\n");
  fs::remove_all(scratch);
  return 0;
}
