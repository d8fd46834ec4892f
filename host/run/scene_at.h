// The state a picture or an export shows: a scenario loaded, flown with its script (if any)
// to a time, with animations set by hand on top. Shared by `picture` and `export`.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/run/command_line.h"
#include "host/view/shown_mesh.h"

namespace vk::host {

struct SceneAt {
  std::string scenario, script;
  std::optional<double> at;       // fly to this time; default: the script's last action, or 0
  double dt = 0.1;                // frame length
  std::vector<std::string> sets;  // "ANIMATION=STATE" for the one vessel named
};

// Adds SCENARIO, --script, --at and --dt to a command.
void add_scene_options(CLI::App &command, SceneAt &s);
// Adds --set, for the vessel the command names.
void add_set_option(CLI::App &command, SceneAt &s);

// The world at the scene's time. `vessel` (if not empty) must exist: `look`, if given, is
// how it looks then with the --set states on its animations. Throws std::runtime_error naming
// the option or the file and line.
std::unique_ptr<World> world_at(const CommandLine &cl, const SceneAt &s,
                                const std::string &vessel = "", Appearance *look = nullptr);

}  // namespace vk::host
