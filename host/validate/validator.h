// The validator: a table of named checks run against a vessel class, each in a child
// process so that a module that crashes or hangs is reported and validation goes on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/world/registrations.h"

namespace vk::validate {

// One vessel class to validate, with the module library behind it.
struct Target {
  std::string class_name;
  std::string module;  // module name, as in the class file
  std::filesystem::path library;
  std::vector<std::filesystem::path> roots;  // installation roots that resolve the class
};

struct Settings {
  std::uint64_t seed = 1;
  int strictness = 5;       // 1 to 10: how many seeds and frames the checks run
  double time_limit = 120;  // seconds per check
};

// What a check hands to its trials: the target, the settings, and the seed of the trial
// that runs now (reported when the child dies).
class Context {
 public:
  Context(const Target &target, const Settings &settings) : target(target), settings(settings) {}
  const Target &target;
  const Settings &settings;
  // The seeds of the trials, strictness of them from the base seed on; each one is
  // announced to the parent before its trial runs.
  std::vector<std::uint64_t> seeds(int per_strictness = 1) const;
  void announce(std::uint64_t seed) const;
  std::FILE *channel = nullptr;  // where a child writes its report
  std::string token;             // what begins each line of the report
};

enum class Status { Passed, Failed, Skipped, Crashed };
const char *status_name(Status s);

struct Outcome {
  Status status = Status::Passed;
  std::string reason;  // failed: what is wrong; skipped: why; crashed: the signal or the limit
  std::string advice;  // failed: what to do about it
  std::vector<std::string> notes;  // findings that do not fail the check
  bool has_seed = false;
  std::uint64_t seed = 0;  // crashed: the seed of the trial that was running
  double seconds = 0;

  static Outcome passed() { return {}; }
  static Outcome failed(std::string reason, std::string advice) {
    Outcome o;
    o.status = Status::Failed;
    o.reason = std::move(reason);
    o.advice = std::move(advice);
    return o;
  }
  static Outcome skipped(std::string why) {
    Outcome o;
    o.status = Status::Skipped;
    o.reason = std::move(why);
    return o;
  }
};

struct Check {
  const char *id;
  const char *description;
  Outcome (*run)(Context &);
};

// A check registers itself at start-up from the file that defines it, at namespace scope, with
// its place in the table: const CheckRegistration kHud{80, {"hud", "what it checks", check_hud}};
using CheckRegistration = host::Registration<Check>;

// The table of checks, in the order they run.
const std::vector<Check> &checks();
const Check *find_check(const std::string &id);

struct Finding {
  const Target *target;
  const Check *check;
  Outcome outcome;
};

// Runs the checks (all, or the one named) against each target, each check in a child
// process; `progress` is called after each check. When `stop` says so (asked while a check
// runs), the running check's child is ended and the checks finished so far are returned.
std::vector<Finding> validate(const std::vector<Target> &targets, const Settings &settings,
                              const std::string &only,
                              const std::function<void(const Finding &)> &progress = {},
                              const std::function<bool()> &stop = {});

// The child's side: runs one check here and writes its report to `channel`, each line as
// soon as it is known (the seed of a trial before the trial runs), the result last; each
// line begins with `token`, which the parent gave this child alone.
void run_check(const Check &check, const Target &target, const Settings &settings,
               std::FILE *channel, const std::string &token);

}  // namespace vk::validate
