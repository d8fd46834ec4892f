// `vesselhost run SCENARIO [options]`.
#include "host/run/run_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "host/run/command_line.h"
#include "host/run/progress.h"
#include "host/run/script.h"
#include "host/run/summary.h"
#include "host/run/timeline.h"
#include "host/world/nearest.h"

namespace vk::host {

namespace {

// The parts of a run that live in files of their own, one line each.
const std::vector<AddRunPart> kRunParts = {add_telemetry_part,
#ifndef _WIN32  // glTF scenes and plots are native builds only
                                           add_gltf_part, add_plot_part, add_replay_part
#endif
};

struct RunOptions {
  std::string scenario, script, save, events;
  std::optional<double> until;
  double dt = 0.1;
  std::string hud = "1280x1024";
  Timeline::Filter filter;
  std::string only;
  bool strict = false, progress = false, no_progress = false;
  std::vector<RunPart> parts;
};

// "--only TYPES": event types separated by commas, each one the timeline knows.
CLI::Validator event_type_list() {
  return CLI::Validator(
      [](std::string &v) -> std::string {
        std::istringstream in(v);
        for (std::string type; std::getline(in, type, ',');) {
          const std::vector<std::string> &known = event_types();
          if (std::find(known.begin(), known.end(), type) == known.end())
            return "unknown event type \"" + type + "\"" + valid_names(type, known);
        }
        return "";
      },
      "", "event types");
}

// A warning as the error --strict makes of it.
InputError warning_error(const Event &e) {
  auto field = [&](const char *name) {
    for (const auto &[k, v] : e.fields)
      if (k == name) return v;
    return std::string();
  };
  return InputError(field("file"), std::atoi(field("line").c_str()),
                    field("message") + " (an error with --strict)");
}

int run(const CommandLine &cl, RunOptions &o) {
  int hud_w = 0, hud_h = 0;
  parse_size(o.hud, hud_w, hud_h);
  // When an output takes standard output, the readable timeline goes to standard error.
  bool stdout_taken = is_stdout(o.save) || is_stdout(o.events);
  for (const RunPart &p : o.parts)
    stdout_taken = stdout_taken || (p.uses_stdout && p.uses_stdout());
  Timeline timeline(stdout_taken ? stderr : stdout, hud_w, hud_h);  // outlives the world
  std::istringstream only(o.only);
  for (std::string type; std::getline(only, type, ',');) o.filter.only.push_back(type);
  timeline.set_filter(o.filter);
  if (!o.events.empty()) timeline.write_events(o.events);
  World world(cl.world_options());
  Script script;
  if (!o.script.empty()) script = read_script(cl.locate(o.script));
  std::size_t warnings = 0;
  std::optional<Event> first_warning;
  auto count = [&](const Event &e) {
    if (e.type != "warning") return;
    ++warnings;
    if (!first_warning) first_warning = e;
  };
  auto to_parts = [&](const Event &e) {
    for (RunPart &p : o.parts)
      if (p.event) p.event(e);
  };
  ScriptRunner runner(std::move(script), [&](const Event &e) {
    timeline.record(e);
    count(e);
    to_parts(e);
  });
  runner.set_strict(o.strict);
  timeline.attach(world);
  Summary summary;
  world.on_event([&](const Event &e) {
    summary.event(world, e);
    count(e);
    to_parts(e);
  });
  world.load_scenario(cl.locate(o.scenario));
  if (o.strict && first_warning) throw warning_error(*first_warning);
  for (RunPart &p : o.parts)
    if (p.start) p.start(world);
  double end = o.until ? *o.until : std::fmax(10.0, runner.last_time());
  Progress progress(stderr,
                    o.no_progress ? Progress::Mode::Never
                    : o.progress  ? Progress::Mode::Always
                                  : Progress::Mode::Auto,
                    end);
  timeline.before_line([&] { progress.clear(); });
  fly(world, runner, end, o.dt, [&] {
    timeline.watch_hud(world);
    summary.observe(world);
    for (RunPart &p : o.parts)
      if (p.boundary) p.boundary(world);
    progress.update(world.sim_time());
  });
  progress.finish(world.sim_time());
  timeline.finish();
  for (const Event &e : summary.report(world)) {
    timeline.record(e);
    to_parts(e);
  }
  if (warnings)
    std::fprintf(stderr,
                 "vesselhost: %zu warnings (see the timeline; --strict makes them errors)\n",
                 warnings);
  if (runner.pending())
    std::fprintf(stderr, "vesselhost: %zu script actions lie after %g s and were not run\n",
                 runner.pending(), end);
  if (!world.diagnostics().empty())
    std::fprintf(stderr, "vesselhost: %zu diagnostics (see the timeline)\n",
                 world.diagnostics().size());
  for (RunPart &p : o.parts)
    if (p.finish) p.finish(world);
  if (is_stdout(o.save))
    std::fputs(world.scenario_text().c_str(), stdout);
  else if (!o.save.empty())
    world.save_scenario(o.save);
  timeline.commit();
  return 0;
}

}  // namespace

void add_run_command(CLI::App &app, CommandLine &cl) {
  auto o = std::make_shared<RunOptions>();
  CLI::App *run_cmd = app.add_subcommand("run", "Fly a scenario headless, with a script");
  run_cmd->footer(
      "A scenario or script is looked up as given, then under Scenarios/ of the installation.\n"
      "A script holds one action per line, run at the first frame whose simulation time has\n"
      "reached its time (# starts a comment):\n"
      "  at 1 key Tavrin-B K         a key for a vessel (also shift+K, rshift+K, ctrl+K)\n"
      "  at 20 warp 10               time acceleration\n"
      "  at 26 focus Tavrin-A        input focus\n"
      "  at 105 thrust Rocket main 1 a thruster group's level (main, retro, hover or a\n"
      "                              group type number), from 0 to 1\n"
      "  at 60 save /tmp/mid.scn     the scenario as it stands\n"
      "The readable timeline goes to standard output, or to standard error when an output is\n"
      "\"-\". Outputs are written whole or not at all. Exit status: 0 done, 1 a failed run\n"
      "(the file and line, or the vessel, named), 2 a usage error.");
  run_cmd->add_option("SCENARIO", o->scenario, "Scenario file to fly")
      ->type_name("FILE")
      ->required();
  run_cmd->add_option("--script", o->script, "Script of timed actions (see below)")
      ->type_name("FILE");
  run_cmd
      ->add_option("--until", o->until,
                   "Simulation time to fly to, in seconds\n(default: the script's last action, "
                   "at least 10)")
      ->type_name("T")
      ->check(non_negative_seconds());
  run_cmd
      ->add_option("--dt", o->dt,
                   "Frame length in seconds, times the time\nacceleration (default 0.1)")
      ->type_name("S")
      ->check(positive_seconds());
  run_cmd->add_option("--save", o->save, "Write the scenario at the end\n(\"-\": standard output)")
      ->type_name("FILE");
  run_cmd
      ->add_option("--events", o->events,
                   "Write the timeline as JSON lines\n(\"-\": standard output)")
      ->type_name("FILE");
  run_cmd
      ->add_option("--hud", o->hud,
                   "Size of the HUD drawn for the focus vessel\n(default 1280x1024)")
      ->type_name("WxH")
      ->check(size_in_pixels());
  run_cmd->add_flag("--quiet", o->filter.quiet,
                    "Show only the summary of each vessel at the end\n(the events file keeps "
                    "every event)");
  run_cmd
      ->add_option("--only", o->only,
                   "Show only these event types, separated by\ncommas (created, landed, key, "
                   "hud, ...; the\nmanual lists them: docs/events.md)")
      ->type_name("TYPES")
      ->check(event_type_list());
  run_cmd->add_flag("--no-hud", o->filter.no_hud, "Show no HUD rows");
  CLI::Option *progress = run_cmd->add_flag(
      "--progress", o->progress,
      "Show a progress line on standard error (by\ndefault shown when it is a terminal and "
      "the\nrun takes more than two seconds)");
  run_cmd->add_flag("--no-progress", o->no_progress, "Show no progress line")->excludes(progress);
  run_cmd->add_flag("--strict", o->strict,
                    "Make warnings errors: a line neither the\nmodule nor the host took, a "
                    "latitude beyond\n90 degrees, a vessel without RVEL or landed\nstatus, "
                    "a time acceleration too large for\nan exact touchdown");
  for (AddRunPart add : kRunParts) add(*run_cmd, o->parts);
  on_parsed(*run_cmd, cl, [&cl, o] { return run(cl, *o); });
}

}  // namespace vk::host
