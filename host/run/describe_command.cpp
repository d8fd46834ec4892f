// `vesselhost list` and `vesselhost describe CLASS`.
#include <cstdio>
#include <memory>

#include "host/run/command_line.h"
#include "host/run/describe.h"

namespace vk::host {

namespace {

int print(const Json &json, bool as_json, std::string (*text)(const Json &)) {
  std::string out = as_json ? json.dump(2) + "\n" : text(json);
  std::fputs(out.c_str(), stdout);
  return 0;
}

}  // namespace

void add_list_command(CLI::App &app, CommandLine &cl) {
  auto json = std::make_shared<bool>(false);
  CLI::App *list = app.add_subcommand(
      "list", "List the vessel classes, bodies and scenarios\nof the installation");
  list->footer(
      "Each class is given by the path a scenario's \"NAME:CLASS\" line takes, with its\n"
      "module's name, ModuleDate and version (the module is loaded to ask), or as\n"
      "module-less. Bodies come from Config/Sol.cfg; scenarios from Scenarios/.");
  list->add_flag("--json", *json, "Print JSON instead of text");
  on_parsed(*list, cl,
            [&cl, json] { return print(list_installation(cl.world_options()), *json, list_text); });
}

void add_describe_command(CLI::App &app, CommandLine &cl) {
  struct Options {
    std::string class_name;
    bool json = false;
  };
  auto o = std::make_shared<Options>();
  CLI::App *describe =
      app.add_subcommand("describe", "Say what a vessel class hands the host, found\nby flying it");
  describe->footer(
      "Creates a vessel of the class in a scratch world (no motion), flies one frame and\n"
      "prints what its module handed over: mass, size, meshes, propellant resources,\n"
      "thruster groups, animations named by the mesh groups they move, lights, streams,\n"
      "the scenario lines it writes and its HUD rows. Then every letter and digit key is\n"
      "pressed with and without Shift, each in a fresh vessel: the keys it consumes, what\n"
      "each sets moving within two frames, and the craft it releases under which name.\n"
      "Exit status: 0, 1 for an unknown class (the valid ones listed, nearest first).");
  describe->add_option("CLASS", o->class_name, "Class path, as \"vesselhost list\" shows it")
      ->required();
  describe->add_flag("--json", o->json, "Print JSON instead of text");
  on_parsed(*describe, cl, [&cl, o] {
    return print(describe_class(cl.world_options(), o->class_name), o->json, describe_text);
  });
}

}  // namespace vk::host
