// Reading and running vesselhost scripts.
#include "host/run/script.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>

#include "host/interface/files.h"
#include "host/physics/geometry.h"
#include "host/run/interrupt.h"
#include "host/world/nearest.h"

namespace vk::host {

namespace {

// Set-1 scan codes of the letter and digit keys.
struct KeyCode {
  char name;
  DWORD code;
};
constexpr KeyCode kKeys[] = {
    {'1', 0x02}, {'2', 0x03}, {'3', 0x04}, {'4', 0x05}, {'5', 0x06}, {'6', 0x07},
    {'7', 0x08}, {'8', 0x09}, {'9', 0x0A}, {'0', 0x0B}, {'Q', 0x10}, {'W', 0x11},
    {'E', 0x12}, {'R', 0x13}, {'T', 0x14}, {'Y', 0x15}, {'U', 0x16}, {'I', 0x17},
    {'O', 0x18}, {'P', 0x19}, {'A', 0x1E}, {'S', 0x1F}, {'D', 0x20}, {'F', 0x21},
    {'G', 0x22}, {'H', 0x23}, {'J', 0x24}, {'K', 0x25}, {'L', 0x26}, {'Z', 0x2C},
    {'X', 0x2D}, {'C', 0x2E}, {'V', 0x2F}, {'B', 0x30}, {'N', 0x31}, {'M', 0x32},
};

struct GroupName {
  const char *name;
  THGROUP_TYPE type;
};
constexpr GroupName kGroups[] = {
    {"main", THGROUP_MAIN}, {"retro", THGROUP_RETRO}, {"hover", THGROUP_HOVER}};

bool finite_number(const std::string &text, double &out) {
  if (text.empty()) return false;
  char *end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return *end == '\0' && std::isfinite(out);
}

}  // namespace

std::string group_meaning(THGROUP_TYPE type) {
  static const char *const kMeanings[] = {
      "main",           "retro",        "hover",          "pitch up",          "pitch down",
      "yaw left",       "yaw right",    "bank left",      "bank right",        "translate right",
      "translate left", "translate up", "translate down", "translate forward", "translate back"};
  int n = static_cast<int>(type);
  if (n >= 0 && n < static_cast<int>(std::size(kMeanings))) return kMeanings[n];
  return n == THGROUP_USER ? "user" : std::to_string(n);
}

std::string group_name(THGROUP_TYPE type) {
  int n = static_cast<int>(type);
  if (n <= THGROUP_HOVER) return group_meaning(type);
  if (n <= THGROUP_ATT_BACK) return std::to_string(n) + " (" + group_meaning(type) + ")";
  return std::to_string(n);
}

double exact_touchdown_step(const Body &body) {
  double g = body.radius > 0 ? body.gm() / (body.radius * body.radius) : 0;
  return g > 0 ? std::sqrt(8.0 / g) : HUGE_VAL;
}

namespace {
std::string bound(double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", x);
  return buf;
}

// A line without its comment: "#" at the start or after a blank begins one, so that a file
// name may hold a "#".
std::string_view without_comment(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
      return line.substr(0, i);
  return line;
}

std::string trim(std::string_view s) {
  std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return "";
  std::size_t b = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(a, b - a + 1));
}

ScriptAction parse_line(const std::string &line, const std::string &file, int n) {
  auto fail = [&](const std::string &why) { throw InputError(file, n, why); };
  std::istringstream in(line);
  std::string at, time, action;
  in >> at >> time >> action;
  ScriptAction a;
  a.line = n;
  if (at != "at" || action.empty()) fail("expected \"at TIME ACTION ...\"");
  if (!finite_number(time, a.t) || a.t < 0)
    fail("time \"" + time + "\" is not a number of seconds from 0 on");
  if (a.t > kMaxSimTime)
    fail("time \"" + time + "\" lies beyond " + bound(kMaxSimTime) +
         " s, the longest run the host flies");
  std::vector<std::string> args;
  for (std::string w; in >> w;) args.push_back(w);
  auto want = [&](std::size_t count, const char *form) {
    if (args.size() != count) fail(std::string("expected \"at TIME ") + form + "\"");
  };
  if (action == "key") {
    want(2, "key VESSEL KEY");
    a.kind = ScriptAction::Key;
    a.vessel = args[0];
    if (!parse_key(args[1], a.key, a.mods))
      fail("unknown key \"" + args[1] +
           "\" (a letter or digit, optionally shift+, rshift+, ctrl+)");
  } else if (action == "warp") {
    want(1, "warp FACTOR");
    a.kind = ScriptAction::Warp;
    if (!finite_number(args[0], a.value) || a.value <= 0)
      fail("time acceleration \"" + args[0] + "\" is not a positive number");
    if (a.value < kMinWarp || a.value > kMaxWarp)
      fail("time acceleration \"" + args[0] + "\" lies outside " + bound(kMinWarp) + " to " +
           bound(kMaxWarp) +
           ": a larger one outruns the flight model, a smaller one leaves the time standing");
  } else if (action == "focus") {
    want(1, "focus VESSEL");
    a.kind = ScriptAction::Focus;
    a.vessel = args[0];
  } else if (action == "thrust") {
    want(3, "thrust VESSEL GROUP LEVEL");
    a.kind = ScriptAction::Thrust;
    a.vessel = args[0];
    bool named = false;
    for (const GroupName &g : kGroups)
      if (strcasecmp(args[1].c_str(), g.name) == 0) a.group = g.type, named = true;
    double number = 0;
    if (!named) {
      if (!finite_number(args[1], number) || number < 0 ||
          number > static_cast<double>(THGROUP_USER) || number != std::floor(number))
        fail("unknown thruster group \"" + args[1] + "\"" +
             valid_names(args[1], {"main", "retro", "hover", "a type number from 0 to 64"}));
      a.group = static_cast<THGROUP_TYPE>(static_cast<int>(number));
    }
    if (!finite_number(args[2], a.value) || a.value < 0 || a.value > 1)
      fail("thrust level \"" + args[2] + "\" is not a number from 0 to 1");
  } else if (action == "save") {
    if (args.empty()) fail("expected \"at TIME save FILE\"");
    a.kind = ScriptAction::Save;
    // The file is the rest of the line, so that it may hold blanks.
    std::size_t pos = line.find(action, line.find(time) + time.size()) + action.size();
    a.file = trim(std::string_view(line).substr(pos));
  } else {
    fail("unknown action \"" + action + "\" (key, warp, focus, thrust or save)");
  }
  return a;
}

}  // namespace

bool parse_key(std::string_view text, DWORD &key, KeyMods &mods) {
  KeyMods m;
  for (;;) {
    std::size_t plus = text.find('+');
    if (plus == std::string_view::npos) break;
    std::string mod(text.substr(0, plus));
    if (strcasecmp(mod.c_str(), "shift") == 0)
      m.shift = true;
    else if (strcasecmp(mod.c_str(), "rshift") == 0)
      m.right_shift = true;
    else if (strcasecmp(mod.c_str(), "ctrl") == 0)
      m.control = true;
    else
      return false;
    text.remove_prefix(plus + 1);
  }
  if (text.size() != 1) return false;
  char c = text[0] >= 'a' && text[0] <= 'z' ? static_cast<char>(text[0] - 'a' + 'A') : text[0];
  for (const KeyCode &k : kKeys)
    if (k.name == c) {
      key = k.code;
      mods = m;
      return true;
    }
  return false;
}

std::string key_name(DWORD key) {
  for (const KeyCode &k : kKeys)
    if (k.code == key) return std::string(1, k.name);
  return "";
}

Script parse_script(std::string_view text, const std::string &file) {
  Script script;
  script.file = file;
  std::istringstream in{std::string(text)};
  std::string raw;
  for (int n = 1; std::getline(in, raw); ++n) {
    std::string line = trim(without_comment(raw));
    if (line.empty()) continue;
    ScriptAction a = parse_line(line, file, n);
    // Actions run in file order, so an earlier time after a later one would run late.
    if (!script.actions.empty() && a.t < script.actions.back().t)
      throw InputError(file, n,
                       "time " + bound(a.t) + " s is earlier than that of line " +
                           std::to_string(script.actions.back().line) + " (" +
                           bound(script.actions.back().t) + " s); actions run in file order");
    script.actions.push_back(std::move(a));
  }
  return script;
}

Script read_script(const std::filesystem::path &file) {
  return parse_script(read_input_file(file, "script file"), file.string());
}

ScriptRunner::ScriptRunner(Script script, std::function<void(const Event &)> report)
    : script_(std::move(script)), report_(std::move(report)) {}

double ScriptRunner::last_time() const {
  return script_.actions.empty() ? 0 : script_.actions.back().t;
}

void ScriptRunner::run_due(World &world) {
  // The same tolerance as World::run_until, so that an action at 1.0 runs after ten
  // frames of 0.1 s although their sum falls short of 1.0 by a rounding error.
  while (next_ < script_.actions.size() && world.sim_time() >= script_.actions[next_].t - 1e-9)
    perform(world, script_.actions[next_++]);
}

void ScriptRunner::perform(World &world, const ScriptAction &a) {
  auto fail = [&](const std::string &why) { throw InputError(script_.file, a.line, why); };
  Vessel *v = nullptr;
  if (!a.vessel.empty()) {
    v = world.find_vessel(a.vessel);
    if (!v) {
      char when[64];
      std::snprintf(when, sizeof when, "%.2f", world.sim_time());
      std::vector<std::string> names;
      for (Vessel *other : world.vessels()) names.push_back(other->name);
      fail("no vessel named \"" + a.vessel + "\" at " + when + " s" + valid_names(a.vessel, names));
    }
  }
  auto report = [&](const std::string &type, const std::string &detail,
                    std::vector<std::pair<std::string, std::string>> fields) {
    if (report_) report_(Event{world.sim_time(), type, a.vessel, detail, std::move(fields)});
  };
  switch (a.kind) {
    case ScriptAction::Key:
      world.key_event(*v, a.key, true, a.mods);
      break;
    case ScriptAction::Warp: {
      world.set_time_acceleration(a.value);
      check_warp(world, a);
      std::ostringstream factor;
      factor << a.value;
      report("warp", "time acceleration " + factor.str(), {{"factor", factor.str()}});
      break;
    }
    case ScriptAction::Focus:
      if (!v->setup.focus_enabled) fail("vessel \"" + a.vessel + "\" cannot take the focus");
      world.set_focus(*v);
      report("focus", "takes the focus", {});
      break;
    case ScriptAction::Thrust: {
      bool has_group = false;
      std::vector<std::string> groups;
      for (const ThrusterGroup &g : v->groups) {
        has_group = has_group || g.type == a.group;
        groups.push_back(group_name(g.type));
      }
      if (!has_group)
        fail("vessel \"" + a.vessel + "\" has no thruster group " + group_name(a.group) +
             (groups.empty() ? std::string(" (it has none)")
                             : valid_names(group_name(a.group), groups)));
      v->object->SetThrusterGroupLevel(a.group, a.value);
      std::ostringstream level;
      level << a.value;
      report("thrust", group_name(a.group) + " thrusters at " + level.str(),
             {{"group", std::to_string(static_cast<int>(a.group))}, {"level", level.str()}});
      break;
    }
    case ScriptAction::Save:
      try {
        world.save_scenario(a.file);
      } catch (const InputError &e) {
        fail(e.what());
      }
      report("save", "scenario saved to " + a.file, {{"file", a.file}});
      break;
  }
}

void ScriptRunner::check_warp(World &world, const ScriptAction &a) {
  double step = frame_length_ * world.time_acceleration();
  if (!(step > 0)) return;
  // A vessel that could reach its body's surface within a thousand steps of this length.
  for (Vessel *v : world.vessels()) {
    const Body *b = v->state.ref;
    if (v->state.landed || !b) continue;
    double limit = exact_touchdown_step(*b);
    if (step <= limit || v->altitude() > length(v->state.rvel) * 1000 * step) continue;
    char text[320];
    std::snprintf(text, sizeof text,
                  "time acceleration %g makes steps of %g s while %s flies %.0f m above %s; "
                  "a touchdown there is placed within a metre only up to %g (steps of %.2f s)",
                  a.value, step, v->name.c_str(), v->altitude(), b->name.c_str(),
                  std::floor(limit / frame_length_ * 100) / 100, limit);
    if (strict_) throw InputError(script_.file, a.line, text);
    if (report_)
      report_(Event{world.sim_time(),
                    "warning",
                    v->name,
                    script_.file + ":" + std::to_string(a.line) + ": " + text,
                    {{"file", script_.file}, {"line", std::to_string(a.line)}, {"message", text}}});
    return;
  }
}

namespace {

// The first vessel whose state a scenario file could not hold: no longer finite, or beyond
// the bounds that the reader keeps.
const Vessel *unbounded_vessel(World &world, std::string &why) {
  for (const Vessel *v : world.vessels())
    if (!(why = world.beyond_file_bounds(*v)).empty()) return v;
  return nullptr;
}

std::string seconds(double t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g s", t);
  return buf;
}

}  // namespace

FlightEnd fly(World &world, ScriptRunner &runner, double until, double frame_length,
              const std::function<void()> &boundary, long max_frames) {
  runner.set_frame_length(frame_length);
  for (long frames = 0;; ++frames) {
    runner.run_due(world);
    if (boundary) boundary();
    if (world.sim_time() >= until - 1e-9) return FlightEnd::Reached;
    if (interrupt_signal()) return FlightEnd::Interrupted;
    if (frames >= max_frames) return FlightEnd::MaxFrames;
    double before = world.sim_time();
    world.step(frame_length);
    if (!(world.sim_time() > before))
      throw std::runtime_error("the frame at " + seconds(before) +
                               " did not advance the simulation time: its step of " +
                               seconds(frame_length * world.time_acceleration()) +
                               " is below the time's resolution there");
    std::string why;
    if (const Vessel *v = unbounded_vessel(world, why))
      throw std::runtime_error("vessel \"" + v->name + "\" at " + seconds(world.sim_time()) + ": " +
                               why +
                               ", beyond what a scenario holds; the run stops and "
                               "saves nothing");
  }
}

}  // namespace vk::host
