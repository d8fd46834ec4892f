// `vesselhost demo`: the bundled demo missions.
#include "host/base/files.h"
#include "host/run/command_line.h"
#include "host/run/demo.h"
#include "host/run/interrupt.h"

#include <memory>
#include <string>

namespace vk::host {

namespace {

// The folder of --output, made before any mission flies: a file in its place, or a folder
// that cannot be made or written, is an error at once rather than a failure of every mission.
void make_output_folder(const std::filesystem::path &dir) {
  const std::string option = "--output " + dir.string() + ": ";
  std::error_code ec;
  if (std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec))
    throw UsageError(option + "is a file, not a folder; name a folder (it is made when missing)");
  std::filesystem::create_directories(dir, ec);
  if (ec) throw UsageError(option + "cannot make the folder: " + ec.message());
  // A file of a new name in it: what output_file_problem finds then is the folder's.
  if (!output_file_problem(dir / ".demo-output-probe").empty())
    throw UsageError(option + "is a folder you may not write");
}

}  // namespace

static void add_demo_command(CLI::App &app, CommandLine &cl) {
  CLI::App *demo = app.add_subcommand(
      "demo", "Fly the demo missions, one per subsystem,\nand say what each achieved");
  demo->footer(
      "The missions' scenarios and scripts are in Scenarios/Demo/ of the installation.\n"
      "With --output, each mission's pictures (each vessel before and after its deployments,\n"
      "the four views), a plot of its main craft and its glTF scene are written to the folder\n"
      "and listed.\n"
      "Exit status: 0 when every mission reached its end without a diagnostic, 1 otherwise;\n"
      "SIGINT, SIGTERM or SIGHUP stops it at the end of a frame with 130, 143 or 129.");
  auto output = std::make_shared<std::string>();
#ifndef _WIN32  // pictures and scenes are native builds only
  demo->add_option("--output", *output,
                   "Write pictures, plots and glTF scenes to DIR\n(default when DIR is left out: "
                   "demo-output)")
      ->type_name("[DIR]")
      ->expected(0, 1)
      ->default_str("demo-output");
#endif
  on_parsed(*demo, cl, [&cl, output, demo] {
    catch_interrupts();
#ifndef _WIN32
    const bool wanted = demo->count("--output") > 0;
#else
    const bool wanted = false;
#endif
    const std::filesystem::path dir =
        wanted ? std::filesystem::path(output->empty() ? "demo-output" : *output)
               : std::filesystem::path();
    if (!dir.empty()) make_output_folder(dir);
    return run_demo(stdout, cl.world_options(), dir);
  });
}

const CommandRegistration kDemoCommand{20, add_demo_command};

}  // namespace vk::host
