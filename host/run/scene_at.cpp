/*
 * Turns a command's scene options into a World at a chosen time. The option functions bind the
 * fields of a SceneAt, which must outlive the parsing; world_at() then loads the scenario, flies
 * it where needed and, for a named vessel, lays the --set states over its appearance. Problems
 * with the vessel or a --set value leave as exceptions.
 */
#include "host/run/scene_at.h"
#include "host/world/numbers.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "host/run/script.h"

namespace vk::host {

void add_scene_options(CLI::App &command, SceneAt &s) {
  command.add_option("SCENARIO", s.scenario, "Scenario file")->type_name("FILE")->required();
  command.add_option("--script", s.script, "Script of timed actions, flown up to --at")
      ->type_name("FILE");
  command
      .add_option("--at", s.at,
                  "Simulation time to fly to first, in seconds\n(default: the script's last "
                  "action, else 0:\nthe scenario as loaded)")
      ->type_name("T")
      ->check(sim_seconds());
  command.add_option("--dt", s.dt, "Frame length in seconds while flying\n(default 0.1)")
      ->type_name("S")
      ->check(positive_seconds());
}

void add_set_option(CLI::App &command, SceneAt &s) {
  command
      .add_option("--set", s.sets,
                  "An animation of the vessel at a state, by its\nindex: --set 0=1 (repeatable; "
                  "applied after\nflying, as the host shows it)")
      ->type_name("ANIMATION=STATE");
}

namespace {

// "2=0.5" into its index and state.
bool parse_set(const std::string &text, std::size_t &index, double &state) {
  // "2=0.5" splits at the first '=' into index 2 and state 0.5; "=1" and "3=" lack a side and are
  // refused. Both numbers must use up their whole text. A leading sign is refused because strtoul
  // would turn "-1" into a huge index.
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) return false;
  const std::string a = text.substr(0, eq), b = text.substr(eq + 1);
  char *end = nullptr;
  const unsigned long i = std::strtoul(a.c_str(), &end, 10);
  if (*end != '\0' || a[0] == '-' || a[0] == '+') return false;
  state = std::strtod(b.c_str(), &end);
  if (*end != '\0' || !std::isfinite(state)) return false;
  index = i;
  return true;
}

}  // namespace

std::unique_ptr<World> world_at(const CommandLine &cl, const SceneAt &s, const std::string &name,
                                Appearance *look) {
  auto world = std::make_unique<World>(cl.world_options());
  Script script;
  if (!s.script.empty()) script = read_script(cl.locate(s.script));
  ScriptRunner runner(std::move(script));
  world->load_scenario(cl.locate(s.scenario));
  const double until = s.at ? *s.at : runner.last_time();
  // Without a script and with no time above 0, no frame is flown and the world stays as loaded.
  // With a script it flies even to time 0, so that actions due then are run.
  if (until > 0 || !s.script.empty()) fly_script(*world, runner, until, s.dt);
  // Without a vessel, the --set values are not looked at and look is left alone.
  if (name.empty()) return world;

  const Vessel *v = world->find_vessel(name);
  if (!v) {
    std::string names;
    for (const Vessel *other : world->vessels()) names += (names.empty() ? "" : ", ") + other->name;
    throw std::runtime_error("--vessel: no vessel \"" + name + "\" in " + s.scenario +
                             (s.at || !s.script.empty() ? " at that time" : "") +
                             " (it has: " + (names.empty() ? "none" : names) + ")");
  }
  // The states are set on this copy, so the vessel in the returned world keeps its own. If an
  // index is given twice, the last one wins.
  Appearance shown = appearance(*v);
  for (const std::string &set : s.sets) {
    std::size_t index = 0;
    double state = 0;
    if (!parse_set(set, index, state))
      throw std::runtime_error(
          "--set: expected ANIMATION=STATE with an animation index and a "
          "number, got \"" +
          set + "\"");
    if (index >= v->animations.size())
      throw std::runtime_error("--set: " + v->name + " has " +
                               counted(v->animations.size(), "animation") + " (0 to " +
                               std::to_string(static_cast<long>(v->animations.size()) - 1) +
                               "), not " + std::to_string(index));
    shown.states[index] = state;
  }
  // Handed over only after every --set was accepted, so an exception leaves the caller's object
  // unchanged.
  if (look) *look = std::move(shown);
  return world;
}

}  // namespace vk::host
