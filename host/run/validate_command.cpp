// `vesselhost validate [MODULE.so | CLASS ...]`: the table of checks against vessel modules.
#include <cstdio>
#include <string>
#include <vector>

#include "host/run/command_line.h"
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
                               roots.front().string() + "); give a CLASS or a MODULE.so");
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
  cmd->add_option("targets", o->targets,
                  "Vessel classes (as in a scenario's ship line,\n\"Tavrin/tavrin_b\") or module "
                  "files (ending\nin .so); default: every class of the\ninstallation that has a "
                  "module")
      ->type_name("MODULE.so|CLASS");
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
      "\"crashed\" with the signal and the seed to replay, and validation goes on.\n"
      "Exit status: 0 when no check failed or crashed, 1 otherwise, 2 for a usage error.");
  on_parsed(*cmd, cl, [&cl, o] { return run_validate(cl, *o); });
}

}  // namespace vk::host
