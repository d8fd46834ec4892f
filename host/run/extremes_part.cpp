// `run --extremes FILE [--track LIST] [--ever CONDITION]...`: the exact extremes of flight-data
// quantities and whether conditions ever held, followed at every frame boundary, as JSON.
#include <memory>

#include "host/base/files.h"
#include "host/run/command_line.h"
#include "host/run/extremes.h"
#include "host/run/run_command.h"
#include "host/world/nearest.h"

namespace vk::host {

namespace {

// The option values and the recorder live together behind one shared_ptr. CLI11 writes into the
// strings and vectors through references while parsing, after add_extremes_part has returned, so
// the struct has to outlive that call.
struct ExtremesOptions {
  std::string file;
  std::vector<std::string> quantities, conditions;
  // Null until the start hook runs with --extremes given. The later hooks test this pointer rather
  // than the file name.
  std::unique_ptr<Extremes> extremes;
};

CLI::Validator quantity() {
  // A CLI11 check accepts a value by returning an empty string; other text becomes the usage
  // error.
  return CLI::Validator(
      [](std::string &v) {
        return quantity_named(v)
                   ? std::string()
                   : "\"" + v + "\" is no flight-data quantity" + valid_names(v, quantity_names());
      },
      "", "quantity");
}

CLI::Validator condition() {
  return CLI::Validator(
      [](std::string &v) {
        try {
          // Parsed here only to reject a bad condition on the command line, and the result is
          // dropped. The start hook parses the same text again with the same arguments, so the two
          // calls must stay alike.
          Condition::parse_whole(v, "--ever", 1);
          return std::string();
        } catch (const InputError &e) {
          return std::string(e.what());
        }
      },
      "", "condition");
}

}  // namespace

void add_extremes_part(CLI::App &run, std::vector<RunPart> &parts) {
  auto o = std::make_shared<ExtremesOptions>();
  // The option is kept because --track and --ever name it in needs(), which makes either of them
  // without --extremes a usage error.
  CLI::Option *file =
      run.add_option("--extremes", o->file,
                     "Write as JSON at the end, per vessel, the first,\nlast, least and greatest "
                     "value of each --track\nquantity and whether each --ever condition\nheld, "
                     "taken at every frame boundary\n(\"-\": standard output)")
          ->type_name("FILE")
          ->check(output_file());
  // The delimiter splits the list before the check runs, so "altitude,load_factor" is checked as
  // two names and the message quotes just the bad one.
  run.add_option("--track", o->quantities,
                 "Quantities for --extremes, separated by commas\n(altitude, load_factor, "
                 "anim_dish, ...; the\nlist in the manual, docs/telemetry.md)")
      ->type_name("LIST")
      ->delimiter(',')
      ->check(quantity())
      ->needs(file);
  run.add_option("--ever", o->conditions,
                 "A condition for --extremes, as a script writes\nit (\"Capsule altitude < "
                 "20000\"); repeatable")
      ->type_name("CONDITION")
      ->check(condition())
      ->needs(file);
  RunPart part;
  part.start = [o](World &) {
    // An empty file name means that the option was not given, and then no recorder is made and the
    // other two hooks do nothing.
    if (o->file.empty()) return;
    std::vector<Condition> conditions;
    for (const std::string &text : o->conditions)
      conditions.push_back(Condition::parse_whole(text, "--ever", 1));
    o->extremes = std::make_unique<Extremes>(o->quantities, std::move(conditions));
  };
  part.boundary = [o](World &world) {
    if (o->extremes) o->extremes->observe(world);
  };
  part.finish = [o](World &) {
    if (o->extremes)
      write_output_file(o->file, "extremes file", o->extremes->json().dump(2) + "\n");
  };
  part.uses_stdout = [o] { return is_stdout(o->file); };
  // A pointer into the shared options, valid as long as one of the hooks holds them. The name is
  // read through it, since it is still empty when this line runs, before parsing.
  part.outputs = {{"--extremes", &o->file}};
  parts.push_back(std::move(part));
}

}  // namespace vk::host
