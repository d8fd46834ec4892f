// Plots read back as a person would read them: the event markers found in the SVG, at the
// times of the events; the lines drawn, flat where only rounding noise varies; the axes'
// spans and labels; the way down from the highest point to the last sample in flight.
#include <cmath>
#include <regex>
#include <set>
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

// The points of every path stroked in a colour, one list per path.
std::vector<std::vector<std::pair<double, double>>> paths_in(const std::string &svg,
                                                             const double colour[3]) {
  char rgb[64];
  std::snprintf(rgb, sizeof rgb, "stroke:rgb(%g%%,%g%%,%g%%)", colour[0] * 100, colour[1] * 100,
                colour[2] * 100);
  std::vector<std::vector<std::pair<double, double>>> out;
  const std::regex path("<path style=\"([^\"]*)\" d=\"([^\"]*)\"");
  const std::regex point("[ML] ([-0-9.e]+) ([-0-9.e]+)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), path); it != std::sregex_iterator();
       ++it) {
    if ((*it)[1].str().find(rgb) == std::string::npos) continue;
    const std::string d = (*it)[2].str();
    out.emplace_back();
    for (auto p = std::sregex_iterator(d.begin(), d.end(), point); p != std::sregex_iterator(); ++p)
      out.back().push_back({std::stod((*p)[1].str()), std::stod((*p)[2].str())});
  }
  return out;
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
  host::PlotSeries climb{{0, 1, 2}, {100, 200, 300}, {0, 10, 20}, {}, {}};
  const host::PlotLayout c = host::write_plot(path("climb.png"), "a climb", climb, {});
  EXPECT_FALSE(c.log_altitude);
  EXPECT_FALSE(c.descent);
  EXPECT_EQ(read("climb.png").substr(1, 3), "PNG");
}

constexpr double kAltitudeColour[3] = {0.12, 0.35, 0.75};

// A vessel standing on its pad: its altitude varies by rounding noise only (2 nm), its speed
// not at all. Both lines are flat, and each axis's labels are distinct and on the page.
TEST_F(Plot, RoundingNoiseOnAStandingVesselStaysFlat) {
  host::PlotSeries s;
  for (int k = 0; k <= 200; ++k) {
    s.t.push_back(k);
    s.altitude.push_back(2.5 + (k % 3) * 1e-9);
    s.speed.push_back(0);
  }
  const host::PlotLayout l = host::write_plot(path("pad.svg"), "a pad", s, {});
  const auto paths = paths_in(read("pad.svg"), kAltitudeColour);
  ASSERT_FALSE(paths.empty());
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (const auto &[x, y] : paths.front()) lo = std::min(lo, y), hi = std::max(hi, y);
  EXPECT_LT(hi - lo, 0.5) << "the altitude line spans " << hi - lo << " units of the page";
  ASSERT_EQ(l.panels.size(), 2u);
  for (const host::PlotAxis &a : l.panels) {
    EXPECT_GE(a.hi - a.lo, 1e-3 * std::max(std::fabs(a.hi), 1.0)) << a.lo << " to " << a.hi;
    EXPECT_EQ(std::set<std::string>(a.labels.begin(), a.labels.end()).size(), a.labels.size());
    EXPECT_GE(a.labels.size(), 2u);
    EXPECT_GT(a.label_left, 0);
  }
}

// Values that vary far below their size (a speed of 937851.2 m/s changing in its second
// decimal), wide labels and a long time axis: every label distinct and whole on the page.
TEST_F(Plot, TickLabelsAreDistinctAndNeverCut) {
  host::PlotSeries s;
  for (int k = 0; k <= 100; ++k) {
    s.t.push_back(80000 + k * 64);
    s.altitude.push_back(6378137.0 + 0.02 * k);
    s.speed.push_back(937851.2 + 0.0001 * k);
  }
  const host::PlotLayout l = host::write_plot(path("wide.svg"), "wide", s, {});
  for (const host::PlotAxis &a : l.panels) {
    EXPECT_EQ(std::set<std::string>(a.labels.begin(), a.labels.end()).size(), a.labels.size());
    EXPECT_GE(a.labels.size(), 2u);
    EXPECT_GT(a.label_left, 0) << a.labels.front();
  }
  EXPECT_EQ(std::set<std::string>(l.time.labels.begin(), l.time.labels.end()).size(),
            l.time.labels.size());
  EXPECT_GT(l.time.label_left, 0);
  EXPECT_LT(l.time.label_right, host::kPlotWidth);
}

// A rocket's flight: up to 100 km, down at 10 km/s to 600 m, then struck and at rest 1 m up.
// The way down starts at the highest point and ends at the last sample in flight; the time
// axis spans the flight, not the hour it then rests; a descent with its load factor gains a
// panel for it.
TEST_F(Plot, TheWayDownIsTheDescentToTheLastSampleInFlight) {
  host::PlotSeries s;
  auto add = [&](double t, double alt, double speed, bool landed, double g) {
    s.t.push_back(t), s.altitude.push_back(alt), s.speed.push_back(speed);
    s.landed.push_back(landed), s.load_factor.push_back(g);
  };
  add(0, 1, 0, true, 1);
  for (int k = 1; k <= 100; ++k) add(k, 1000.0 * k, 10.0 * k, false, 2);          // up
  for (int k = 1; k <= 100; ++k) add(100 + k, 1e5 - 994 * k, 10000, false, 0.5);  // down
  for (int k = 1; k <= 3600; ++k) add(200 + k, 1, 0, true, 1);                    // at rest
  const host::PlotLayout l = host::write_plot(path("strike.svg"), "strike", s, {});
  ASSERT_TRUE(l.descent);
  EXPECT_EQ(l.descent_t0, 100);
  EXPECT_EQ(l.descent_t1, 200);
  EXPECT_LT(l.t1, 300) << "the time axis ends " << l.t1 << " s, long after the flight";
  EXPECT_EQ(l.panels.size(), 3u) << "altitude, speed and the load factor";

  // Without a fall to half its height there is no way down.
  host::PlotSeries climb{{0, 1, 2}, {100, 200, 300}, {0, 10, 20}, {}, {}};
  EXPECT_FALSE(host::write_plot(path("climb.svg"), "climb", climb, {}).descent);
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

  // Chosen quantities: any the flight data has, never a group.
  const Result chosen = vesselhost(
      "run Demo/probes.scn --until 30 --plot-vessel Tavrin-B "
      "--plot-columns pitch,load_factor,anim_0 --plot " +
      path("c.png"));
  EXPECT_EQ(chosen.status, 0) << chosen.output;
  EXPECT_EQ(read("c.png").substr(1, 3), "PNG");
  for (const char *bad : {"state", "altitud"}) {
    const Result r = vesselhost(std::string("run Demo/probes.scn --until 1 --plot-columns ") + bad +
                                " --plot " + path("bad.svg"));
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("--plot-columns"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(path("bad.svg")));
  }
}

}  // namespace
}  // namespace vk::test
