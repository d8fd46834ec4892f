// What the campaign tests share: the capsule's entry dispersed (its landing point moves with
// its entry state), and a run's result and the manifest read from a results folder.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/missions/command.h"

namespace vk::test {

// The capsule on its own, its entry velocity and position dispersed, its landing kept.
// `settings` are further top-level keys (telemetry = 10); tables may follow the text.
inline std::string capsule_campaign(int runs, int seed, const std::string &settings = "") {
  return R"(scenario = "Examples/Velkor-SRC.scn"
runs = )" +
         std::to_string(runs) + "\nseed = " + std::to_string(seed) + R"(
time_limit = 120
until = 1300
)" + settings +
         R"(
[[dispersion]]
path = "Capsule.RVEL"
distribution = "normal"
sigma = [20, 40, 5]

[[dispersion]]
path = "Capsule.RPOS.2"
distribution = "uniform"
low = -2000
high = 2000

[[metric]]
name = "landed_longitude"
event = "landed"
vessel = "Capsule"
field = "longitude"

[[metric]]
name = "landed_latitude"
event = "landed"
vessel = "Capsule"
field = "latitude"

[[metric]]
name = "landed_t"
event = "landed"
field = "t"
)";
}

// Two runs of the crashing fixture: run 0 crashes in its first frames, run 1 flies on.
inline std::string crasher_campaign(const std::string &settings) {
  return "scenario = \"fixture_crasher.scn\"\n" + settings +
         "\n[[sweep]]\npath = \"Crasher.CRASH_AT.1\"\nvalues = [0.00001, -1]\n";
}

class CampaignCommand : public Command {
 protected:
  nlohmann::json result(const std::string &dir, int index) const {
    char name[16];
    std::snprintf(name, sizeof name, "%05d", index);
    return nlohmann::json::parse(read(dir + "/runs/" + name + "/result.json"));
  }
  std::vector<std::string> manifest(const std::string &dir) const {
    return lines(read(dir + "/manifest.jsonl"));
  }
  // A command line as the user pastes it into a POSIX shell, the program under test found on
  // PATH as vesselhost.
  Result shell(const std::string &line) const {
    host::platform::ProcessSpec spec;
    spec.program = "/bin/sh";
    spec.arguments = {"-c", line};
    const char *path = std::getenv("PATH");
    spec.environment = {
        {"VK_ROOT", std::string(VK_ROOT) + host::platform::path_list_separator + VK_FIXTURE_ROOT},
        {"PATH", std::filesystem::path(cli()).parent_path().string() + ":" + (path ? path : "")}};
    const host::platform::ProcessEnd end = host::platform::run_process(spec);
    EXPECT_TRUE(end.started) << end.error;
    return {end.exited ? end.exit_code : -1, end.out + end.err, end.out, end.err, 0, {}};
  }
};

}  // namespace vk::test
