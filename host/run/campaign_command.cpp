// `vesselhost campaign plan|run|status|resume|rerun|fly|gather`: one mission flown many times
// with dispersed or swept inputs, each run a `vesselhost run` child process.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/campaign/campaign_file.h"
#include "host/campaign/plan.h"
#include "host/campaign/prepared.h"
#include "host/campaign/results.h"
#include "host/campaign/runner.h"
#include "host/campaign/shell_words.h"
#include "host/campaign/slurm_backend.h"
#include "host/platform/platform.h"
#include "host/report/report.h"
#include "host/run/command_line.h"
#include "host/run/condition.h"
#include "host/run/interrupt.h"
#include "host/run/script.h"

namespace vk::host {

namespace {

namespace fs = std::filesystem;
using namespace campaign;

struct CampaignOptions {
  std::string file, dir, backend = "local", report_output;
  std::vector<std::string> runs;  // rerun --run, fly --runs
  int workers = 0;
  SlurmOptions slurm;  // --backend slurm: sbatch's options as the command line gives them
};

// The readers a run would use, on a drawn scenario and script, without flying them.
Refusal read_as_a_run_would(const CommandLine &cl, const std::string &scenario,
                            const std::string &script) {
  try {
    parse_script(script, "script");
  } catch (const InputError &e) {
    return {e.what(), true, e.line};
  }
  try {
    WorldOptions options = cl.world_options();
    options.motion = false;
    World world(options);
    world.load_scenario_text(scenario, "scenario");
  } catch (const InputError &e) {
    return {e.what(), false, e.line};
  }
  return {};
}

Plan plan_of(const CommandLine &cl, const std::string &file) {
  CampaignFile c =
      read_campaign_file(file, [&cl](const std::string &name) { return cl.locate(name); });
  // A metric's condition is read as each run will read it (--ever), before any run.
  for (const Metric &m : c.metrics)
    if (!m.condition.empty()) try {
        Condition::parse_whole(m.condition, "condition", 1);
      } catch (const InputError &e) {
        throw InputError(c.file.string(), m.line,
                         "metric \"" + m.name + "\": condition: " + e.reason +
                             (e.column ? " (at its column " + std::to_string(e.column) + ")" : ""));
      }
  return make_plan(c, [&cl](const std::string &scenario, const std::string &script) {
    return read_as_a_run_would(cl, scenario, script);
  });
}

// Runs done, not ok, the rate and the time left, redrawn in place on a terminal; nothing
// elsewhere, where a log would only fill with it.
class CampaignProgress {
 public:
  explicit CampaignProgress(long total) : total_(total), terminal_(isatty(2)) {}
  void ended(const RunResult &r) {
    ++done_;
    if (r.status != "ok") ++not_ok_;
    if (!terminal_) return;
    double wall = std::chrono::duration<double>(Clock::now() - start_).count();
    double rate = wall > 0 ? done_ / wall : 0;
    long left = rate > 0 ? std::lround((total_ - done_) / rate) : 0;
    std::fprintf(stderr, "\r  %ld/%ld runs done, %ld not ok, %.1f runs/s, %ld:%02ld left   ", done_,
                 total_, not_ok_, rate, left / 60, left % 60);
    std::fflush(stderr);
    drawn_ = true;
  }
  void clear() {
    if (drawn_) std::fputs("\r\033[K", stderr);
    drawn_ = false;
  }

 private:
  using Clock = std::chrono::steady_clock;
  long total_, done_ = 0, not_ok_ = 0;
  bool terminal_, drawn_ = false;
  Clock::time_point start_ = Clock::now();
};

// "1 run", "2 runs".
std::string runs_counted(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " run" : " runs");
}

void print_status(const Prepared &c) {
  CampaignStatus s = campaign_status(c);
  std::printf("%s: %s", c.dir.string().c_str(), runs_counted(c.runs.size()).c_str());
  for (const char *status : {"ok", "failed", "timeout", "crashed", "max-frames", "pending"})
    if (long n = s.counts[status]) std::printf(", %ld %s", n, status);
  std::printf("\n");
  for (const auto &r : s.not_ok) {
    std::string signal = r["signal"].is_string() ? " " + r["signal"].get<std::string>() : "";
    std::string exit = r["exit_status"].is_number()
                           ? " exit status " + std::to_string(r["exit_status"].get<int>())
                           : "";
    const long index = r["index"].get<long>();
    std::printf("  run %ld %s%s%s: %s\n", index, r["status"].get<std::string>().c_str(),
                signal.c_str(), exit.c_str(),
                shell_command({"vesselhost", "campaign", "rerun", c.dir.string(), "--run",
                               std::to_string(index)})
                    .c_str());
  }
}

// Flies these runs of the campaign with the local runner, gathers, and says how it went.
int fly_local(const CommandLine &cl, const Prepared &c, const std::vector<long> &indices,
              int workers, bool manifest, bool gather_after) {
  catch_interrupts();
  FlyOptions o;
  o.program = platform::program_file();
  for (const fs::path &root : cl.world_options().roots) o.roots.push_back(root.string());
  o.workers = workers;
  o.manifest = manifest;
  o.stopping = [] { return interrupt_signal() != 0; };
  CampaignProgress progress(static_cast<long>(indices.size()));
  o.ended = [&progress](const RunResult &r) { progress.ended(r); };
  FlyCounts counts = fly_runs(c, indices, o);
  progress.clear();
  if (gather_after) gather(c);
  if (interrupt_signal()) {
    std::fprintf(stderr,
                 "vesselhost campaign: stopped by %s: %s kept, %ld not flown; \"%s\" "
                 "flies the rest\n",
                 signal_name(interrupt_signal()),
                 runs_counted(static_cast<std::size_t>(counts.kept)).c_str(), counts.pending,
                 shell_command({"vesselhost", "campaign", "resume", c.dir.string()}).c_str());
    return 128 + interrupt_signal();
  }
  if (gather_after) print_status(c);
  for (long i : indices) {
    std::optional<nlohmann::ordered_json> r = read_result(c, i);
    if (!r || (*r)["status"] != "ok") return 1;
  }
  return 0;
}

// sbatch's options: the command line's over the campaign file's. Refuses, as a usage error, an
// option the backend sets itself.
SlurmOptions slurm_options_of(const CommandLine &cl, const CampaignFile &file,
                              const CampaignOptions &o) {
  SlurmOptions given = o.slurm;
  given.cpus_per_task = o.workers;
  for (const fs::path &root : cl.world_options().roots) given.roots.push_back(root.string());
  for (const std::string &option : given.sbatch)
    if (reserved_sbatch_option(option))
      throw UsageError("--sbatch " + option +
                       ": the Slurm backend sets this option itself; "
                       "leave it out");
  if (!slurm_unavailable().empty()) throw UsageError("--backend slurm: " + slurm_unavailable());
  try {
    for (const auto &[name, value] : {std::pair{"partition", given.partition},
                                      {"time", given.time},
                                      {"account", given.account},
                                      {"qos", given.qos}})
      if (!value.empty()) sbatch_option(name, value);
  } catch (const std::invalid_argument &e) {
    throw UsageError(e.what());
  }
  return slurm_options(file.slurm, given);
}

// Submits these runs to Slurm; with --wait, says how they ended once the gather job has run.
int fly_on_slurm(const Prepared &c, const std::vector<long> &indices, const SlurmOptions &options) {
  SlurmSubmission s;
  try {
    s = submit_to_slurm(c.dir, indices, options, platform::program_file());
  } catch (const std::runtime_error &e) {
    // The folder is prepared: say how to submit it again once the cause is mended.
    throw std::runtime_error(std::string(e.what()) + "\nThe runs are kept in " + c.dir.string() +
                             ": \"" +
                             shell_command({"vesselhost", "campaign", "rerun", c.dir.string(),
                                            "--run", run_list(indices), "--backend", "slurm"}) +
                             "\" submits them again.");
  }
  std::printf(
      "%s: %s submitted to Slurm as job array %s of %zu tasks, gathered by job %s "
      "(scripts and logs in %s)\n",
      c.dir.string().c_str(), runs_counted(indices.size()).c_str(), s.array_job.c_str(), s.tasks,
      s.gather_job.c_str(), s.folder.string().c_str());
  if (!options.wait) {
    std::printf("\"%s\" shows how far they are\n",
                shell_command({"vesselhost", "campaign", "status", c.dir.string()}).c_str());
    return 0;
  }
  print_status(c);
  for (long i : indices) {
    std::optional<nlohmann::ordered_json> r = read_result(c, i);
    if (!r || (*r)["status"] != "ok") return 1;
  }
  return 0;
}

std::vector<long> all_runs(const Prepared &c) {
  std::vector<long> out;
  for (const Prepared::Run &r : c.runs) out.push_back(r.index);
  return out;
}

std::vector<long> run_list(const Prepared &c, const std::vector<std::string> &items,
                           const char *option) {
  std::string joined;
  for (const std::string &i : items) joined += (joined.empty() ? "" : ",") + i;
  try {
    return parse_run_list(joined, static_cast<long>(c.runs.size()));
  } catch (const std::invalid_argument &e) {
    throw UsageError(std::string(option) + ": " + e.what());
  }
}

CLI::App *add_dir(CLI::App *cmd, CampaignOptions &o) {
  cmd->add_option("DIR", o.dir, "The campaign's folder")->required()->check(existing_folder());
  return cmd;
}

// --backend and sbatch's options, for run and rerun.
void add_backend(CLI::App *cmd, CampaignOptions &o) {
  cmd->add_option("--backend", o.backend,
                  "local: child processes on this machine;\nslurm: a job array on a Slurm cluster "
                  "(default local)")
      ->check(CLI::IsMember({"local", "slurm"}).description(""))
      ->type_name("local|slurm");
  CLI::App &c = *cmd;
  auto slurm = [&c](const char *name, std::string &value, const char *what) {
    c.add_option(name, value, what)->type_name("VALUE")->group("Slurm (--backend slurm)");
  };
  slurm("--partition", o.slurm.partition, "sbatch --partition (over the file's [slurm])");
  slurm("--time", o.slurm.time, "sbatch --time, each task's limit");
  slurm("--account", o.slurm.account, "sbatch --account");
  slurm("--qos", o.slurm.qos, "sbatch --qos");
  cmd->add_option("--tasks", o.slurm.tasks,
                  "Array tasks the runs are shared among (default:\none per run, at most 100 "
                  "and the cluster's\nMaxArraySize)")
      ->check(positive_count())
      ->type_name("N")
      ->group("Slurm (--backend slurm)");
  cmd->add_option("--sbatch", o.slurm.sbatch,
                  "A further option passed to sbatch as one\nargument "
                  "(repeatable)")
      ->type_name("OPTION")
      ->allow_extra_args(false)
      ->group("Slurm (--backend slurm)");
  cmd->add_flag("--wait", o.slurm.wait,
                "Return once the gather job has ended, with\nthe runs' status")
      ->group("Slurm (--backend slurm)");
}

void add_workers(CLI::App *cmd, CampaignOptions &o) {
  cmd->add_option("--workers", o.workers, "Runs flown at once (default: one per core)")
      ->check(positive_count())
      ->type_name("N");
}

// A command that flies the listed runs of a prepared folder: DIR, the list, --workers.
CLI::App *add_listed_runs(CLI::App *campaign, CampaignOptions &o, const char *name,
                          const char *what, const char *option, const char *list) {
  CLI::App *cmd = add_dir(campaign->add_subcommand(name, what), o);
  cmd->add_option(option, o.runs, list)->required()->type_name("LIST")->delimiter(',');
  add_workers(cmd, o);
  return cmd;
}

}  // namespace

static void add_campaign_command(CLI::App &app, CommandLine &cl) {
  auto o = std::make_shared<CampaignOptions>();
  CLI::App *campaign = app.add_subcommand(
      "campaign",
      "Fly one mission many times with dispersed\nor swept inputs, and gather the "
      "results");
  campaign->require_subcommand(1);
  campaign->footer(
      "A campaign file (TOML, see docs/campaign.md) names the scenario and script, the\n"
      "number of runs, the seed, a time limit per run, the dispersions and sweeps of their\n"
      "numbers and the metrics to keep. Each run is a \"vesselhost run\" child process with a\n"
      "seed from the campaign's seed and its index alone, so the results are the same for\n"
      "any number of workers. The results folder holds runs/NNNNN/ (inputs, events,\n"
      "result.json), manifest.jsonl, campaign.sqlite and summary.csv.\n"
      "Exit status: 0 when every run flown ended ok, 1 when one did not (or an error),\n"
      "2 for a usage error, 130 stopped by SIGINT (every finished run kept).");

  CLI::App *plan =
      campaign->add_subcommand("plan", "Print the runs' draws as a table, flying none");
  plan->add_option("FILE", o->file, "Campaign file")->required()->check(input_file());
  on_parsed(*plan, cl, [&cl, o] {
    std::fputs(plan_table(plan_of(cl, o->file)).c_str(), stdout);
    return 0;
  });

  CLI::App *run = campaign->add_subcommand("run", "Plan the campaign into a folder and fly it");
  run->add_option("FILE", o->file, "Campaign file")->required()->check(input_file());
  run->add_option("--output", o->dir, "The results folder, new or empty")
      ->required()
      ->type_name("DIR");
  add_workers(run, *o);
  add_backend(run, *o);
  on_parsed(*run, cl, [&cl, o] {
    Plan plan = plan_of(cl, o->file);
    if (o->backend == "slurm") {
      // The options are checked before the folder is made.
      const SlurmOptions options = slurm_options_of(cl, plan.file, *o);
      Prepared c = prepare(plan, o->dir);
      return fly_on_slurm(c, all_runs(c), options);
    }
    Prepared c = prepare(plan, o->dir);
    return fly_local(cl, c, all_runs(c), o->workers, true, true);
  });

  CLI::App *status = add_dir(
      campaign->add_subcommand("status", "Count the runs by how they ended, from their\nown files"),
      *o);
  on_parsed(*status, cl, [o] {
    print_status(open_prepared(o->dir));
    return 0;
  });

  CLI::App *resume =
      add_dir(campaign->add_subcommand("resume", "Fly the runs that have no result yet"), *o);
  add_workers(resume, *o);
  on_parsed(*resume, cl, [&cl, o] {
    Prepared c = open_prepared(o->dir);
    std::vector<long> missing;
    for (const Prepared::Run &r : c.runs)
      if (!read_result(c, r.index)) missing.push_back(r.index);
    return fly_local(cl, c, missing, o->workers, true, true);
  });

  CLI::App *rerun = add_listed_runs(
      campaign, *o, "rerun", "Fly runs again from their kept inputs, replacing\ntheir results",
      "--run", "Runs to fly again: indices and ranges (3 7-9,\n12)");
  add_backend(rerun, *o);
  on_parsed(*rerun, cl, [&cl, o] {
    Prepared c = open_prepared(o->dir);
    const std::vector<long> runs = run_list(c, o->runs, "--run");
    if (o->backend == "slurm") return fly_on_slurm(c, runs, slurm_options_of(cl, c.file, *o));
    return fly_local(cl, c, runs, o->workers, true, true);
  });

  CLI::App *fly = add_listed_runs(campaign, *o, "fly",
                                  "Fly the listed runs of a prepared folder, writing\nonly "
                                  "their run folders (a cluster's task)",
                                  "--runs", "The runs: indices and ranges, \"0-99,120\"");
  on_parsed(*fly, cl, [&cl, o] {
    Prepared c = open_prepared(o->dir);
    return fly_local(cl, c, run_list(c, o->runs, "--runs"), o->workers, false, false);
  });

  CLI::App *gather_cmd =
      add_dir(campaign->add_subcommand("gather",
                                       "Write campaign.sqlite and summary.csv from the\nruns' "
                                       "files"),
              *o);
  on_parsed(*gather_cmd, cl, [o] {
    Prepared c = open_prepared(o->dir);
    long results = gather(c);
    std::printf("%s: %ld of %zu runs gathered into campaign.sqlite and summary.csv\n",
                c.dir.string().c_str(), results, c.runs.size());
    return 0;
  });

  CLI::App *report =
      add_dir(campaign->add_subcommand("report",
                                       "Write the campaign's report: a self-contained\npage "
                                       "(report.html) and PNG charts"),
              *o);
  report->add_option("--output", o->report_output, "The report's folder (default: DIR/report)")
      ->type_name("FOLDER");
  report->footer(
      "The report reads the runs' own files, so it may be written while runs still fly.\n"
      "It shows the landing footprint (from the metrics PREFIXlongitude and\n"
      "PREFIXlatitude) with its 1, 2 and 3-sigma ellipses and the share of runs inside\n"
      "each, a table of percentiles per metric, the runs that did not end ok with the\n"
      "command that flies each again, each metric's mean and 99th percentile against the\n"
      "number of runs with bootstrap intervals, every run's altitude (when telemetry is\n"
      "kept) and the drawn values' histograms.");
  on_parsed(*report, cl, [&cl, o] {
    const fs::path out =
        o->report_output.empty() ? fs::path(o->dir) / "report" : fs::path(o->report_output);
    fs::path page_template;
    std::vector<fs::path> roots = cl.world_options().roots;
    if (roots.empty()) roots = default_roots();
    for (const fs::path &root : roots)
      if (fs::is_regular_file(root / "Web" / "report.html")) {
        page_template = root / "Web" / "report.html";
        break;
      }
    if (page_template.empty())
      throw std::runtime_error(
          "campaign report: the page template Web/report.html is not in the installation; it is "
          "built with the project when Node.js and its npm packages are there "
          "(scripts/install-deps.sh)");
    const report::ReportFiles f = report::write_report(o->dir, out, page_template, "vesselhost");
    std::printf("%s: %s (%zu ok, %zu not ok, %zu pending): %s and %zu charts beside it\n",
                o->dir.c_str(), runs_counted(f.runs).c_str(), f.ok, f.failed, f.pending,
                f.page.string().c_str(), f.charts.size());
    return 0;
  });
}

const CommandRegistration kCampaignCommand{80, add_campaign_command};

}  // namespace vk::host
