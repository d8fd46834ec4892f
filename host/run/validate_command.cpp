// `vesselhost validate [MODULE.so | CLASS ...]` (MODULE.dll on Windows): the table of checks
// against vessel modules.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/base/files.h"
#include "host/platform/platform.h"
#include "host/run/command_line.h"
#include "host/run/interrupt.h"
#include "host/validate/child_process.h"
#include "host/validate/report.h"
#include "host/validate/targets.h"

namespace vk::host {

namespace {

// The parser fills this in and run_validate reads it once parsing is over. An empty `targets`
// stands for every installed class, and an empty `report` for no report file.
struct ValidateOptions {
  std::vector<std::string> targets;
  validate::Settings settings;
  std::string only;
  std::string report;  // the JSON document, rewritten as each check ends
  bool json = false, list = false;
};

// What a check's child is given: the check, and the target's class, module and library.
struct ChildOptions {
  validate::Settings settings;
  // In the order child_arguments writes them: check id, class name, module, library. The parser
  // demands exactly four, which is why run_as_child indexes them without testing the size.
  std::vector<std::string> fields;
};

// One check in this process, for the validator that started it; ends the process as soon as
// the report is written, so that no exit handler nor the sanitizer's leak pass judges what
// the module left behind (the checks judge that).
[[noreturn]] void run_as_child(const CommandLine &cl, const ChildOptions &o) {
  // The report's token, read and its pipe closed before the module is loaded.
  std::string token = platform::take_standard_input();
  while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.pop_back();
  // Like the token, the channel is taken before run_check, which receives both for the report.
  std::FILE *channel = platform::take_standard_output();
  platform::end_with_parent();
  platform::end_quietly_on_crash();
  const validate::Check *check = validate::find_check(o.fields[0]);
  if (!check) {
    std::fprintf(stderr, "vesselhost %s: no check \"%s\"\n", validate::kChildCommand,
                 o.fields[0].c_str());
    // Standard error is unbuffered, so the message is out although _Exit skips the usual flushing.
    std::_Exit(2);
  }
  // The roots are those the validator put on this command line as --root options, so no default is
  // filled in here.
  validate::Target target{o.fields[1], o.fields[2], o.fields[3], cl.world_options().roots};
  validate::run_check(*check, target, o.settings, channel, token);
  // _Exit need not flush stdio buffers, so every open output stream is flushed first. Status 0
  // says only that the check ran to its end; its result is in the report.
  std::fflush(nullptr);
  std::_Exit(0);
}

// Resolves the targets, hands them to validate::validate with two callbacks (`row` for each
// finding, `stop` to ask whether to end), then turns the findings and any signal into the exit
// status. Exceptions thrown here reach main, which prints them.
int run_validate(const CommandLine &cl, const ValidateOptions &o) {
  // Listing comes first, so it touches neither the installation nor the scratch folder.
  if (o.list) {
    validate::print_checks(stdout);
    return 0;
  }
  std::vector<std::filesystem::path> roots = cl.world_options().roots;
  if (roots.empty()) roots = default_roots();
  // Signals are caught before the scratch root exists. From here on an interrupt is a value that
  // `stop` reads, so the function returns normally and the destructor of `scratch` runs.
  catch_interrupts();
  validate::ScratchRoot::remove_stale();
  // Has to live until validation is over, since resolve_target is given it for the targets. Being
  // a local, it is also destroyed when something below throws.
  validate::ScratchRoot scratch;
  std::vector<validate::Target> targets;
  if (o.targets.empty()) {
    targets = validate::installed_targets(roots);
    if (targets.empty())
      throw std::runtime_error("no vessel class with a module in the installation (searched " +
                               roots.front().string() + "); give a CLASS or a MODULE" +
                               platform::module_suffix);
  }
  // Adds nothing when no target was given. Otherwise the order of the command line is kept, and a
  // target named twice is appended twice.
  for (const std::string &t : o.targets)
    targets.push_back(validate::resolve_target(t, roots, scratch));
  // The findings so far, kept apart from the list validate() returns at the end, because the
  // report is rewritten while that call is still running.
  std::vector<validate::Finding> done;
  auto write_report = [&](const std::string &state) {
    if (!o.report.empty())
      write_output_file(o.report, "report", validate::findings_json(done, o.settings, state));
  };
  // Puts a report with no findings in place before the first check starts.
  write_report("running");
  // With --json the rows are held back, since standard output must then carry a single document.
  auto row = [&](const validate::Finding &f) {
    if (!o.json) validate::print_finding(stdout, f, o.settings);
    // Standard output is usually block-buffered when it is a pipe or a file; flushing after each
    // row keeps finished rows from being lost if the process is killed.
    std::fflush(stdout);
    // Appended before the report is written, so that the report includes this finding.
    done.push_back(f);
    write_report("running");
  };
  auto stop = [] { return interrupt_signal() != 0; };
  std::vector<validate::Finding> findings =
      validate::validate(targets, o.settings, o.only, row, stop);
  // Read once, so that the state in the report, the message and the exit status agree even if a
  // signal arrives later.
  const int sig = interrupt_signal();
  const std::string state =
      sig ? std::string("interrupted by ") + signal_name(sig) : std::string("finished");
  // Replaces the last "running" report, also after an interrupt.
  write_report(state);
  if (o.json)
    std::fputs(validate::findings_json(findings, o.settings, state).c_str(), stdout);
  else
    validate::print_summary(stdout, findings);
  std::fflush(stdout);
  if (sig) {
    std::fprintf(stderr, "vesselhost validate: %s: the summary is of the %zu checks finished\n",
                 state.c_str(), findings.size());
    // The shell's convention: SIGINT (2) gives 130 and SIGTERM (15) gives 143. This comes before
    // the verdict, so an interrupted run does not return 0 even if all its finished checks passed.
    return 128 + sig;
  }
  return validate::all_good(findings) ? 0 : 1;
}

}  // namespace

// Declares the public command and the hidden one its children run. The callbacks keep a reference
// to `cl`, which therefore has to outlive parsing and the action; in main it does.
static void add_validate_command(CLI::App &app, CommandLine &cl) {
  // CLI11 stores references to these fields and writes them during parsing, after this function
  // has returned. The copy of the pointer in the callback below keeps them alive until the command
  // has run.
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
  // Taken from the table itself, so a check added there is accepted by --only with no change here.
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
  cmd->add_option("--report", o->report,
                  "Write the results as a JSON document into FILE,\nrewritten whole as each "
                  "check ends (\"state\":\n\"running\" until the end), so that a validator "
                  "that\nis killed leaves the checks it finished")
      ->check(output_file())
      ->type_name("FILE");
  cmd->add_flag("--list", o->list, "Print the table of checks and exit");
  cmd->footer(
      "Each check runs in a child process: a module that crashes or hangs is reported\n"
      "\"crashed\" with the signal (on Windows the exception) and the seed to replay, and\n"
      "validation goes on. The child and whatever it starts form a group of their own,\n"
      "ended with the check; a process of it still running then fails the check, named.\n"
      "Of its report and standard error the last 1 MiB each is kept.\n"
      "What a check cannot tell: the module runs inside the check's process and can read\n"
      "and change all of it, including the token that marks the check's report; the\n"
      "token stops a module that writes a report of its own (\"status passed\") into the\n"
      "channel, not one written to deceive the validator. A module can also end the\n"
      "validator itself (it runs as the same user): the rows printed so far and --report\n"
      "keep what was finished. Validate modules you do not trust in a sandbox.\n"
      "SIGINT or SIGTERM ends the running check and prints the summary of those\n"
      "finished; the temporary installation root is removed then, and one left by a\n"
      "validator that was killed is removed at the next start.\n"
      "Exit status: 0 when no check failed or crashed, 1 otherwise, 2 for a usage error,\n"
      "130 or 143 when interrupted by SIGINT or SIGTERM.");
  on_parsed(*cmd, cl, [&cl, o] { return run_validate(cl, *o); });

  // How the validator runs each check in a child process; not for users, so in no group that
  // --help lists.
  auto child = std::make_shared<ChildOptions>();
  // The empty group hides the command from --help, and command_names in main skips it for the same
  // reason.
  CLI::App *sub = app.add_subcommand(validate::kChildCommand, "")->group("");
  // The names and the order of fields must match what child_arguments writes. The time limit is
  // not passed on, because the parent enforces it.
  sub->add_option("--seed", child->settings.seed);
  sub->add_option("--strictness", child->settings.strictness);
  sub->add_option("fields", child->fields)->expected(4)->required();
  // The return type is spelled out because run_as_child returns nothing, and the lambda would
  // otherwise be deduced as void.
  on_parsed(*sub, cl, [&cl, child]() -> int { run_as_child(cl, *child); });
}

// Constructing this object at program start is what puts the function among the commands() that
// main goes through.
const CommandRegistration kValidateCommand{50, add_validate_command};

}  // namespace vk::host
