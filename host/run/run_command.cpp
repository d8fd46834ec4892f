// `vesselhost run SCENARIO [options]`.
#include "host/run/run_command.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "host/run/command_line.h"
#include "host/run/script.h"
#include "host/run/timeline.h"

namespace vk::host {

namespace {

// The parts of a run that live in files of their own, one line each.
const std::vector<AddRunPart> kRunParts = {};

struct RunOptions {
  std::string scenario, script, save, events;
  std::optional<double> until;
  double dt = 0.1;
  std::string hud = "1280x1024";
  std::vector<RunPart> parts;
};

int run(const CommandLine &cl, RunOptions &o) {
  int hud_w = 0, hud_h = 0;
  parse_size(o.hud, hud_w, hud_h);
  // When an output takes standard output, the readable timeline goes to standard error.
  bool stdout_taken = is_stdout(o.save) || is_stdout(o.events);
  Timeline timeline(stdout_taken ? stderr : stdout, hud_w, hud_h);  // outlives the world
  if (!o.events.empty()) timeline.write_events(o.events);
  World world(cl.world_options());
  Script script;
  if (!o.script.empty()) script = read_script(cl.locate(o.script));
  ScriptRunner runner(std::move(script), [&](const Event &e) { timeline.record(e); });
  timeline.attach(world);
  world.load_scenario(cl.locate(o.scenario));
  for (RunPart &p : o.parts)
    if (p.start) p.start(world);
  double end = o.until ? *o.until : std::fmax(10.0, runner.last_time());
  fly(world, runner, end, o.dt, [&] {
    timeline.watch_hud(world);
    for (RunPart &p : o.parts)
      if (p.boundary) p.boundary(world);
  });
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
  for (AddRunPart add : kRunParts) add(*run_cmd, o->parts);
  on_parsed(*run_cmd, cl, [&cl, o] { return run(cl, *o); });
}

}  // namespace vk::host
