// `vesselhost demo`: the bundled demo missions.
#include "host/run/command_line.h"
#include "host/run/demo.h"
#include "host/run/interrupt.h"

#include <memory>
#include <string>

namespace vk::host {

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
    return run_demo(stdout, cl.world_options(),
                    wanted ? std::filesystem::path(output->empty() ? "demo-output" : *output)
                           : std::filesystem::path());
  });
}

const CommandRegistration kDemoCommand{20, add_demo_command};

}  // namespace vk::host
