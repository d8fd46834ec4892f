// `vesselhost run --replay FILE.html`: the run as a page to watch in a browser.
#include <cstdio>
#include <memory>

#include "host/run/command_line.h"
#include "host/run/replay.h"
#include "host/run/run_command.h"
#include "host/view/gltf_scene.h"

namespace vk::host {

void add_replay_part(CLI::App &run, std::vector<RunPart> &parts) {
  struct State {
    std::string file;
    std::unique_ptr<ReplayRecorder> record;
    std::unique_ptr<SceneRecorder> scene;
  };
  auto s = std::make_shared<State>();
  run.add_option("--replay", s->file,
                 "Write the run as one self-contained page\nto watch in a browser: its 3-D "
                 "scene, events,\neach vessel's HUD and altitude and speed")
      ->type_name("FILE.html")
      ->check(extension(".html"));
  RunPart part;
  part.prepare = [s, &run](World &w) {
    if (s->file.empty()) return;
    int width = 1280, height = 1024;
    parse_size(run.get_option("--hud")->as<std::string>(), width, height);
    s->record = std::make_unique<ReplayRecorder>(width, height);
    s->record->attach(w);
  };
  part.start = [s](World &) {
    if (s->record) s->scene = std::make_unique<SceneRecorder>();
  };
  part.boundary = [s](World &w) {
    if (!s->record) return;
    s->record->frame(w);
    s->scene->frame(w);
  };
  part.finish = [s](World &w) {
    if (!s->record) return;
    s->record->write(s->file, w.find_file("Web/replay.html"),
                     std::filesystem::path(s->file).stem().string(), s->scene->glb());
    std::fprintf(stderr, "vesselhost: replay page written to %s\n", s->file.c_str());
  };
  parts.push_back(std::move(part));
}

}  // namespace vk::host
