// vesselhost: flies scenario files in the headless host.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/world.h"

namespace {

// Returns 2 so that callers can pass it straight on as the exit status; a caught exception gives
// 1.
int usage() {
  std::fprintf(stderr,
               "usage: vesselhost run SCENARIO [--until T] [--dt S] [--save FILE]\n"
               "       vesselhost demo\n");
  return 2;
}

// The whole text must be the number: "10x" leaves end at the x and an empty text leaves it at the
// start, so both are refused.
bool parse_number(const char *text, double &out) {
  char *end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0';
}

int run(int argc, char **argv) {
  if (argc < 3) return usage();
  std::string scenario = argv[2];
  double until = 10, dt = 0.1;
  std::string save;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    bool has_value = i + 1 < argc;
    if (a == "--until" && has_value) {
      if (!parse_number(argv[++i], until) || until < 0) return usage();
    } else if (a == "--dt" && has_value) {
      // Written as !(dt > 0) so that NaN, which strtod accepts, is refused along with zero and
      // negative steps.
      if (!parse_number(argv[++i], dt) || !(dt > 0)) return usage();
    } else if (a == "--save" && has_value) {
      save = argv[++i];
    } else {
      // Also reached when an option comes last, without its value.
      return usage();
    }
  }
  vk::host::World world({});
  world.on_event([](const vk::host::Event &e) {
    std::printf("%10.2f  %-14s %s\n", e.t, e.vessel.c_str(), e.detail.c_str());
  });
  world.load_scenario(scenario);
  world.run_until(until, dt);
  // Diagnostics go to stderr, apart from the event log on stdout, and leave the exit status at 0.
  for (const auto &d : world.diagnostics()) std::fprintf(stderr, "diagnostic: %s\n", d.text().c_str());
  if (!save.empty()) world.save_scenario(save);
  return 0;
}

// Flies every scenario of Scenarios/Demo in name order.
int demo() {
  std::vector<std::filesystem::path> scenarios;
  for (const auto &root : vk::host::default_roots()) {
    // With ec given, a root that lacks the directory yields no entries instead of an exception.
    std::error_code ec;
    for (auto &e : std::filesystem::directory_iterator(root / "Scenarios" / "Demo", ec))
      if (e.path().extension() == ".scn") scenarios.push_back(e.path());
  }
  // Directory order is unspecified. Full paths are compared, so the root counts before the file
  // name.
  std::sort(scenarios.begin(), scenarios.end());
  for (const auto &file : scenarios) {
    std::printf("== %s\n", file.filename().c_str());
    vk::host::World world({});
    world.on_event([](const vk::host::Event &e) {
      std::printf("%10.2f  %-14s %s\n", e.t, e.vessel.c_str(), e.detail.c_str());
    });
    world.load_scenario(file);
    world.run_until(10, 0.1);
    std::printf("   %zu vessels, %zu diagnostics\n", world.vessels().size(),
                world.diagnostics().size());
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  try {
    if (std::strcmp(argv[1], "run") == 0) return run(argc, argv);
    if (std::strcmp(argv[1], "demo") == 0 && argc == 2) return demo();
    return usage();
  } catch (const std::exception &e) {
    std::fprintf(stderr, "vesselhost: %s\n", e.what());
    return 1;
  }
}
