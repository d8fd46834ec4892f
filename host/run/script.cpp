// Reading and running vesselhost scripts.
#include "host/run/script.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>

#include "host/base/files.h"
#include "host/base/words.h"
#include "host/physics/geometry.h"
#include "host/run/interrupt.h"
#include "host/world/nearest.h"
#include "host/world/numbers.h"

namespace vk::host {

namespace {

// Set-1 scan codes of the letter and digit keys.
struct KeyCode {
  // Upper case only, since parse_key() folds lower-case input before it compares.
  char name;
  DWORD code;
};
// Searched in both directions, by name in parse_key() and by code in key_name(). Both take the
// first match, so each name and each code may appear only once.
constexpr KeyCode kKeys[] = {
    {'1', 0x02}, {'2', 0x03}, {'3', 0x04}, {'4', 0x05}, {'5', 0x06}, {'6', 0x07},
    {'7', 0x08}, {'8', 0x09}, {'9', 0x0A}, {'0', 0x0B}, {'Q', 0x10}, {'W', 0x11},
    {'E', 0x12}, {'R', 0x13}, {'T', 0x14}, {'Y', 0x15}, {'U', 0x16}, {'I', 0x17},
    {'O', 0x18}, {'P', 0x19}, {'A', 0x1E}, {'S', 0x1F}, {'D', 0x20}, {'F', 0x21},
    {'G', 0x22}, {'H', 0x23}, {'J', 0x24}, {'K', 0x25}, {'L', 0x26}, {'Z', 0x2C},
    {'X', 0x2D}, {'C', 0x2E}, {'V', 0x2F}, {'B', 0x30}, {'N', 0x31}, {'M', 0x32},
};

// The thruster groups that a thrust line can call by a word; parse_action() takes the other types
// as numbers.
struct GroupName {
  const char *name;
  THGROUP_TYPE type;
};
constexpr GroupName kGroups[] = {
    {"main", THGROUP_MAIN}, {"retro", THGROUP_RETRO}, {"hover", THGROUP_HOVER}};

}  // namespace

// The type's number is the index into the table, so the entries must stay in the numeric order of
// THGROUP_TYPE: 3 gives "pitch up", 10 gives "translate left". A number outside the table that is
// not THGROUP_USER comes back as its digits.
std::string group_meaning(THGROUP_TYPE type) {
  static const char *const kMeanings[] = {
      "main",           "retro",        "hover",          "pitch up",          "pitch down",
      "yaw left",       "yaw right",    "bank left",      "bank right",        "translate right",
      "translate left", "translate up", "translate down", "translate forward", "translate back"};
  int n = static_cast<int>(type);
  if (n >= 0 && n < static_cast<int>(std::size(kMeanings))) return kMeanings[n];
  return n == THGROUP_USER ? "user" : std::to_string(n);
}

// Relies on the numeric order of the types: up to hover the bare word, up to THGROUP_ATT_BACK
// number and meaning, above that the number alone. The user group therefore shows as its number
// here, although group_meaning() has a word for it.
std::string group_name(THGROUP_TYPE type) {
  int n = static_cast<int>(type);
  if (n <= THGROUP_HOVER) return group_meaning(type);
  if (n <= THGROUP_ATT_BACK) return std::to_string(n) + " (" + group_meaning(type) + ")";
  return std::to_string(n);
}

// Solves g h^2 / 8 = 1 m for h. With g = 9.81 m/s^2 that is sqrt(8 / 9.81), about 0.90 s; weaker
// gravity allows longer steps. A body without radius or gravity gives HUGE_VAL, a limit that no
// step in check_warp() exceeds.
double exact_touchdown_step(const Body &body) {
  double g = body.radius > 0 ? body.gm() / (body.radius * body.radius) : 0;
  return g > 0 ? std::sqrt(8.0 / g) : HUGE_VAL;
}

namespace {
// A line without its comment: "#" at the start or after a blank begins one, so that a file
// name may hold a "#".
std::string_view without_comment(std::string_view line) {
  // "save run#2.scn # note" is cut before the second "#" only. The blank before it stays in the
  // result; parse_script() trims it.
  for (std::size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
      return line.substr(0, i);
  return line;
}

// The action and its arguments, from the text after the trigger ("key HK-Bus J"). form is
// the trigger as the messages show it ("at TIME").
void parse_action(std::string_view text, ScriptAction &a, const std::string &form,
                  const std::function<void(const std::string &)> &fail) {
  std::istringstream in{std::string(text)};
  std::string action;
  in >> action;
  std::vector<std::string> args;
  for (std::string w; in >> w;) args.push_back(w);
  // The count must match exactly, so a surplus word is an error as well. fail() throws in
  // parse_line(), which is why the branches below can index args right after want().
  auto want = [&](std::size_t count, const char *rest) {
    if (args.size() != count) fail("expected \"" + form + " " + rest + "\"");
  };
  if (action.empty()) {
    fail("expected an action after \"" + form + "\" (key, warp, focus, thrust, save or stop)");
  } else if (action == "key") {
    want(2, "key VESSEL KEY");
    a.kind = ScriptAction::Key;
    a.vessel = args[0];
    if (!parse_key(args[1], a.key, a.mods))
      fail("unknown key \"" + args[1] +
           "\" (a letter or digit, optionally shift+, rshift+, ctrl+)");
  } else if (action == "warp") {
    want(1, "warp FACTOR");
    a.kind = ScriptAction::Warp;
    // Two checks for two messages: 0 or a word fails here, while 0.0001 is a valid positive number
    // and fails at the range check that follows.
    if (!finite_number(args[0], a.value) || a.value <= 0)
      fail("time acceleration \"" + args[0] + "\" is not a positive number");
    if (a.value < kMinWarp || a.value > kMaxWarp)
      fail("time acceleration \"" + args[0] + "\" lies outside " + significant(kMinWarp) + " to " +
           significant(kMaxWarp) +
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
    // Names match in any letter case. A word that is not in the table goes on to be read as a type
    // number.
    for (const GroupName &g : kGroups)
      if (strcasecmp(args[1].c_str(), g.name) == 0) a.group = g.type, named = true;
    double number = 0;
    if (!named) {
      // The number must be whole as well as in range before it is cast to the enum: "10" selects
      // translate left, "2.5" differs from its floor and is refused. Whether the vessel has such a
      // group is known only when perform() runs the action.
      if (!finite_number(args[1], number) || number < 0 ||
          number > static_cast<double>(THGROUP_USER) || number != std::floor(number))
        fail("unknown thruster group \"" + args[1] + "\"" +
             valid_names(args[1], {"main", "retro", "hover", "a type number from 0 to 64"}));
      a.group = static_cast<THGROUP_TYPE>(static_cast<int>(number));
    }
    if (!finite_number(args[2], a.value) || a.value < 0 || a.value > 1)
      fail("thrust level \"" + args[2] + "\" is not a number from 0 to 1");
  } else if (action == "save") {
    // args serves only to tell that something follows the word; the name itself is cut from the
    // text below, as splitting into words would lose its blanks.
    if (args.empty()) fail("expected \"" + form + " save FILE\"");
    a.kind = ScriptAction::Save;
    // The file is the rest of the line, so that it may hold blanks.
    a.file = trim(text.substr(text.find(action) + action.size()));
    // save_file_name() replaces "%t" anywhere in the path, so one in the folder part would name a
    // different folder at each time.
    std::filesystem::path folder = std::filesystem::path(a.file).parent_path();
    if (folder.string().find("%t") != std::string::npos)
      fail("\"%t\" belongs in the file's name, not in its folder (\"" + a.file + "\")");
    // Without "%t" each repetition would get the same file name. The message builds its suggestion
    // from the name given: "mid.scn" becomes "mid-%t.scn".
    if (a.trigger == ScriptAction::Every && a.file.find("%t") == std::string::npos)
      fail("an every save writes a file each time: put %t (the time) in its name, as in \"" +
           std::filesystem::path(a.file).stem().string() + "-%t" +
           std::filesystem::path(a.file).extension().string() + "\"");
  } else if (action == "stop") {
    want(0, "stop");
    a.kind = ScriptAction::Stop;
  } else {
    // After a `when` condition the unknown word may be the start of a second condition that lacks
    // its joining word, hence the longer hint.
    fail("unknown action \"" + action + "\" (key, warp, focus, thrust, save or stop" +
         (a.trigger == ScriptAction::When ? "; \"and\" or \"or\" joins conditions)" : ")"));
  }
}

// A time or interval word: seconds from 0 on, within the longest run.
double parse_time(const std::string &word, const char *what,
                  const std::function<void(const std::string &)> &fail) {
  double t = 0;
  if (!finite_number(word, t) || t < 0)
    fail(std::string(what) + " \"" + word + "\" is not a number of seconds from 0 on");
  if (t > kMaxSimTime)
    fail(std::string(what) + " \"" + word + "\" lies beyond " + significant(kMaxSimTime) +
         " s, the longest run the host flies");
  return t;
}

// Expects a line already stripped of its comment and outer blanks, and not empty. The trigger and
// its argument are read first, because parse_action() needs a.trigger for its checks on save; the
// remaining text is handed over uncut so that a file name keeps its blanks.
ScriptAction parse_line(const std::string &line, const std::string &file, int n) {
  auto fail = [&](const std::string &why) { throw InputError(file, n, why); };
  std::istringstream in(line);
  std::string trigger, time;
  in >> trigger >> time;
  ScriptAction a;
  a.line = n;
  // Where the trigger's argument ends: the action starts after it.
  std::size_t rest = line.find(trigger) + trigger.size();
  if (trigger == "at") {
    a.trigger = ScriptAction::At;
    if (time.empty()) fail("expected \"at TIME ACTION ...\"");
    a.t = parse_time(time, "time", fail);
    // In "at 12.5 warp 10" the trigger ends at index 2, the time is found at 3 and is 4 long, so
    // the action text starts at 7, with the blank before "warp".
    parse_action(std::string_view(line).substr(line.find(time, rest) + time.size()), a, "at TIME",
                 fail);
  } else if (trigger == "every") {
    a.trigger = ScriptAction::Every;
    if (time.empty()) fail("expected \"every INTERVAL ACTION ...\"");
    a.t = parse_time(time, "interval", fail);
    // The lower bound also matters to run_due(), which works through the multiples that are due
    // one by one: with an interval of 0 every multiple would be due at once and its loop would not
    // come to an end.
    if (a.t < kMinFrame)
      fail("interval \"" + time + "\" is shorter than " + significant(kMinFrame) +
           " s, the shortest frame");
    parse_action(std::string_view(line).substr(line.find(time, rest) + time.size()), a,
                 "every INTERVAL", fail);
  } else if (trigger == "when") {
    a.trigger = ScriptAction::When;
    std::size_t end = 0;
    // The condition has no fixed number of words, so its parser sets end to where it stopped, and
    // the action is read from there.
    a.condition = Condition::parse(line, rest, file, n, end);
    // The error's column is one past the last character, counted from 1: for a line of 30
    // characters it is 31.
    if (end >= line.size())
      throw InputError(file, n,
                       "expected an action after the condition (key, warp, focus, thrust, "
                       "save or stop), got the end of the line",
                       static_cast<int>(line.size()) + 1);
    parse_action(std::string_view(line).substr(end), a, "when CONDITION", fail);
  } else {
    fail(
        "expected \"at TIME ACTION ...\", \"when CONDITION ACTION ...\" or \"every INTERVAL "
        "ACTION ...\"");
  }
  return a;
}

}  // namespace

// Takes modifiers off the front, one per "+", in any order and letter case, until a single
// character is left: "ctrl+shift+k" gives the code of K with control and shift set. An unknown or
// empty modifier, or more or less than one character at the end, returns false. key and mods are
// written only on success.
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
  // Folds a to z by hand, so the result does not depend on the C locale; digits pass unchanged.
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

// Reads line by line and stops at the first bad one by throwing, so a caller gets a complete
// script or none. Blank and comment lines yield no action but still count, which keeps line
// numbers equal to those of the file.
Script parse_script(std::string_view text, const std::string &file) {
  double last_t = 0;  // the time and line of the last `at` action
  int last_line = 0;
  Script script;
  script.file = file;
  std::istringstream in{std::string(text)};
  std::string raw;
  for (int n = 1; std::getline(in, raw); ++n) {
    std::string line = trim(without_comment(raw));
    if (line.empty()) continue;
    ScriptAction a;
    try {
      a = parse_line(line, file, n);
    } catch (const InputError &e) {
      // Columns count in the line as written, blanks before it included.
      if (e.column == 0) throw;
      // parse_line() saw the trimmed line, so the blanks cut from its front are added back: column
      // 6 in a line indented by two blanks becomes 8.
      throw InputError(file, n, e.reason,
                       e.column + static_cast<int>(raw.find_first_not_of(" \t\r\n")));
    }
    // Only `at` lines are bound to an order. The other two kinds may stand anywhere between them
    // and leave last_t alone.
    if (a.trigger != ScriptAction::At) {
      script.actions.push_back(std::move(a));
      continue;
    }
    // `at` actions run in file order, so an earlier time after a later one would run late.
    if (last_line && a.t < last_t)
      throw InputError(file, n,
                       "time " + significant(a.t) + " s is earlier than that of line " +
                           std::to_string(last_line) + " (" + significant(last_t) +
                           " s); actions run in file order");
    // Equal times pass the check above, so several `at` lines may share a moment; they then run
    // one after the other in file order.
    last_t = a.t;
    last_line = a.line;
    script.actions.push_back(std::move(a));
  }
  return script;
}

Script read_script(const std::filesystem::path &file) {
  return parse_script(read_input_file(file, "script file"), file.string());
}

namespace {

// The same tolerance as World::run_until, so that an action at 1.0 runs after ten frames of
// 0.1 s although their sum falls short of 1.0 by a rounding error.
constexpr double kDueTolerance = 1e-9;

// Decimals that the time x needs, at most six.
int decimals_of(double x) {
  // Tries 0 to 5 decimals and takes the first at which the scaled value is whole: 600 needs 0,
  // 12.5 needs 1, 0.25 needs 2. The tolerance grows with the scaled value, because its rounding
  // error does too.
  for (int d = 0; d < 6; ++d) {
    double scaled = x * std::pow(10.0, d);
    if (std::fabs(scaled - std::round(scaled)) <= 1e-9 * std::fmax(1.0, scaled)) return d;
  }
  return 6;
}

}  // namespace

// For "run-%t.scn" every 600 s in a run to 7200 s the width is 4 digits, so the save at 600 s is
// "run-0600.scn". For every 0.5 s in a run to 100 s it is 3 digits, the point and 1 decimal: 2.5 s
// becomes "002.5". A name without "%t" is returned unchanged.
std::string save_file_name(const ScriptAction &a, double t, double end) {
  std::string name = a.file;
  std::size_t at = name.find("%t");
  if (at == std::string::npos) return name;
  // The times of `at` and `every` saves are the action's time or multiples of its interval, so
  // they need no more decimals than that. A condition can hold at any time, so `when` gets a fixed
  // three.
  int decimals = a.trigger == ScriptAction::When ? 3 : decimals_of(a.t);
  // The larger of the two times sets the width, so a save later than end still fits.
  int digits = static_cast<int>(std::to_string(static_cast<long long>(std::fmax(end, t))).size());
  char text[64];
  std::snprintf(text, sizeof text, "%0*.*f", digits + (decimals ? decimals + 1 : 0), decimals, t);
  // Each "%t" gets the same text, and the search goes on behind the inserted digits.
  for (; at != std::string::npos; at = name.find("%t", at + std::strlen(text)))
    name.replace(at, 2, text);
  return name;
}

// runs_ takes its size from script_, not from the parameter, which has been moved from by then.
// This depends on script_ being declared before runs_ in the class.
ScriptRunner::ScriptRunner(Script script, std::function<void(const Event &)> report)
    : script_(std::move(script)), runs_(script_.actions.size(), 0), report_(std::move(report)) {}

double ScriptRunner::last_time() const {
  double last = 0;
  for (const ScriptAction &a : script_.actions)
    if (a.trigger == ScriptAction::At) last = std::fmax(last, a.t);
  return last;
}

std::size_t ScriptRunner::pending() const {
  std::size_t n = 0;
  for (std::size_t i = 0; i < script_.actions.size(); ++i)
    n += script_.actions[i].trigger == ScriptAction::At && runs_[i] == 0;
  return n;
}

// Meant to be called after run_due(), which has counted everything due up to now, so that what is
// left lies ahead. An `every 600` that ran twice gives 3 * 600 = 1800. `when` actions add nothing,
// as their moment cannot be told in advance.
double ScriptRunner::next_time() const {
  double next = HUGE_VAL;
  for (std::size_t i = 0; i < script_.actions.size(); ++i) {
    const ScriptAction &a = script_.actions[i];
    if (a.trigger == ScriptAction::At && runs_[i] == 0) next = std::fmin(next, a.t);
    if (a.trigger == ScriptAction::Every)
      next = std::fmin(next, static_cast<double>(runs_[i] + 1) * a.t);
  }
  return next;
}

// The names come from the vessels in the world at the time of the call; valid_names() gets them
// for the message, next to each name that the condition never saw.
std::vector<Event> ScriptRunner::never_held(const World &world) const {
  std::vector<Event> out;
  std::vector<std::string> names;
  for (const Vessel *v : world.vessels()) names.push_back(v->name);
  for (std::size_t i = 0; i < script_.actions.size(); ++i) {
    const ScriptAction &a = script_.actions[i];
    if (a.trigger != ScriptAction::When || runs_[i] > 0) continue;
    std::string why = "the condition \"" + a.condition->text() + "\" never held";
    for (const std::string &missing : a.condition->never_seen())
      why += "; no vessel \"" + missing + "\" existed" + valid_names(missing, names);
    out.push_back(EventOf<"warning">(script_.file + ":" + std::to_string(a.line) + ": " + why)
                      .text("file", script_.file)
                      .integer("line", a.line)
                      .text("message", why)
                      .at(world.sim_time(), ""));
  }
  return out;
}

// Actions see the effects of those before them at the same boundary, since each is performed at
// once. As soon as one sets stopped_, the rest of the list is left out, even if due.
void ScriptRunner::run_due(World &world) {
  const double now = world.sim_time();
  for (std::size_t i = 0; i < script_.actions.size() && !stopped_; ++i) {
    ScriptAction &a = script_.actions[i];
    long &runs = runs_[i];
    switch (a.trigger) {
      case ScriptAction::At:
        if (runs == 0 && now >= a.t - kDueTolerance) ++runs, perform(world, a);
        break;
      case ScriptAction::Every:
        // Runs once per multiple passed: with an interval of 10, one run done and now at 35, it
        // runs for 20 and for 30 and then waits for 40. The multiple is computed from the count
        // instead of summed up, so rounding errors do not add up over a long run. Testing stopped_
        // ends the catching up as well.
        while (!stopped_ && now >= static_cast<double>(runs + 1) * a.t - kDueTolerance)
          ++runs, perform(world, a);
        break;
      case ScriptAction::When: {
        // Once it has run, the condition is not evaluated again, so the action does not repeat
        // when the condition ceases to hold and holds anew.
        if (runs > 0) break;
        Condition::Outcome o = a.condition->evaluate(world);
        if (!o.holds) break;
        ++runs;
        // Reported before the action is performed, so that the cause precedes the action's own
        // event.
        if (report_)
          report_(EventOf<"when">(script_.file + ":" + std::to_string(a.line) + ": " +
                                  a.condition->text() + " (from " + fixed(o.since, 3) + " s)")
                      .text("file", script_.file)
                      .integer("line", a.line)
                      .text("condition", a.condition->text())
                      .number("crossed", o.since)
                      .at(now, ""));
        perform(world, a);
        break;
      }
    }
  }
  // Evaluated after the whole list, so it sees what the actions changed. If the script has already
  // stopped the run it is skipped, and no second stop event follows.
  if (!until_ || stopped_) return;
  Condition::Outcome o = until_->evaluate(world);
  if (!o.holds) return;
  stopped_ = true;
  if (report_)
    report_(EventOf<"stop">("--until " + until_->text() + " (from " + fixed(o.since, 3) + " s)")
                .text("condition", until_->text())
                .number("crossed", o.since)
                .at(now, ""));
}

// Carries out one action without asking whether it is due; run_due() has decided that and counted
// it. Errors are thrown with the script's file and the action's line.
void ScriptRunner::perform(World &world, const ScriptAction &a) {
  auto fail = [&](const std::string &why) { throw InputError(script_.file, a.line, why); };
  const Vessel *v = nullptr;
  // parse_action() gives key, focus and thrust a vessel name, so v is set wherever the cases below
  // use it. For warp, save and stop the name is empty and v stays null. The lookup happens now and
  // not at parsing, because vessels can come and go during a run.
  if (!a.vessel.empty()) {
    v = world.find_vessel(a.vessel);
    if (!v) {
      char when[64];
      std::snprintf(when, sizeof when, "%.2f", world.sim_time());
      std::vector<std::string> names;
      for (const Vessel *other : world.vessels()) names.push_back(other->name);
      fail("no vessel named \"" + a.vessel + "\" at " + when + " s" + valid_names(a.vessel, names));
    }
  }
  auto report = [&](auto &&event) {
    if (report_) report_(event.at(world.sim_time(), a.vessel));
  };
  switch (a.kind) {
    case ScriptAction::Key:
      world.key_event(*v, a.key, true, a.mods);
      break;
    case ScriptAction::Warp: {
      world.set_time_acceleration(a.value);
      // Comes after the new factor is set, because the check reads it back from the world. In
      // strict mode it throws here, before the warp event is reported.
      check_warp(world, a);
      // A stream prints the short form, "10" where std::to_string would give "10.000000".
      std::ostringstream factor;
      factor << a.value;
      report(EventOf<"warp">("time acceleration " + factor.str()).number("factor", a.value));
      break;
    }
    case ScriptAction::Focus:
      if (!v->setup.focus_enabled) fail("vessel \"" + a.vessel + "\" cannot take the focus");
      world.set_focus(*v);
      report(EventOf<"focus">("takes the focus"));
      break;
    case ScriptAction::Thrust: {
      bool has_group = false;
      std::vector<std::string> groups;
      // The names are gathered in the same pass, for the message when the group is missing.
      for (const ThrusterGroup &g : v->groups) {
        has_group = has_group || g.type == a.group;
        groups.push_back(group_name(g.type));
      }
      if (!has_group)
        fail("vessel \"" + a.vessel + "\" has no thruster group " + group_name(a.group) +
             (groups.empty() ? std::string(" (it has none)")
                             : valid_names(group_name(a.group), groups)));
      world.set_thruster_group_level(*v, a.group, a.value);
      std::ostringstream level;
      level << a.value;
      report(EventOf<"thrust">(group_name(a.group) + " thrusters at " + level.str())
                 .integer("group", static_cast<int>(a.group))
                 .number("level", a.value));
      break;
    }
    case ScriptAction::Save: {
      std::string file = save_file_name(a, world.sim_time(), end_);
      // A failed save is thrown again with the script line that asked for it, the original message
      // becoming the reason.
      try {
        world.save_scenario(file);
      } catch (const InputError &e) {
        fail(e.what());
      }
      report(EventOf<"save">("scenario saved to " + file).text("file", file));
      break;
    }
    case ScriptAction::Stop:
      // Only sets the flag. run_due() leaves its loop on it, and fly_script() still calls
      // boundary() before it returns.
      stopped_ = true;
      report(EventOf<"stop">(script_.file + ":" + std::to_string(a.line) +
                             ": the script stops the run")
                 .text("file", script_.file)
                 .integer("line", a.line));
      break;
  }
}

void ScriptRunner::check_warp(World &world, const ScriptAction &a) {
  double step = frame_length_ * world.time_acceleration();
  // Holds while no frame length has been set, as it starts at 0; without a step there is nothing
  // to judge.
  if (!(step > 0)) return;
  // A vessel that could reach its body's surface within a thousand steps of this length.
  for (const Vessel *v : world.vessels()) {
    const Body *b = v->state().ref;
    if (v->state().landed || !b) continue;
    double limit = exact_touchdown_step(*b);
    // The reach is speed times a thousand steps: at 7000 m/s and steps of 10 s it is 70,000 km, so
    // a vessel 400 km up is warned about. One higher than its reach is passed over.
    if (step <= limit || v->altitude() > length(v->state().rvel) * 1000 * step) continue;
    char text[320];
    // The factor advised is rounded down to hundredths, so that it does not exceed the limit
    // itself: 0.90305 s over frames of 0.1 s gives 9.03.
    std::snprintf(text, sizeof text,
                  "time acceleration %g makes steps of %g s while %s flies %.0f m above %s; "
                  "a touchdown there is placed within a metre only up to %g (steps of %.2f s)",
                  a.value, step, v->name.c_str(), v->altitude(), b->name.c_str(),
                  std::floor(limit / frame_length_ * 100) / 100, limit);
    if (strict_) throw InputError(script_.file, a.line, text);
    if (report_)
      report_(EventOf<"warning">(script_.file + ":" + std::to_string(a.line) + ": " + text)
                  .text("file", script_.file)
                  .integer("line", a.line)
                  .text("message", text)
                  .at(world.sim_time(), v->name));
    // One warning per warp action is enough, so the first vessel concerned ends the search.
    return;
  }
}

namespace {

// The first vessel whose state a scenario file could not hold: no longer finite, or beyond
// the bounds that the reader keeps.
const Vessel *unbounded_vessel(World &world, std::string &why) {
  // The assignment inside the condition leaves in why the reason for the vessel returned, or an
  // empty string when all are within bounds.
  for (const Vessel *v : world.vessels())
    if (!(why = world.beyond_file_bounds(*v)).empty()) return v;
  return nullptr;
}

std::string seconds(double t) {
  char buf[64];
  // 17 significant digits tell any two doubles apart, which matters when the message is about a
  // time that did not change.
  std::snprintf(buf, sizeof buf, "%.17g s", t);
  return buf;
}

}  // namespace

FlightEnd fly_script(World &world, ScriptRunner &runner, double until, double frame_length,
                     const std::function<void()> &boundary, long max_frames) {
  // Both are set before the first run_due(), since a warp at time 0 already needs the frame length
  // and a save at time 0 the end.
  runner.set_frame_length(frame_length);
  runner.set_end(until);
  for (long frames = 0;; ++frames) {
    runner.run_due(world);
    if (boundary) boundary();
    // The order decides the result when several reasons coincide: a stop at the last boundary
    // counts as Stopped, and a signal that arrives there still gives Reached. All four tests come
    // after the actions and boundary(), so the final state has been handled before any return.
    if (runner.stopped()) return FlightEnd::Stopped;
    if (world.sim_time() >= until - kDueTolerance) return FlightEnd::Reached;
    if (interrupt_signal()) return FlightEnd::Interrupted;
    // frames counts the frames flown, so a limit of 0 still handles the starting boundary and then
    // returns.
    if (frames >= max_frames) return FlightEnd::MaxFrames;
    double before = world.sim_time();
    // A time asked for within this frame ends it there; one within the due tolerance of the
    // frame's end is reached by the whole frame, as without a shortening. One just beyond
    // that, by less than a millionth of the frame (the rounding of a sum of frames),
    // lengthens the frame to end there, so that no sliver of a frame follows.
    const double step = frame_length * world.time_acceleration();
    const double target = std::fmin(until, runner.next_time());
    // Negative when the target lies inside the frame: at 12 s with a step of 1 s and a target of
    // 12.5 s it is -0.5, and the frame ends at 12.5. For a step of 100 s the lengthening covers a
    // target up to 0.0001 s beyond the end.
    const double miss = target - (before + step);
    if (miss < -kDueTolerance || (miss > kDueTolerance && miss <= 1e-6 * step))
      world.step_until(target);
    else
      world.step(frame_length);
    // Near 1e10 s neighbouring doubles lie about 2e-6 s apart, so a step of 1e-9 s would be lost
    // in the sum and the loop would repeat the same moment up to max_frames. Written as a
    // negation, the test also catches a time that is not a number.
    if (!(world.sim_time() > before))
      throw std::runtime_error("the frame at " + seconds(before) +
                               " did not advance the simulation time: its step of " +
                               seconds(frame_length * world.time_acceleration()) +
                               " is below the time's resolution there");
    std::string why;
    // Tested after each frame and before the next run_due(), so no save action gets to write such
    // a state.
    if (const Vessel *v = unbounded_vessel(world, why))
      throw std::runtime_error("vessel \"" + v->name + "\" at " + seconds(world.sim_time()) + ": " +
                               why +
                               ", beyond what a scenario holds; the run stops and "
                               "saves nothing");
  }
}

}  // namespace vk::host
