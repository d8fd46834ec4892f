// `vesselhost demo`: the bundled demo missions.
#include "host/run/command_line.h"
#include "host/run/demo.h"
#include "host/run/interrupt.h"

namespace vk::host {

void add_demo_command(CLI::App &app, CommandLine &cl) {
  CLI::App *demo = app.add_subcommand(
      "demo", "Fly the demo missions, one per subsystem,\nand say what each achieved");
  demo->footer(
      "The missions' scenarios and scripts are in Scenarios/Demo/ of the installation.\n"
      "Exit status: 0 when every mission reached its end without a diagnostic, 1 otherwise;\n"
      "SIGINT, SIGTERM or SIGHUP stops it at the end of a frame with 130, 143 or 129.");
  on_parsed(*demo, cl, [&cl] {
    catch_interrupts();
    return run_demo(stdout, cl.world_options());
  });
}

}  // namespace vk::host
