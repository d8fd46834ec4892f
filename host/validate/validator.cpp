#include "host/validate/validator.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <sstream>

#include "host/validate/checks.h"
#include "host/validate/child_process.h"

namespace vk::validate {

const std::vector<Check> &checks() {
  static const std::vector<Check> table = {
      {"exports", "exactly the four entry points, the build date's format, a stable version",
       check_exports},
      {"lifetime_order",
       "callbacks in the simulator's order, no constructor logic, equal set-up for every vessel",
       check_lifetime_order},
      {"create_destroy",
       "vessels created and destroyed a thousand times: no growing memory, files or diagnostics",
       check_create_destroy},
      {"load_unload",
       "the module loaded and unloaded a hundred times: unloaded each time, nothing growing",
       check_load_unload},
      {"setup",
       "meshes read, animations on groups their mesh has, thrusters with resources, positive "
       "masses and sizes",
       check_setup},
      {"state_round_trip",
       "random keys and frames, saved and loaded into a fresh world, continue as if never saved",
       check_state_round_trip},
      {"garbage_state",
       "hostile scenario lines never crash or hang, and no non-finite value reaches the host "
       "unreported",
       check_garbage_state},
      {"hud", "HUD drawn from 1x1 to 7680x4320: rows inside the screen, no invalid numbers",
       check_hud},
      {"zero_step", "a frame of length 0 changes nothing", check_zero_step},
      {"time_acceleration", "time acceleration from 1 to 100000 keeps every animation in its range",
       check_time_acceleration},
      {"shift_keys", "a key with either Shift held is not consumed and changes nothing",
       check_shift_keys},
  };
  return table;
}

const Check *find_check(const std::string &id) {
  for (const Check &c : checks())
    if (id == c.id) return &c;
  return nullptr;
}

const char *status_name(Status s) {
  switch (s) {
    case Status::Passed:
      return "passed";
    case Status::Failed:
      return "failed";
    case Status::Skipped:
      return "skipped";
    case Status::Crashed:
      return "crashed";
  }
  return "?";
}

std::vector<std::uint64_t> Context::seeds(int per_strictness) const {
  std::vector<std::uint64_t> out;
  for (int i = 0; i < settings.strictness * per_strictness; ++i) out.push_back(settings.seed + i);
  return out;
}

namespace {

// The child's report travels as lines "field text", with backslashes, line feeds and carriage
// returns in the text escaped, so that a line is a field whatever the system's line ends.
void send(std::FILE *channel, const char *field, const std::string &text) {
  std::string line = field;
  line += ' ';
  for (char ch : text) {
    if (ch == '\\')
      line += "\\\\";
    else if (ch == '\n')
      line += "\\n";
    else if (ch == '\r')
      line += "\\r";
    else
      line += ch;
  }
  line += '\n';
  std::fputs(line.c_str(), channel);
  std::fflush(channel);
}

std::string unescape(const std::string &s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char next = s[++i];
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

void report(std::FILE *channel, const Outcome &o) {
  send(channel, "reason", o.reason);
  send(channel, "advice", o.advice);
  for (const std::string &n : o.notes) send(channel, "note", n);
  send(channel, "status", status_name(o.status));  // last: the report is whole
}

Outcome read_report(const host::platform::ProcessEnd &end, const Settings &settings) {
  Outcome o;
  bool whole = false;
  std::istringstream in(end.out);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a text-mode standard output
    std::size_t sp = line.find(' ');
    std::string field = line.substr(0, sp),
                text = sp == std::string::npos ? "" : unescape(line.substr(sp + 1));
    if (field == "seed") {
      o.has_seed = true;
      o.seed = std::strtoull(text.c_str(), nullptr, 10);
    } else if (field == "reason") {
      o.reason = text;
    } else if (field == "advice") {
      o.advice = text;
    } else if (field == "note") {
      o.notes.push_back(text);
    } else if (field == "status") {
      whole = true;
      for (Status s : {Status::Passed, Status::Failed, Status::Skipped})
        if (text == status_name(s)) o.status = s;
    }
  }
  if (whole && end.exited && end.exit_code == 0) return o;
  Outcome crash;
  crash.status = Status::Crashed;
  crash.has_seed = o.has_seed;
  crash.seed = o.has_seed ? o.seed : settings.seed;
  if (!end.started)
    crash.reason = "the check's child process did not start: " + end.error;
  else if (end.timed_out)
    crash.reason = "did not finish within " +
                   std::to_string(static_cast<int>(settings.time_limit)) +
                   " s (hung, or far too slow)";
  else if (!end.crash.empty())
    crash.reason = "ended by " + end.crash;
  else
    crash.reason = "exited with status " + std::to_string(end.exit_code) +
                   " before reporting (a sanitizer or the module ended the process)";
  crash.advice = "replay this check alone with the seed given, under a debugger or the asan build";
  return crash;
}

}  // namespace

void Context::announce(std::uint64_t seed) const {
  if (channel) send(channel, "seed", std::to_string(seed));
}

// An exception is a failure of the check.
void run_check(const Check &check, const Target &target, const Settings &settings,
               std::FILE *channel) {
  Context context(target, settings);
  context.channel = channel;
  Outcome o;
  try {
    o = check.run(context);
  } catch (const std::exception &e) {
    o = Outcome::failed(std::string("stopped by an error: ") + e.what(),
                        "the host refused what the module did; see the error");
  }
  report(channel, o);
}

std::vector<Finding> validate(const std::vector<Target> &targets, const Settings &settings,
                              const std::string &only,
                              const std::function<void(const Finding &)> &progress) {
  std::vector<Finding> out;
  for (const Target &target : targets) {
    for (const Check &check : checks()) {
      if (!only.empty() && only != check.id) continue;
      auto start = std::chrono::steady_clock::now();
      Finding f{&target, &check, read_report(run_in_child(check, target, settings), settings)};
      f.outcome.seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (progress) progress(f);
      out.push_back(std::move(f));
    }
  }
  return out;
}

}  // namespace vk::validate
