// vesselhost: flies scenario files in the headless host, with scripts, and the demo missions.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "host/run/demo.h"
#include "host/run/describe.h"
#include "host/run/summary.h"
#include "host/run/telemetry.h"
#include <fstream>
#include "host/run/script.h"
#include "host/run/timeline.h"
#include "host/world/world.h"

namespace {

using namespace vk::host;

int usage() {
  std::fprintf(stderr,
               "usage: vesselhost run SCENARIO [--script FILE] [--until T] [--dt S] [--save FILE]\n"
               "                      [--hud WxH] [--events FILE]\n"
               "       vesselhost demo\n"
               "  --until  simulation time to fly to (default: 10 s, or the script's last action)\n"
               "  --dt     frame length in seconds (default 0.1), times the time acceleration\n"
               "  --hud    size of the HUD drawn for the focus vessel (default 1280x1024)\n"
               "  --events the timeline as JSON lines\n");
  return 2;
}

bool parse_number(const char *text, double &out) {
  char *end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(out);
}

bool parse_size(const char *text, int &w, int &h) {
  char x = 0, tail = 0;
  return std::sscanf(text, "%d%c%d%c", &w, &x, &h, &tail) == 3 && x == 'x' && w > 0 && h > 0 &&
         w <= 100000 && h <= 100000;
}

// A file as given, else under Scenarios/ of the installation.
std::filesystem::path locate(const World &world, const std::string &file) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec)) return file;
  std::filesystem::path found = world.find_file(std::filesystem::path("Scenarios") / file);
  return found.empty() ? std::filesystem::path(file) : found;
}

int run(int argc, char **argv) {
  if (argc < 3) return usage();
  std::string scenario = argv[2], script_file, save, events, telemetry_file;
  std::optional<double> until;
  double dt = 0.1, every = 1;
  int hud_w = 1280, hud_h = 1024;
  std::vector<std::string> telemetry_vessels;
  Timeline::Filter filter;
  bool strict = false;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--quiet") { filter.quiet = true; continue; }
    if (a == "--no-hud") { filter.no_hud = true; continue; }
    if (a == "--strict") { strict = true; continue; }
    if (i + 1 >= argc) return usage();
    if (a == "--telemetry") { telemetry_file = argv[++i]; continue; }
    if (a == "--vessel") { telemetry_vessels.push_back(argv[++i]); continue; }
    if (a == "--only") { filter.only.push_back(argv[++i]); continue; }
    if (a == "--every") { every = std::atof(argv[++i]); continue; }
    const char *value = argv[++i];
    double number = 0;
    if (a == "--until" && parse_number(value, number) && number >= 0)
      until = number;
    else if (a == "--dt" && parse_number(value, number) && number > 0)
      dt = number;
    else if (a == "--script")
      script_file = value;
    else if (a == "--save")
      save = value;
    else if (a == "--events")
      events = value;
    else if (!(a == "--hud" && parse_size(value, hud_w, hud_h)))
      return usage();
  }

  Timeline timeline(stdout, hud_w, hud_h);  // outlives the world that reports to it
  timeline.set_filter(filter);
  if (!events.empty()) timeline.write_events(events);
  World world({});
  Script script;
  if (!script_file.empty()) script = read_script(locate(world, script_file));
  ScriptRunner runner(std::move(script), [&](const Event &e) { timeline.record(e); });
  runner.set_strict(strict);
  timeline.attach(world);
  Summary summary;
  Telemetry telemetry(every, telemetry_vessels);
  std::vector<Event> warnings;
  world.on_event([&](const Event &e) {
    summary.event(world, e);
    if (e.type == "warning") warnings.push_back(e);
  });
  world.load_scenario(scenario);
  if (strict && !warnings.empty()) throw std::runtime_error(warnings.front().detail);
  double end = until ? *until : std::fmax(10.0, runner.last_time());
  fly(world, runner, end, dt, [&] {
    timeline.watch_hud(world);
    summary.observe(world);
    if (!telemetry_file.empty()) telemetry.observe(world);
  });
  timeline.finish();
  for (const Event &e : summary.report(world)) timeline.record(e);
  if (!telemetry_file.empty()) {
    telemetry.finish(world);
    std::ofstream out(telemetry_file);
    out << telemetry.csv();
  }
  if (runner.pending())
    std::fprintf(stderr, "vesselhost: %zu script actions lie after %g s and were not run\n",
                 runner.pending(), end);
  if (!world.diagnostics().empty())
    std::fprintf(stderr, "vesselhost: %zu diagnostics (see the timeline)\n",
                 world.diagnostics().size());
  if (!save.empty()) world.save_scenario(save);
  timeline.commit();
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  try {
    if (std::strcmp(argv[1], "run") == 0) return run(argc, argv);
    if (std::strcmp(argv[1], "demo") == 0 && argc == 2) return vk::host::run_demo(stdout);
    bool json = argc > 2 && std::strcmp(argv[argc - 1], "--json") == 0;
    if (std::strcmp(argv[1], "list") == 0) {
      Json l = list_installation({});
      std::fputs(json ? (l.dump(2) + "\n").c_str() : list_text(l).c_str(), stdout);
      return 0;
    }
    if (std::strcmp(argv[1], "describe") == 0 && argc > 2) {
      Json d = describe_class({}, argv[2]);
      std::fputs(json ? (d.dump(2) + "\n").c_str() : describe_text(d).c_str(), stdout);
      return 0;
    }
    return usage();
  } catch (const std::exception &e) {
    std::fflush(stdout);
    std::fprintf(stderr, "vesselhost: %s\n", e.what());
    return 1;
  }
}
