/*
 * Collects what a mission's output files need while it flies, and writes most of them at the end.
 * Each frame feeds the plot, scene and replay recorders; events go to the plot and the replay. A
 * vessel's "before" picture is written the first time a frame shows it, while for the "after"
 * picture only its most deployed appearance is remembered. The closing call draws from that shared
 * state and prints the list of files, so it belongs after the last frame.
 */
#include "host/run/demo_output.h"

#include <cctype>
#include <cmath>

#include "host/view/output_file.h"
#include "host/view/picture.h"
#include "host/view/png.h"

namespace vk::host {

namespace {

constexpr int kPictureWidth = 960, kPictureHeight = 720;

// A name usable in a file name: letters, digits, '-' and '_' kept, anything else '_'.
std::string file_part(const std::string &name) {
  std::string out;
  // "Probe A/1" becomes "Probe_A_1". The cast is needed because isalnum is undefined for negative
  // char values.
  for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
  return out;
}

// How far a vessel's animations are from their initial states, summed.
double deployment(const Vessel &v) {
  // Absolute distances, so that opposite movements do not cancel: one animation going 0 to 1 and
  // another 1 to 0 give 2.
  double sum = 0;
  for (const Animation &a : v.animations) sum += std::fabs(a.state - a.initial_state);
  return sum;
}

bool has_surfaces(const Vessel &v) {
  return !shown_groups(v).empty();
}

}  // namespace

DemoOutput::DemoOutput(std::filesystem::path dir, std::string mission)
    : dir_(std::move(dir)), mission_(std::move(mission)) {
  std::filesystem::create_directories(dir_);
}

std::filesystem::path DemoOutput::file(const std::string &what, const std::string &ext) const {
  // Only the middle part is cleaned: mission "m" with "Probe A-before" and ".png" gives
  // m-Probe_A-before.png.
  return dir_ / (mission_ + "-" + file_part(what) + ext);
}

void DemoOutput::event(const World &world, const Event &e) {
  plot_.event(world, e);
  replay_.event(e);
}

void DemoOutput::frame(World &world) {
  scene_.frame(world);
  plot_.frame(world);
  replay_.frame(world);
  for (const Vessel *v : world.vessels()) {
    // Vessels are remembered by name, and fresh is true just the first time a name turns up.
    auto [it, fresh] = seen_.try_emplace(v->name);
    if (fresh && has_surfaces(*v)) {
      const std::filesystem::path before = file(v->name + "-before", ".png");
      write_png(before, draw_picture(*v, View::All, kPictureWidth, kPictureHeight));
      written_.push_back(before.string());
    }
    const double d = deployment(*v);
    // The first sight stores a look even at deployment 0. After that the small margin keeps
    // rounding noise from copying the appearance again frame after frame.
    if (fresh || d > it->second.best + 1e-9) {
      Seen &s = it->second;
      s.best = d;
      s.best_look = appearance(*v);
    }
  }
}

void DemoOutput::finish(World &world, std::FILE *out) {
  // After: each vessel still here, drawn as it was when most deployed.
  for (const Vessel *v : world.vessels()) {
    auto it = seen_.find(v->name);
    // A vessel whose animations never left their initial states gets no second picture, as it
    // would only repeat the first.
    if (it == seen_.end() || it->second.best <= 0 || !has_surfaces(*v)) continue;
    const Image after =
        draw_picture(*v, it->second.best_look, View::All, kPictureWidth, kPictureHeight);
    const std::filesystem::path name = file(v->name + "-after", ".png");
    write_png(name, after);
    written_.push_back(name.string());
  }
  // The plot of the released craft, else of the focus vessel.
  std::string plotted = plot_.released();
  if (plotted.empty() && world.focus()) plotted = world.focus()->name;
  if (plot_.has(plotted)) {
    const std::filesystem::path name = file(plotted + "-plot", ".png");
    plot_.write(name, plotted);
    written_.push_back(name.string());
  }
  const std::filesystem::path scene = dir_ / (mission_ + ".glb");
  // Built once and used twice: as the scene file and inside the replay page.
  const std::string glb = scene_.glb();
  write_whole(scene, glb);
  written_.push_back(scene.string());
  const std::filesystem::path page_template = world.find_file("Web/replay.html");
  if (page_template.empty()) {
    std::fprintf(out, "   no replay page: Web/replay.html is not in the installation\n");
  } else {
    const std::filesystem::path page = file("replay", ".html");
    write_whole(page, replay_.page(page_template, mission_, glb));
    written_.push_back(page.string());
  }
  // The timeline writes this file; here it is only added to the list.
  written_.push_back(events_file().string());
  for (const std::string &w : written_) std::fprintf(out, "   wrote %s\n", w.c_str());
}

}  // namespace vk::host
