// `vesselhost run --replay FILE.html`: the run as a page to watch in a browser.
#include <cstdio>
#include <memory>

#include "host/run/command_line.h"
#include "host/run/replay.h"
#include "host/run/run_command.h"
#include "host/view/gltf_scene.h"
#include "host/view/output_file.h"

namespace vk::host {

// The callbacks below each hold the shared_ptr by value, so one State serves them all and lives as
// long as the RunPart that carries them. The option is bound to s->file and outputs points at it,
// so that string must stay at one address.
void add_replay_part(CLI::App &run, std::vector<RunPart> &parts) {
  struct State {
    std::string file;
    std::filesystem::path page_template;
    CLI::App *run = nullptr;
    std::unique_ptr<ReplayRecorder> record;
    std::unique_ptr<SceneRecorder> scene;
    // Made at the first event (the scenario's loading), with the run's HUD size.
    ReplayRecorder &recorder() {
      // The size is read here because --hud has not been parsed yet when the part is added. Events
      // of the loading come before start, so start would be too late to make the recorder.
      if (!record) {
        int width = 1280, height = 1024;
        parse_size(run->get_option("--hud")->as<std::string>(), width, height);
        record = std::make_unique<ReplayRecorder>(width, height);
      }
      return *record;
    }
  };
  auto s = std::make_shared<State>();
  s->run = &run;
  run.add_option("--replay", s->file,
                 "Write the run as one self-contained page\nto watch in a browser: its 3-D "
                 "scene, events,\neach vessel's HUD and altitude and speed")
      ->type_name("FILE.html")
      ->check(extension(".html"));
  RunPart part;
  part.outputs = {{"--replay", &s->file}};
  part.event = [s](const Event &e) {
    if (!s->file.empty()) s->recorder().event(e);
  };
  part.start = [s](World &w) {
    if (s->file.empty()) return;
    s->page_template = w.find_file("Web/replay.html");
    if (s->page_template.empty())
      throw std::runtime_error(
          "--replay: the page template Web/replay.html is not in the installation; it is built "
          "with the project when Node.js and its npm packages are there (scripts/install-deps.sh)");
    // Being set also marks that --replay was given and the template found: boundary and finish do
    // nothing without it.
    s->scene = std::make_unique<SceneRecorder>();
  };
  part.boundary = [s](World &w) {
    if (!s->scene) return;
    s->recorder().frame(w);
    s->scene->frame(w);
  };
  part.finish = [s](World &) {
    if (!s->scene) return;
    // The file's stem is the page's title: out/mid.html gives "mid".
    write_whole(s->file,
                s->recorder().page(s->page_template, std::filesystem::path(s->file).stem().string(),
                                   s->scene->glb()));
    std::fprintf(stderr, "vesselhost: replay page written to %s\n", s->file.c_str());
  };
  parts.push_back(std::move(part));
}

}  // namespace vk::host
