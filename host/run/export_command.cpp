// `vesselhost export SCENARIO ... --output FILE.glb`.
#include <cstdio>
#include <memory>

#include "host/run/command_line.h"
#include "host/run/scene_at.h"
#include "host/view/gltf_scene.h"
#include "host/view/output_file.h"
#include "host/world/numbers.h"

namespace vk::host {

namespace {

struct ExportOptions {
  SceneAt scene;
  std::string output;
};

// The scene is complete in memory before write_whole is called, so an exception while flying or
// building it leaves the output path alone. The message follows the write and thus reports only a
// finished one; %g shortens the time to six significant digits.
int export_scene(const CommandLine &cl, const ExportOptions &o) {
  const std::unique_ptr<World> world = world_at(cl, o.scene);
  write_whole(o.output, scene_glb(*world));
  std::printf("%s at %g s written to %s\n", counted(world->vessels().size(), "vessel").c_str(),
              world->sim_time(), o.output.c_str());
  return 0;
}

}  // namespace

static void add_export_command(CLI::App &app, CommandLine &cl) {
  // Owned jointly with the callback, which runs after this function has returned.
  auto o = std::make_shared<ExportOptions>();
  CLI::App *cmd = app.add_subcommand("export", "Write the vessels as a glTF scene (.glb)");
  cmd->footer(
      "Every vessel is a node placed relative to the focus vessel, each of its mesh groups a\n"
      "child node carrying the group's current transform (its animations and its mesh's\n"
      "offset), each group's mesh in its colour. Any glTF viewer opens the file. Exit status:\n"
      "0 written, 1 a failed run, 2 a usage error.");
  add_scene_options(*cmd, o->scene);
  // A missing option or a wrong extension is rejected during parsing, before any world is created.
  cmd->add_option("--output", o->output, "The binary glTF file to write")
      ->type_name("FILE.glb")
      ->required()
      ->check(extension(".glb"));
  on_parsed(*cmd, cl, [&cl, o] { return export_scene(cl, *o); });
}

const CommandRegistration kExportCommand{70, add_export_command};

}  // namespace vk::host
