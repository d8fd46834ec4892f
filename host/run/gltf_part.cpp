// `vesselhost run --gltf FILE.glb [--gltf-origin NAME]`: the run as an animated glTF scene.
#include <cstdio>
#include <memory>

#include "host/run/command_line.h"
#include "host/run/run_command.h"
#include "host/view/gltf_scene.h"
#include "host/view/output_file.h"

namespace vk::host {

void add_gltf_part(CLI::App &run, std::vector<RunPart> &parts) {
  // Shared by the parser, which fills the strings, and by the hooks, which copy the shared_ptr and
  // so keep the state alive after this function returns.
  struct State {
    std::string file, origin;
    // Made by the start hook when --gltf was given; null otherwise, which turns the frame and
    // finish hooks into no-ops.
    std::unique_ptr<SceneRecorder> recorder;
  };
  auto s = std::make_shared<State>();
  CLI::Option *gltf =
      run.add_option("--gltf", s->file,
                     "Write the run as an animated glTF scene:\neach vessel's path and attitude, "
                     "each mesh\ngroup's transform over simulation time,\nthe bodies as spheres")
          ->type_name("FILE.glb")
          ->check(extension(".glb"));
  run.add_option("--gltf-origin", s->origin,
                 "The vessel or body the --gltf scene is\nplaced around (default: the focus "
                 "vessel)")
      ->type_name("NAME")
      ->needs(gltf);
  parts.push_back({[s](World &) {
                     // The recorder cannot be made earlier, because the origin is known only once
                     // the command line is parsed. It is empty when --gltf-origin was left out.
                     if (!s->file.empty()) s->recorder = std::make_unique<SceneRecorder>(s->origin);
                   },
                   [s](World &w) {
                     if (s->recorder) s->recorder->frame(w);
                   },
                   [s](World &) {
                     if (!s->recorder) return;
                     // The scene is assembled in memory from the recorded frames and written in
                     // one call, so the message below appears only if that call returned without
                     // throwing.
                     write_whole(s->file, s->recorder->glb());
                     std::fprintf(stderr, "vesselhost: glTF scene written to %s\n",
                                  s->file.c_str());
                   },
                   [] { return false; },
                   {{"--gltf", &s->file}},
                   {}});
}

}  // namespace vk::host
