// `vesselhost run --plot FILE.svg|FILE.png [--plot-vessel NAME] [--plot-columns LIST]`: a
// vessel's altitude and speed over the run (and its load factor on a descent), or the
// flight-data quantities listed, with the run's events marked.
#include <cstdio>
#include <memory>

#include "host/run/command_line.h"
#include "host/run/plot_recorder.h"
#include "host/run/run_command.h"
#include "host/run/telemetry.h"

namespace vk::host {

namespace {
// Also quoted in the help text and in the error of the start hook, so changing it here is enough.
constexpr std::size_t kMostPlotColumns = 6;  // panels that still read on one page
}  // namespace

void add_plot_part(CLI::App &run, std::vector<RunPart> &parts) {
  // One recorder serves the whole run: the start hook configures it, each frame boundary and event
  // feeds it, and the finish hook writes the plot. The shared_ptr copies in the hooks keep it
  // alive after this function returns.
  struct State {
    std::string file, vessel;
    std::vector<std::string> columns;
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
                // The comparison is case-sensitive, so "run.SVG" is refused. A file called just
                // ".svg" is refused too, since std::filesystem gives such a name no extension.
                return ext == ".svg" || ext == ".png"
                           ? ""
                           : "must name an .svg or a .png file, got \"" + v + "\"";
              },
              "", "plot file"));
  run.add_option("--plot-vessel", s->vessel,
                 "The vessel to plot (default: the focus vessel\nat the end of the run)")
      ->type_name("NAME")
      ->needs(plot);
  run.add_option("--plot-columns", s->columns,
                 "Plot these flight-data quantities over time,\na panel each, separated by "
                 "commas (altitude,\nload_factor, anim_dish, ...; the names of\n--columns, "
                 "groups aside; at most " +
                     std::to_string(kMostPlotColumns) + ")")
      ->type_name("LIST")
      ->delimiter(',')
      ->check(CLI::Validator(
          [](std::string &v) -> std::string {
            // Quantities are tried first. A group is a real name for --columns but would stand for
            // several panels, so it gets its own message rather than being called unknown.
            if (quantity_named(v)) return "";
            if (group_named(v) || v == "default")
              return "\"" + v + "\" is a group of columns: name the quantities to plot";
            return unknown_column(v);
          },
          "", "quantity"))
      ->needs(plot);
  parts.push_back(
      {[s](World &w) {
         if (s->file.empty()) return;
         // Checked here because the option's check sees one name at a time and cannot count the
         // list.
         if (s->columns.size() > kMostPlotColumns)
           throw std::runtime_error("--plot-columns: " + std::to_string(s->columns.size()) +
                                    " quantities, at most " + std::to_string(kMostPlotColumns) +
                                    " fit a plot");
         // An empty list is passed on too and leaves the recorder with its altitude and speed
         // plot. This has to come before the first frame, as the recorder sizes its columns from
         // it.
         s->recorder.plot_columns(s->columns);
         // The handler holds the world by reference, so it must not be called after the world is
         // gone.
         w.on_event([s, &w](const Event &e) { s->recorder.event(w, e); });
       },
       [s](World &w) {
         if (!s->file.empty()) s->recorder.frame(w);
       },
       [s](World &w) {
         if (s->file.empty()) return;
         std::string name = s->vessel;
         // The focus is read at the end of the run, so a focus that moved during the run decides
         // which vessel is plotted.
         if (name.empty() && w.focus()) name = w.focus()->name;
         // The recorder's write would also refuse an unknown vessel, but testing here lets the
         // message name the option.
         if (!s->recorder.has(name))
           throw std::runtime_error("--plot-vessel: no vessel \"" + name + "\" in the run");
         s->recorder.write(s->file, name);
         std::fprintf(stderr, "vesselhost: plot of %s written to %s\n", name.c_str(),
                      s->file.c_str());
       },
       [] { return false; },
       {{"--plot", &s->file}},
       {}});
}

}  // namespace vk::host
