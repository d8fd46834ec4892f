// The replay page of a run: one self-contained HTML file that shows the run's glTF scene, its
// events, each vessel's HUD as it was and its altitude and speed over time, charted over
// the time in which it moves. The page's
// template (three.js and the page's script bundled in at build time) is read from the
// installation's Web/replay.html; nothing is fetched when the page is opened.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/world/world.h"

namespace vk::host {

class ReplayRecorder {
 public:
  // Each vessel's HUD is recorded as drawn at width x height.
  ReplayRecorder(int hud_width, int hud_height);

  // An event of the run, as the timeline records it.
  void event(const Event &e);
  // After each frame: every vessel's samples (kept only where they change) and HUD rows.
  void frame(World &world);

  // The page: the template filled with the title, the record and the scene (a binary glTF of
  // the run in the same simulation time). Throws when the template cannot be read.
  std::string page(const std::filesystem::path &page_template, const std::string &title,
                   const std::string &glb) const;

  // The record as the page reads it (JSON).
  std::string record_json() const;

 private:
  struct Row {
    int x, y;
    std::string text;
    COLORREF colour;
  };
  struct Hud {
    double t;
    std::vector<Row> rows;
  };
  struct Samples {
    std::vector<double> t, altitude, speed;
  };
  struct Track {
    std::string name, class_name, body;
    double size = 1, created = 0;
    std::vector<Hud> hud;
    Samples samples;
    double last_kept_t = 0;
    bool pending = false;  // a sample taken but not kept: kept when the next one differs
    double pending_t = 0, pending_alt = 0, pending_speed = 0;
  };
  struct Item {
    double t;
    std::string type, vessel, text;
    std::vector<std::pair<std::string, std::string>> fields;
  };

  Track &track(const World &world, const Vessel &v);
  void keep(Track &track, double t, double altitude, double speed);

  int hud_width_, hud_height_;
  double start_ = 0, end_ = 0;
  bool started_ = false;
  std::string focus_;
  std::vector<Track> tracks_;
  std::vector<Item> events_;
};

}  // namespace vk::host
