// A vessel's state given in a scenario as orbital elements or as an entry state: read into
// the vessel, saved as RPOS and RVEL, and the malformed lines named.
#include <cmath>
#include <cstdio>
#include <string>

#include "host/physics/elements.h"
#include "tests/support/test_world.h"

using namespace vk::host;
using vk::kPi;
using vk::kRadPerDeg;
using vk::test::expect_input_error;

namespace {

class GivenState : public vk::test::WorldTest {};

std::string ship(const std::string &date, const std::string &lines) {
  return "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD " + date +
         "\nEND_ENVIRONMENT\n\nBEGIN_SHIPS\nA:Fixture/fixture_vessel\n" + lines +
         "END\nEND_SHIPS\n";
}

// Elements apart: a and e relative, angles as a fraction of a turn.
double difference(const Elements &x, const Elements &y) {
  auto ang = [](double a, double b) {
    return std::fabs(std::remainder(a - b, 2 * kPi)) / (2 * kPi);
  };
  double d =
      std::fmax(std::fabs(x.a - y.a) / std::fabs(y.a), std::fabs(x.e - y.e) / std::fmax(y.e, 1e-3));
  for (double a : {ang(x.i, y.i), ang(x.node, y.node), ang(x.arg_periapsis, y.arg_periapsis),
                   ang(x.true_anomaly, y.true_anomaly)})
    d = std::fmax(d, a);
  return d;
}

}  // namespace

TEST_F(GivenState, ElementsReadSavedAndReadAgainAreTheElementsGiven) {
  // The undefined angles at their conventional values, so that what reads back is what was
  // given: node 0 when equatorial, argument of periapsis 0 when circular.
  struct Orbit {
    const char *name, *line;
    Elements el;  // degrees
  } orbits[] = {
      {"LEO circular equatorial", "6771000 0 0 0 0 37", {6771e3, 0, 0, 0, 0, 37}},
      {"inclined eccentric",
       "12000000 0.35 28.5 117 250 300",
       {12000e3, 0.35, 28.5, 117, 250, 300}},
      {"polar", "7200000 0.002 90 45 80 10", {7200e3, 0.002, 90, 45, 80, 10}},
      {"retrograde", "7500000 0.1 140 300 30 200", {7500e3, 0.1, 140, 300, 30, 200}},
      {"hyperbolic", "-20000000 1.8 35 60 100 -70", {-20000e3, 1.8, 35, 60, 100, -70}},
      {"near-circular", "6800000 1e-6 51.6 200 90 45", {6800e3, 1e-6, 51.6, 200, 90, 45}},
  };
  double worst = 0;
  for (const Orbit &o : orbits) {
    SCOPED_TRACE(o.name);
    fresh_world().load_scenario_text(
        ship("51544.5", std::string("  STATUS Orbiting Earth\n  ELEMENTS ") + o.line + "\n"),
        "elements.scn");
    const std::string saved = world().scenario_text();
    EXPECT_EQ(saved.find("ELEMENTS"), std::string::npos) << saved;
    EXPECT_NE(saved.find("RPOS "), std::string::npos) << saved;
    fresh_world().load_scenario_text(saved, "saved.scn");
    EXPECT_EQ(world().scenario_text(), saved);
    const Vessel &v = world().vessel("A");
    const Body &earth = *world().find_body("Earth");
    Elements back =
        elements_from_state(v.state().rpos, v.state().rvel, earth.gm(), equator_axes(earth));
    Elements want = o.el;
    for (double *a : {&want.i, &want.node, &want.arg_periapsis, &want.true_anomaly})
      *a *= kRadPerDeg;
    const double d = difference(back, want);
    worst = std::fmax(worst, d);
    EXPECT_LT(d, 1e-9);
  }
  std::printf("[ figure ] ELEMENTS read, saved, read again: largest difference %.3e\n", worst);
}

TEST_F(GivenState, AnEntryLineGivesTheAltitudeSpeedAndPathAngleAsked) {
  struct Case {
    const char *line;
    bool ground;
    double altitude, longitude, latitude, speed, path_angle, heading;
  } cases[] = {
      {"Ground 120000 -52.6 10 7600 -5.5 90", true, 120000, -52.6, 10, 7600, -5.5, 90},
      {"ground 80000 170 -35 3000 -30 225", true, 80000, 170, -35, 3000, -30, 225},
      {"Inertial 120000 -52.6 10 7600 -5.5 90", false, 120000, -52.6, 10, 7600, -5.5, 90},
      {"INERTIAL 400000 30 89 7700 0 0", false, 400000, 30, 89, 7700, 0, 0},
      {"Ground 5000 12 0 0 0 0", true, 5000, 12, 0, 0, 0, 0},  // at rest over the ground
      {"Ground 90000 0 0 11000 -90 0", true, 90000, 0, 0, 11000, -90, 0},  // straight down
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // A quarter of a day on: the Earth has turned, so that the place is on the turned ground.
    fresh_world().load_scenario_text(
        ship("51544.75", std::string("  STATUS Orbiting Earth\n  ENTRY ") + c.line + "\n"),
        "entry.scn");
    const Vessel &v = world().vessel("A");
    const Body &earth = *world().find_body("Earth");
    const VECTOR3 r = v.state().rpos;
    const double rl = length(r);
    EXPECT_NEAR(rl - earth.radius, c.altitude, 1e-6);
    // Place from the surface-point formula: in the body's axes (cos lat cos lon, sin lat,
    // cos lat sin lon).
    const VECTOR3 f = earth.orientation.to_fixed(r);
    EXPECT_NEAR(std::asin(f.y / rl) / kRadPerDeg, c.latitude, 1e-9);
    EXPECT_NEAR(std::remainder(std::atan2(f.z, f.x) - c.longitude * kRadPerDeg, 2 * kPi), 0, 1e-9);
    // The speed against the ground or the stars, and its direction against the horizon: the
    // ground moves at the Earth's angular velocity times r (r x w in the left-handed axes).
    const VECTOR3 ground = cross(r, earth.spin_vector());
    const VECTOR3 rel = c.ground ? v.state().rvel - ground : v.state().rvel;
    EXPECT_NEAR(length(rel), c.speed, 1e-6);
    if (c.speed == 0) continue;
    EXPECT_NEAR(std::asin(dot(rel, r) / (rl * length(rel))) / kRadPerDeg, c.path_angle, 1e-6);
    if (std::fabs(c.path_angle) == 90) continue;
    const VECTOR3 pole = earth.pole(), up = r / rl, north = unit(pole - up * dot(up, pole));
    const VECTOR3 east = cross(up, north);  // left-handed axes: up x north is east
    const double heading = std::atan2(dot(rel, east), dot(rel, north)) / kRadPerDeg;
    EXPECT_NEAR(std::remainder(heading - c.heading, 360), 0, 1e-7);
  }
}

TEST_F(GivenState, MalformedStateLinesNameFileLineAndWhatIsWrong) {
  struct Case {
    const char *lines;
    int line;
    const char *words;
  } cases[] = {
      {"  STATUS Orbiting Earth\n  ELEMENTS 7e6 0.1 10 20 30\n", 9,
       "expected \"ELEMENTS a e i node"},
      {"  STATUS Orbiting Earth\n  ELEMENTS 7e6 0.1 10 20 30 40 50\n", 9, "expected \"ELEMENTS"},
      {"  STATUS Orbiting Earth\n  ELEMENTS 7e6 x 10 20 30 40\n", 9, "expected \"ELEMENTS"},
      {"  STATUS Orbiting Earth\n  ELEMENTS 7e6 -0.1 10 20 30 40\n", 9,
       "eccentricity may not be negative"},
      {"  STATUS Orbiting Earth\n  ELEMENTS 0 0.1 10 20 30 40\n", 9,
       "semi-major axis may not be 0"},
      {"  STATUS Orbiting Earth\n  ELEMENTS 7e6 1 10 20 30 40\n", 9, "a parabola"},
      {"  STATUS Orbiting Earth\n  ELEMENTS 7e6 1.5 10 20 30 40\n", 9,
       "a hyperbola (e > 1) has a negative"},
      {"  STATUS Orbiting Earth\n  ELEMENTS -7e6 0.5 10 20 30 40\n", 9,
       "an ellipse (e < 1) has a positive"},
      {"  STATUS Orbiting Earth\n  ELEMENTS -7e6 2 10 20 30 150\n", 9,
       "beyond the hyperbola's asymptotes"},
      {"  STATUS Orbiting Earth\n  ELEMENTS 7e6 0.1 190 20 30 40\n", 9,
       "inclination lies from 0 to 180"},
      {"  STATUS Orbiting Earth\n  ELEMENTS 7e6 0.1 10 2e6 30 40\n", 9, "at most 1e+06 degrees"},
      {"  STATUS Orbiting Earth\n  ELEMENTS 1e16 0.1 10 20 30 40\n", 9,
       "semi-major axis lies beyond 1e+15"},
      // Converted, the state must still be one a scenario holds.
      {"  STATUS Orbiting Earth\n  ELEMENTS 7e6 0.5 10 20 30 40\n", 9,
       "km inside Earth's surface (ELEMENTS gives a state about Earth"},
      {"  STATUS Orbiting Earth\n  ELEMENTS 1e-3 0 0 0 0 0\n", 9, "a speed beyond 2.99792e+08 m/s"},
      {"  STATUS Orbiting Earth\n  ELEMENTS -1e14 1e9 0 0 0 89.9999999\n", 9,
       "beyond 1e+15 m from Earth's centre"},
      // Two lines that give the state.
      {"  STATUS Orbiting Earth\n  RPOS 7e6 0 0\n  ELEMENTS 7e6 0 0 0 0 0\n", 10,
       "ELEMENTS and RPOS (line 9) both give the vessel's state"},
      {"  STATUS Orbiting Earth\n  ELEMENTS 7e6 0 0 0 0 0\n  RVEL 0 0 7000\n", 10,
       "RVEL and ELEMENTS (line 9) both give"},
      {"  STATUS Orbiting Earth\n  ENTRY Ground 1e5 0 0 7000 0 0\n  ELEMENTS 7e6 0 0 0 0 0\n", 10,
       "ELEMENTS and ENTRY (line 9) both give"},
      {"  STATUS Orbiting Earth\n  RVEL 0 0 7000\n  ENTRY Ground 1e5 0 0 7000 0 0\n", 10,
       "ENTRY and RVEL (line 9) both give the vessel's velocity"},
      // The body they are about.
      {"  ELEMENTS 7e6 0 0 0 0 0\n", 8, "needs \"STATUS Orbiting BODY\""},
      {"  STATUS Landed Earth\n  ENTRY Ground 1e5 0 0 7000 0 0\n", 9,
       "a landed vessel is placed by POS"},
      // Entry states.
      {"  STATUS Orbiting Earth\n  ENTRY 1e5 0 0 7000 0 0\n", 9,
       "expected \"ENTRY Ground|Inertial"},
      {"  STATUS Orbiting Earth\n  ENTRY Rotating 1e5 0 0 7000 0 0\n", 9,
       "expected \"ENTRY Ground|Inertial"},
      {"  STATUS Orbiting Earth\n  ENTRY Ground 1e5 0 0 7000 0\n", 9,
       "expected \"ENTRY Ground|Inertial"},
      {"  STATUS Orbiting Earth\n  ENTRY Ground 1e5 0 91 7000 0 0\n", 9,
       "latitude lies from -90 to 90"},
      {"  STATUS Orbiting Earth\n  ENTRY Ground 1e5 0 0 7000 -91 0\n", 9,
       "flight-path angle lies from -90"},
      {"  STATUS Orbiting Earth\n  ENTRY Ground 1e5 0 0 -1 0 0\n", 9, "speed lies from 0"},
      {"  STATUS Orbiting Earth\n  ENTRY Inertial 1e5 0 0 3e8 0 0\n", 9, "speed lies from 0"},
      {"  STATUS Orbiting Earth\n  ENTRY Ground 1e5 2e6 0 7000 0 0\n", 9, "at most 1e+06 degrees"},
      {"  STATUS Orbiting Earth\n  ENTRY Ground -1000 0 0 7000 0 0\n", 9,
       "a flying vessel 1 km inside Earth's surface (ENTRY gives"},
      {"  STATUS Orbiting Earth\n  ENTRY Ground 1e16 0 0 7000 0 0\n", 9,
       "altitude lies beyond 1e+15"},
      // Eastward at nearly the speed of light, plus the ground's turning: beyond it.
      {"  STATUS Orbiting Earth\n  ENTRY Ground 1e5 0 0 299792000 0 90\n", 9,
       "a speed beyond 2.99792e+08 m/s"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    fresh_world();
    expect_input_error([&] { world().load_scenario_text(ship("51544.5", c.lines), "bad.scn"); },
                       "bad.scn", c.line, c.words);
  }
}
