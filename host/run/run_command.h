// `vesselhost run`: flies a scenario headless with a script.
//
// A part of a run that lives in its own file (telemetry, plots, ...) adds its options to the
// run command with an AddRunPart function listed in run_command.cpp, and takes part in the
// flight through the steps it returns.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <vector>

#include "host/world/world.h"

namespace vk::host {

struct RunPart {
  std::function<void(World &)> start;     // the scenario loaded, before the first frame
  std::function<void(World &)> boundary;  // at every frame boundary, the first and last included
  std::function<void(World &)> finish;    // after the last frame, with the run's other outputs
  std::function<bool()> uses_stdout;      // its output is "-": the timeline goes to stderr
  // The part's output options and their files (empty: not given), checked with the run's
  // other files so that no two outputs, and no output and input, are one file.
  std::vector<std::pair<std::string, const std::string *>> outputs;
  std::function<void(const Event &)> event;  // every event of the run, from the loading on
};

using AddRunPart = void (*)(CLI::App &run, std::vector<RunPart> &parts);
void add_telemetry_part(CLI::App &run, std::vector<RunPart> &parts);
void add_extremes_part(CLI::App &run, std::vector<RunPart> &parts);
void add_gltf_part(CLI::App &run, std::vector<RunPart> &parts);
void add_plot_part(CLI::App &run, std::vector<RunPart> &parts);
void add_replay_part(CLI::App &run, std::vector<RunPart> &parts);

}  // namespace vk::host
