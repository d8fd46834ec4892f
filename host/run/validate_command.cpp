// `vesselhost validate [MODULE.so | CLASS ...]` (MODULE.dll on Windows): the table of checks
// against vessel modules.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/platform/platform.h"
#include "host/run/command_line.h"
#include "host/validate/child_process.h"
#include "host/validate/report.h"
#include "host/validate/targets.h"

namespace vk::host {

namespace {

struct ValidateOptions {
  std::vector<std::string> targets;
  validate::Settings settings;
  std::string only;
  bool json = false, list = false;
};

// What a check's child is given: the check, and the target's class, module and library.
struct ChildOptions {
  validate::Settings settings;
  std::vector<std::string> fields;
};

// One check in this process, for the validator that started it; ends the process as soon as
// the report is written, so that no exit handler nor the sanitizer's leak pass judges what
// the module left behind (the checks judge that).
[[noreturn]] void run_as_child(const CommandLine &cl, const ChildOptions &o) {
  std::FILE *channel = platform::take_standard_output();
  platform::end_quietly_on_crash();
  const validate::Check *check = validate::find_check(o.fields[0]);
  if (!check) {
    std::fprintf(stderr, "vesselhost %s: no check \"%s\"\n", validate::kChildCommand,
                 o.fields[0].c_str());
    std::_Exit(2);
  }
  validate::Target target{o.fields[1], o.fields[2], o.fields[3], cl.world_options().roots};
  validate::run_check(*check, target, o.settings, channel);
  std::fflush(nullptr);
  std::_Exit(0);
}

int run_validate(const CommandLine &cl, const ValidateOptions &o) {
  if (o.list) {
    validate::print_checks(stdout);
    return 0;
  }
  std::vector<std::filesystem::path> roots = cl.world_options().roots;
  if (roots.empty()) roots = default_roots();
  validate::ScratchRoot scratch;
  std::vector<validate::Target> targets;
  if (o.targets.empty()) {
    targets = validate::installed_targets(roots);
    if (targets.empty())
      throw std::runtime_error("no vessel class with a module in the installation (searched " +
                               roots.front().string() + "); give a CLASS or a MODULE" +
                               platform::module_suffix);
  }
  for (const std::string &t : o.targets)
    targets.push_back(validate::resolve_target(t, roots, scratch));
  auto row = [&](const validate::Finding &f) {
    if (!o.json) validate::print_finding(stdout, f, o.settings);
    std::fflush(stdout);
  };
  std::vector<validate::Finding> findings = validate::validate(targets, o.settings, o.only, row);
  if (o.json)
    std::fputs(validate::findings_json(findings, o.settings).c_str(), stdout);
  else
    validate::print_summary(stdout, findings);
  return validate::all_good(findings) ? 0 : 1;
}

}  // namespace

void add_validate_command(CLI::App &app, CommandLine &cl) {
  auto o = std::make_shared<ValidateOptions>();
  CLI::App *cmd = app.add_subcommand(
      "validate", "Run the table of checks against vessel modules,\neach check in its own process");
  const std::string suffix = platform::module_suffix;
  cmd->add_option("targets", o->targets,
                  "Vessel classes (as in a scenario's ship line,\n\"Tavrin/tavrin_b\") or module "
                  "files (ending\nin " +
                      suffix +
                      "); default: every class of the\ninstallation that has a "
                      "module")
      ->type_name("MODULE" + suffix + "|CLASS");
  cmd->add_option("--seed", o->settings.seed,
                  "First seed of the random trials (default 1);\na crash names the seed to "
                  "replay")
      ->type_name("N");
  cmd->add_option("--strictness", o->settings.strictness,
                  "How many seeds, cycles and frames each check\nruns, 1 to 10 (default 5)")
      ->check(CLI::Range(1, 10).description(""))
      ->type_name("1..10");
  std::vector<std::string> ids;
  for (const validate::Check &c : validate::checks()) ids.push_back(c.id);
  cmd->add_option("--only", o->only, "Run this check alone (see --list)")
      ->check(CLI::IsMember(ids).description(""))
      ->type_name("CHECK");
  cmd->add_option("--time-limit", o->settings.time_limit,
                  "Seconds a check may run before it is killed\nand reported crashed "
                  "(default 120)")
      ->check(positive_seconds())
      ->type_name("S");
  cmd->add_flag("--json", o->json, "Write the results as one JSON document");
  cmd->add_flag("--list", o->list, "Print the table of checks and exit");
  cmd->footer(
      "Each check runs in a child process: a module that crashes or hangs is reported\n"
      "\"crashed\" with the signal (on Windows the exception) and the seed to replay, and\n"
      "validation goes on.\n"
      "Exit status: 0 when no check failed or crashed, 1 otherwise, 2 for a usage error.");
  on_parsed(*cmd, cl, [&cl, o] { return run_validate(cl, *o); });

  // How the validator runs each check in a child process; not for users, so in no group that
  // --help lists.
  auto child = std::make_shared<ChildOptions>();
  CLI::App *sub = app.add_subcommand(validate::kChildCommand, "")->group("");
  sub->add_option("--seed", child->settings.seed);
  sub->add_option("--strictness", child->settings.strictness);
  sub->add_option("fields", child->fields)->expected(4)->required();
  on_parsed(*sub, cl, [&cl, child]() -> int { run_as_child(cl, *child); });
}

}  // namespace vk::host
