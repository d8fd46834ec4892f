// `vesselhost run --plot FILE.svg|FILE.png [--plot-vessel NAME]`: a vessel's altitude and speed
// over the run, with the run's events marked.
#include <cstdio>
#include <memory>

#include "host/run/command_line.h"
#include "host/run/plot_recorder.h"
#include "host/run/run_command.h"

namespace vk::host {

void add_plot_part(CLI::App &run, std::vector<RunPart> &parts) {
  struct State {
    std::string file, vessel;
    PlotRecorder recorder;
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
                     if (!s->file.empty())
                       w.on_event([s, &w](const Event &e) { s->recorder.event(w, e); });
                   },
                   [s](World &w) {
                     if (!s->file.empty()) s->recorder.frame(w);
                   },
                   [s](World &w) {
                     if (s->file.empty()) return;
                     std::string name = s->vessel;
                     if (name.empty() && w.focus()) name = w.focus()->name;
                     if (!s->recorder.has(name))
                       throw std::runtime_error("--plot-vessel: no vessel \"" + name +
                                                "\" in the run");
                     s->recorder.write(s->file, name);
                     std::fprintf(stderr, "vesselhost: plot of %s written to %s\n", name.c_str(),
                                  s->file.c_str());
                   },
                   [] { return false; },
                   {{"--plot", &s->file}}});
}

}  // namespace vk::host
