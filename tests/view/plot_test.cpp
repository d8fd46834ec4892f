// Plots read back as a person would read them: the event markers found in the SVG, at the
// times of the events.
#include <cmath>
#include <regex>
#include <sstream>

#include "host/view/plot.h"
#include "tests/missions/command.h"

namespace vk::test {
namespace {

// The x of every event marker in an SVG plot: paths stroked in the event colour.
std::vector<double> marker_xs(const std::string &svg) {
  char colour[64];
  std::snprintf(colour, sizeof colour, "stroke:rgb(%g%%,%g%%,%g%%)", host::kEventColour[0] * 100,
                host::kEventColour[1] * 100, host::kEventColour[2] * 100);
  std::vector<double> xs;
  const std::regex path("<path style=\"([^\"]*)\" d=\"M ([0-9.]+) ");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), path); it != std::sregex_iterator();
       ++it)
    if ((*it)[1].str().find(colour) != std::string::npos) xs.push_back(std::stod((*it)[2].str()));
  return xs;
}

double time_at(const host::PlotLayout &l, double x) {
  return l.t0 + (x - l.x0) / (l.x1 - l.x0) * (l.t1 - l.t0);
}

class Plot : public Command {};

TEST_F(Plot, HoldsOneMarkerPerEventAtTheEventsTime) {
  // A fall from 100 km to the ground in 500 s.
  host::PlotSeries s;
  for (int k = 0; k <= 500; ++k) {
    s.t.push_back(100 + k);
    s.altitude.push_back(1e5 * std::pow(1 - k / 500.0, 2));
    s.speed.push_back(400.0 * (1 - k / 500.0));
  }
  const std::vector<host::PlotEvent> events = {{50, "before the samples: not marked"},
                                               {140, "first"},
                                               {141, "close to first"},
                                               {420.5, "second"},
                                               {600, "touchdown"}};
  const host::PlotLayout l = host::write_plot(path("fall.svg"), "a fall", s, events);
  EXPECT_TRUE(l.log_altitude) << "100 km down to the ground spans decades";
  EXPECT_TRUE(l.descent);
  const std::vector<double> xs = marker_xs(read("fall.svg"));
  ASSERT_EQ(xs.size(), 4u);
  for (std::size_t k = 0; k < xs.size(); ++k)
    EXPECT_NEAR(time_at(l, xs[k]), events[k + 1].t, 0.01 * (l.t1 - l.t0)) << events[k + 1].label;

  // A climb within a decade: linear altitude, no way down.
  host::PlotSeries climb{{0, 1, 2}, {100, 200, 300}, {0, 10, 20}};
  const host::PlotLayout c = host::write_plot(path("climb.png"), "a climb", climb, {});
  EXPECT_FALSE(c.log_altitude);
  EXPECT_FALSE(c.descent);
  EXPECT_EQ(read("climb.png").substr(1, 3), "PNG");
}

// The capsule's descent: created at its release, its animations (the chutes), touchdown.
TEST_F(Plot, ARunsPlotMarksTheVesselsEventsFromTheRun) {
  const Result r = vesselhost(
      "run Demo/sample_return.scn --script Demo/sample_return.script --plot-vessel VELKOR-SRC "
      "--plot " +
      path("src.svg") + " --events " + path("events.jsonl"));
  ASSERT_EQ(r.status, 0) << r.output;
  std::vector<double> want;
  for (const std::string &line : lines(read("events.jsonl"))) {
    if (line.find("\"vessel\":\"VELKOR-SRC\"") == std::string::npos) continue;
    for (const char *type : {"\"created\"", "\"animation_start\"", "\"landed\""})
      if (line.find(std::string("\"type\":") + type) != std::string::npos)
        want.push_back(std::stod(line.substr(line.find("\"t\":") + 4)));
  }
  ASSERT_GE(want.size(), 3u) << read("events.jsonl");
  const std::vector<double> xs = marker_xs(read("src.svg"));
  ASSERT_EQ(xs.size(), want.size());
  // The time axis runs from the capsule's first sample, at its release, to the end.
  const double t0 = want.front(), t1 = 12300;
  const double x0 = xs.front(), per_second = (xs.back() - x0) / (want.back() - t0);
  for (std::size_t k = 0; k < xs.size(); ++k)
    EXPECT_NEAR(x0 + (want[k] - t0) * per_second, xs[k], 0.5) << want[k];
  EXPECT_GT(per_second * (t1 - t0), 300) << "the run spans most of the panel";

  EXPECT_EQ(vesselhost("run Demo/probes.scn --until 1 --plot " + path("p.pdf")).status, 2);
  const Result nobody =
      vesselhost("run Demo/probes.scn --until 1 --plot-vessel Nobody --plot " + path("p.svg"));
  EXPECT_EQ(nobody.status, 1);
  EXPECT_NE(nobody.err.find("no vessel \"Nobody\""), std::string::npos) << nobody.err;
  EXPECT_FALSE(std::filesystem::exists(path("p.svg")));
}

}  // namespace
}  // namespace vk::test
