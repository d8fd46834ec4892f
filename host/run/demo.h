// The demo missions: one bundled scenario and script per subsystem, flown end to end.
#pragma once

#include <cstdio>
#include <filesystem>

#include "host/world/world.h"

namespace vk::host {

// Flies every mission, printing its timeline and what it achieved; 0 when every mission
// reached its end without a diagnostic, 1 otherwise, 128 + the signal when one stopped it.
// With an output folder, each mission's pictures, plot and glTF scene are written there
// (demo_output.h) and listed.
int run_demo(std::FILE *out, const WorldOptions &options = {},
             const std::filesystem::path &output = {});

}  // namespace vk::host
