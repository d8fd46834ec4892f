// What `vesselhost demo --output DIR` writes for each mission: pictures of each vessel with
// a mesh before and after its deployments (the four views), a plot of the mission's main
// craft (the one it releases, else the focus vessel), the mission's glTF scene and its
// replay page.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/run/plot_recorder.h"
#include "host/run/replay.h"
#include "host/view/gltf_scene.h"
#include "host/view/shown_mesh.h"
#include "host/world/world.h"

namespace vk::host {

class DemoOutput {
 public:
  // Files go to dir/<mission>-...; the folder is made if missing.
  DemoOutput(std::filesystem::path dir, std::string mission);

  void event(const World &world, const Event &e);
  // At every frame boundary, the first and the last included.
  void frame(World &world);
  // Writes the files and lists them on out.
  void finish(World &world, std::FILE *out);
  // Where the timeline's events are written as JSON lines.
  std::filesystem::path events_file() const { return file("events", ".jsonl"); }

 private:
  struct Seen {
    Appearance best_look;  // how it looked at the most deployed moment
    double best = 0;       // how far the animations were from their start then
  };
  std::filesystem::path file(const std::string &what, const std::string &ext) const;

  std::filesystem::path dir_;
  std::string mission_;
  std::vector<std::string> written_;
  std::map<std::string, Seen> seen_;
  PlotRecorder plot_;
  SceneRecorder scene_;
  ReplayRecorder replay_{1280, 1024};
};

}  // namespace vk::host
