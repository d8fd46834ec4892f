// The demo missions. Each registered mission flies its scenario of Scenarios/Demo with its
// script to the script's last action, prints the timeline, and then says what the mission
// achieved, measured on the world: what moved, what was released, where things landed,
// where the dishes point.
#include "host/run/demo.h"
#include "host/world/numbers.h"

#include <memory>

#include "host/run/interrupt.h"
#ifndef _WIN32
#include "host/run/demo_output.h"
#endif
#include "host/run/mission.h"
#include "host/run/script.h"
#include "host/run/summary.h"
#include "host/run/text_format.h"
#include "host/run/timeline.h"
#include "host/world/world.h"

namespace vk::host {

namespace {

// Flies one mission in a world of its own and returns its checks. Exceptions, from a missing
// script for example, are left to run_demo.
Report fly_mission(const MissionEntry &entry, std::FILE *out, const WorldOptions &options,
                   const std::filesystem::path &output) {
  std::unique_ptr<Mission> mission = entry.make();
  Timeline timeline(out);  // outlives the world that reports to it
#ifndef _WIN32
  // Stays null without an output folder; the calls on it below are guarded by that.
  std::unique_ptr<DemoOutput> files;
  if (!output.empty()) {
    files = std::make_unique<DemoOutput>(output, entry.name);
    timeline.write_events(files->events_file());
  }
#else
  // Gives the guarded calls below something to compile against. No object of it is made.
  struct NoOutput {
    void event(const World &, const Event &) {}
    void frame(World &) {}
    void finish(World &, std::FILE *) {}
  };
  std::unique_ptr<NoOutput> files;  // pictures and scenes are native builds only
  (void)output;
#endif
  World world(options);
  timeline.attach(world);
  Summary summary;
  // Handlers are in place before the scenario is loaded, so they also hear what loading reports.
  // They hold references to locals, which therefore must live through the flight.
  world.on_event([&](const Event &e) {
    mission->event(e);
    summary.event(world, e);
    if (files) files->event(world, e);
  });
  std::filesystem::path script_file =
      world.find_file(std::filesystem::path("Scenarios") / entry.script());
  if (script_file.empty()) throw InputError(entry.script(), 0, "no such script file");
  // The script's own events arrive through this callback and not through the world's handler, so
  // they are passed to the timeline and the files here.
  ScriptRunner runner(read_script(script_file), [&](const Event &e) {
    timeline.record(e);
    if (files) files->event(world, e);
  });
  world.load_scenario(entry.scenario());
  // Flies in frames of 0.1 s to the time of the script's last action. The callback lets the
  // mission, the summary and the files sample the world as it goes.
  FlightEnd how = fly_script(world, runner, runner.last_time(), 0.1, [&] {
    timeline.watch_hud(world);
    mission->observe(world);
    summary.observe(world);
    if (files) files->frame(world);
  });
  timeline.finish();
  for (const Event &e : summary.report(world)) {
    timeline.record(e);
    if (files) files->event(world, e);
  }
  Report r = mission->report(world);
  // A flight cut short still gets its report, with a failed check that tells why.
  if (how != FlightEnd::Reached)
    r.check(false, how == FlightEnd::Interrupted
                       ? std::string("stopped by ") + signal_name(interrupt_signal())
                       : "stopped at the frame limit");
  if (files) {
    files->finish(world, out);
    // Reached only when finish() has returned: if writing a picture throws, the events file is not
    // committed.
    timeline.commit();
  }
  // Diagnostics fail a mission whose own checks all passed. The first is quoted and the rest are
  // counted.
  if (!world.diagnostics().empty())
    r.check(false,
            format("%s, the first: %s", counted(world.diagnostics().size(), "diagnostic").c_str(),
                   world.diagnostics().front().text().c_str()));
  return r;
}

}  // namespace

int run_demo(std::FILE *out, const WorldOptions &options, const std::filesystem::path &output) {
  int reached = 0, count = 0;
  for (const MissionEntry &entry : missions()) {
    ++count;
    std::fprintf(out, "\n== %s: %s with %s\n", entry.title.c_str(), entry.scenario().c_str(),
                 entry.script().c_str());
    Report r;
    try {
      r = fly_mission(entry, out, options, output);
    } catch (const std::exception &e) {
      // An exception becomes a failed check with its message, so the remaining missions still fly.
      r.check(false, e.what());
    }
    std::fprintf(out, "-- %s %s\n", entry.title.c_str(),
                 r.ok ? "reached its end:" : "did NOT reach its end:");
    for (const auto &[done, text] : r.lines)
      std::fprintf(out, "   %s %s\n", done ? "+" : "!", text.c_str());
    if (r.ok) ++reached;
    // Tested after the report is printed, so the interrupted mission is still shown. Later
    // missions are neither flown nor counted.
    if (interrupt_signal()) break;
  }
  std::fprintf(out, "\n%d of %d missions reached their end\n", reached, count);
  if (!output.empty())
    std::fprintf(out, "pictures, plots and glTF scenes are in %s\n", output.string().c_str());
  // The signal decides before the count does: SIGINT, number 2, gives 130 even if the missions
  // flown so far all succeeded.
  if (int sig = interrupt_signal()) return 128 + sig;
  return reached == count ? 0 : 1;
}

}  // namespace vk::host
