// `vesselhost run --plot FILE.svg|FILE.png [--plot-vessel NAME]`: a vessel's altitude and speed
// over the run, with the run's events marked.
#include <cstdio>
#include <map>
#include <memory>

#include "host/run/command_line.h"
#include "host/run/measure.h"
#include "host/run/run_command.h"
#include "host/view/plot.h"

namespace vk::host {

namespace {

// The events a plot marks for the vessel, and how it names them; empty for the others.
std::string plot_label(const Event &e, const std::string &vessel, double start) {
  if (e.type == "created" && e.t > start)
    return e.vessel == vessel ? "created" : e.vessel + " released";
  if (e.vessel != vessel) return "";
  if (e.type == "landed") return "touchdown";
  if (e.type == "liftoff") return "lift-off";
  if (e.type == "impact") return "impact";
  if (e.type == "mesh_removed") return "mesh removed";
  if (e.type == "animation_start") {
    for (const auto &[key, value] : e.fields)
      if (key == "animation") return "animation " + value + " moves";
  }
  return "";
}

}  // namespace

void add_plot_part(CLI::App &run, std::vector<RunPart> &parts) {
  struct State {
    std::string file, vessel;
    double start = 0;
    std::map<std::string, PlotSeries> series;  // every vessel: the one plotted may come later
    std::vector<Event> events;
  };
  auto s = std::make_shared<State>();
  CLI::Option *plot =
      run.add_option("--plot", s->file,
                     "Plot a vessel's altitude and speed over the run,\nthe events marked "
                     "(.svg or .png)")
          ->type_name("FILE")
          ->check(CLI::Validator(
              [](std::string &v) -> std::string {
                std::string ext = std::filesystem::path(v).extension().string();
                return ext == ".svg" || ext == ".png"
                           ? ""
                           : "must name an .svg or a .png file, got \"" + v + "\"";
              },
              "", "plot file"));
  run.add_option("--plot-vessel", s->vessel,
                 "The vessel to plot (default: the focus vessel\nat the end of the run)")
      ->type_name("NAME")
      ->needs(plot);
  parts.push_back({[s](World &w) {
                     if (s->file.empty()) return;
                     s->start = w.sim_time();
                     w.on_event([s](const Event &e) { s->events.push_back(e); });
                   },
                   [s](World &w) {
                     if (s->file.empty()) return;
                     for (const Vessel *v : w.vessels()) {
                       PlotSeries &p = s->series[v->name];
                       if (!p.t.empty() && p.t.back() >= w.sim_time()) continue;
                       p.t.push_back(w.sim_time());
                       p.altitude.push_back(v->altitude());
                       p.speed.push_back(ground_speed(*v));
                     }
                   },
                   [s](World &w) {
                     if (s->file.empty()) return;
                     std::string name = s->vessel;
                     if (name.empty() && w.focus()) name = w.focus()->name;
                     auto found = s->series.find(name);
                     if (found == s->series.end()) {
                       std::string names;
                       for (const auto &[n, _] : s->series)
                         names += (names.empty() ? "" : ", ") + n;
                       throw std::runtime_error("--plot-vessel: no vessel \"" + name +
                                                "\" in the run (" +
                                                (names.empty() ? "none" : names) + ")");
                     }
                     std::vector<PlotEvent> marks;
                     for (const Event &e : s->events) {
                       const std::string label = plot_label(e, name, s->start);
                       if (!label.empty()) marks.push_back({e.t, label});
                     }
                     write_plot(s->file, name + ": altitude and speed", found->second, marks);
                     std::fprintf(stderr, "vesselhost: plot of %s written to %s\n", name.c_str(),
                                  s->file.c_str());
                   }});
}

}  // namespace vk::host
