// `run --telemetry FILE [--every S] [--vessel NAME]... [--columns LIST]`: the vessels' flight
// data as CSV.
#include <cstdio>
#include <memory>

#include "host/base/files.h"
#include "host/run/command_line.h"
#include "host/run/run_command.h"
#include "host/run/telemetry.h"

namespace vk::host {

namespace {

// "--columns LIST": names of columns and groups, each one telemetry knows.
CLI::Validator column_name() {
  // CLI11 takes an empty string from a validator as acceptance and any other text as the error to
  // show, which is what unknown_column returns.
  return CLI::Validator([](std::string &v) { return unknown_column(v); }, "", "columns");
}

// Filled by the option parser, then read by the part's callbacks. telemetry stays null when no
// --telemetry was given, and the callbacks test it for that.
struct TelemetryOptions {
  std::string file;
  double every = 1;
  std::vector<std::string> vessels;
  std::vector<std::string> columns;
  bool csv_safe = false;
  std::unique_ptr<Telemetry> telemetry;
};

}  // namespace

void add_telemetry_part(CLI::App &run, std::vector<RunPart> &parts) {
  // Shared because the options write into it and the callbacks read it after this function has
  // returned; the copies of o in the lambdas keep it alive.
  auto o = std::make_shared<TelemetryOptions>();
  CLI::Option *file =
      run.add_option("--telemetry", o->file,
                     "Write the vessels' states as CSV at the end\n(\"-\": standard output; "
                     "columns in the\nmanual, docs/telemetry.md)")
          ->type_name("FILE")
          ->check(output_file());
  run.add_option("--every", o->every,
                 "Telemetry interval in simulated seconds\n(default 1): a row per vessel at the "
                 "first\nframe boundary at or after each multiple;\n0: every frame")
      ->type_name("S")
      ->check(sim_seconds())
      ->needs(file);
  run.add_option("--vessel", o->vessels,
                 "Telemetry of this vessel only; repeatable\n(default: every vessel, released "
                 "ones too)")
      ->type_name("NAME")
      ->needs(file);
  // The list is split at the commas before the check, so column_name() judges each name by itself.
  run.add_option("--columns", o->columns,
                 "Telemetry columns, separated by commas:\nquantities (altitude, load_factor, "
                 "mach,\nanim_3, anim_dish, ...) and groups (state,\nattitude, orbit, aero, "
                 "mechanisms, all,\ndefault); t and vessel lead unless listed\n(default: "
                 "default; the list in the manual,\ndocs/telemetry.md)")
      ->type_name("LIST")
      ->delimiter(',')
      ->check(column_name())
      ->needs(file);
  run.add_flag("--csv-safe", o->csv_safe,
               "Write a name that begins with =, +, -, @, a tab\nor a carriage return after a "
               "', so that a\nspreadsheet shows it as text and never runs it\nas a formula "
               "(the file is then for spreadsheets:\na program reads the ' as part of the name)")
      ->needs(file);
  RunPart part;
  // Built here and not above, because the options hold their values only after the command line
  // has been parsed.
  part.start = [o](World &) {
    if (o->file.empty()) return;
    o->telemetry = std::make_unique<Telemetry>(o->every, o->vessels, telemetry_columns(o->columns));
    o->telemetry->set_formula_safe(o->csv_safe);
  };
  part.boundary = [o](World &world) {
    if (o->telemetry) o->telemetry->observe(world);
  };
  part.finish = [o](World &world) {
    if (!o->telemetry) return;
    // The last sample comes first: it can still bring in a vessel or an animation, which unseen(),
    // unmatched() and csv() must count.
    o->telemetry->finish(world);
    // These notes go to stderr, so they don't mix with CSV on standard output, and the file is
    // written all the same.
    for (const std::string &name : o->telemetry->unseen())
      std::fprintf(stderr, "vesselhost: --vessel %s: no vessel of that name flew in this run\n",
                   name.c_str());
    for (const std::string &column : o->telemetry->unmatched())
      std::fprintf(stderr,
                   "vesselhost: --columns %s: no vessel sampled had an animation of that name "
                   "(vesselhost describe CLASS lists them)\n",
                   column.c_str());
    write_output_file(o->file, "telemetry file", o->telemetry->csv());
  };
  part.uses_stdout = [o] { return is_stdout(o->file); };
  // A pointer into the shared options: it stays valid as long as the callbacks stored in the same
  // part hold o.
  part.outputs = {{"--telemetry", &o->file}};
  parts.push_back(std::move(part));
}

}  // namespace vk::host
