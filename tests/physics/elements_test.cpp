// Osculating elements and the state they describe: round trips over a table of orbits, the
// conventions for the undefined angles, and the orientation against the Earth's turning.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "host/physics/body.h"
#include "host/physics/elements.h"

using namespace vk::host;
using vk::kPi;
using vk::kRadPerDeg;

namespace {

constexpr double kGm = 3.986004418e14;  // the Earth's, m^3/s^2

Body earth() {
  Body b;
  b.name = "Earth";
  b.mass = kGm / Body::kGravitationalConstant;
  b.radius = 6371e3;
  return b;
}

// How far apart two elements are: lengths and eccentricity relative, angles as a fraction of
// a turn (the difference folded into -pi to pi).
double difference(const Elements &x, const Elements &y) {
  auto rel = [](double a, double b) { return std::fabs(a - b) / std::fmax(std::fabs(b), 1e-300); };
  auto ang = [](double a, double b) {
    return std::fabs(std::remainder(a - b, 2 * kPi)) / (2 * kPi);
  };
  double d = rel(x.a, y.a);
  d = std::fmax(d, std::fabs(x.e - y.e) / std::fmax(y.e, 1e-3));
  for (double a : {ang(x.i, y.i), ang(x.node, y.node), ang(x.arg_periapsis, y.arg_periapsis),
                   ang(x.true_anomaly, y.true_anomaly)})
    d = std::fmax(d, a);
  return d;
}

struct Orbit {
  const char *name;
  Elements el;  // angles in degrees here
};
Elements in_radians(Elements el) {
  el.i *= kRadPerDeg;
  el.node *= kRadPerDeg;
  el.arg_periapsis *= kRadPerDeg;
  el.true_anomaly *= kRadPerDeg;
  return el;
}

// Each given with its undefined angles at their conventional values, so that the elements
// read back are the ones given.
const Orbit kOrbits[] = {
    {"LEO circular equatorial", {6771e3, 0, 0, 0, 0, 37}},
    {"inclined eccentric", {12000e3, 0.35, 28.5, 117, 250, 300}},
    {"polar", {7200e3, 0.002, 90, 45, 80, 10}},
    {"retrograde", {7500e3, 0.1, 140, 300, 30, 200}},
    {"retrograde equatorial", {8000e3, 0.2, 180, 0, 75, 120}},
    {"hyperbolic", {-20000e3, 1.8, 35, 60, 100, -70}},
    {"hyperbolic outbound equatorial", {-9000e3, 2.5, 0, 0, 310, 110}},
    {"near-circular", {6800e3, 1e-6, 51.6, 200, 90, 45}},
    {"circular inclined", {26560e3, 0, 55, 120, 0, 250}},
    {"highly eccentric", {24400e3, 0.73, 63.4, 10, 270, 180}},
};

TEST(OrbitalElements, ElementsSurviveTheStateAndBackToOnePartInABillion) {
  const EquatorAxes eq = equator_axes(earth());
  double worst_elements = 0, worst_state = 0;
  for (const Orbit &o : kOrbits) {
    const Elements el = in_radians(o.el);
    ASSERT_EQ(elements_problem(el), "") << o.name;
    const StateVectors s = state_from_elements(el, kGm, eq);
    const Elements back = elements_from_state(s.pos, s.vel, kGm, eq);
    const double d = difference(back, el);
    worst_elements = std::fmax(worst_elements, d);
    EXPECT_LT(d, 1e-9) << o.name << ": a " << back.a << " e " << back.e << " i "
                       << back.i / kRadPerDeg << " node " << back.node / kRadPerDeg << " w "
                       << back.arg_periapsis / kRadPerDeg << " nu "
                       << back.true_anomaly / kRadPerDeg;
    // And the state read back from those elements is the same state.
    const StateVectors again = state_from_elements(back, kGm, eq);
    const double ds = std::fmax(length(again.pos - s.pos) / length(s.pos),
                                length(again.vel - s.vel) / length(s.vel));
    worst_state = std::fmax(worst_state, ds);
    EXPECT_LT(ds, 1e-9) << o.name;
  }
  std::printf("[ figure ] elements round trip: largest difference %.3e (elements), %.3e (state)\n",
              worst_elements, worst_state);
}

TEST(OrbitalElements, TheStateLiesOnTheOrbitTheElementsDescribe) {
  // Independent of the conversion's own formulae: the energy gives a, the angular momentum
  // the semi-latus rectum, and the periapsis lies at a (1 - e) where the anomaly is 0.
  const EquatorAxes eq = equator_axes(earth());
  for (const Orbit &o : kOrbits) {
    Elements el = in_radians(o.el);
    const StateVectors s = state_from_elements(el, kGm, eq);
    const double energy = dot(s.vel, s.vel) / 2 - kGm / length(s.pos);
    EXPECT_NEAR(-kGm / (2 * energy), el.a, 1e-9 * std::fabs(el.a)) << o.name;
    const double p = dot(cross(s.pos, s.vel), cross(s.pos, s.vel)) / kGm;
    EXPECT_NEAR(p, el.a * (1 - el.e * el.e), 1e-9 * std::fabs(el.a)) << o.name;
    el.true_anomaly = 0;
    const StateVectors peri = state_from_elements(el, kGm, eq);
    EXPECT_NEAR(length(peri.pos), periapsis_distance(el), 1e-6) << o.name;
    EXPECT_NEAR(dot(peri.pos, peri.vel), 0, 1e-9 * length(peri.pos) * length(peri.vel)) << o.name;
  }
}

TEST(OrbitalElements, InclinationAndNodeFollowTheEarthsTurning) {
  Body b = earth();
  b.rotation_period = 86164;
  const EquatorAxes eq = equator_axes(b);
  const double r = 7000e3, v = std::sqrt(kGm / r);
  // At longitude 0 (rotation 0), moving as the ground there moves: east, prograde.
  const VECTOR3 at_x{r, 0, 0};
  const VECTOR3 east = unit(b.surface_velocity(at_x));
  Elements pro = elements_from_state(at_x, east * v, kGm, eq);
  EXPECT_NEAR(pro.i, 0, 1e-12);
  Elements retro = elements_from_state(at_x, -east * v, kGm, eq);
  EXPECT_NEAR(retro.i, kPi, 1e-12);
  // Northward and east through longitude 90 (global +z): ascending node there, 90 degrees
  // east of the reference axis; inclination 45 degrees.
  const VECTOR3 at_z{0, 0, r}, north{0, 1, 0}, east_z{-1, 0, 0};
  Elements up = elements_from_state(at_z, (north + east_z) * (v / std::sqrt(2.0)), kGm, eq);
  EXPECT_NEAR(up.i, kPi / 4, 1e-12);
  EXPECT_NEAR(up.node, kPi / 2, 1e-12);
  EXPECT_NEAR(up.arg_periapsis, 0, 1e-12);  // circular: periapsis on the node
  EXPECT_NEAR(std::remainder(up.true_anomaly, 2 * kPi), 0, 1e-9);
}

TEST(OrbitalElements, UndefinedAnglesTakeTheirConventionalValues) {
  const EquatorAxes eq = equator_axes(earth());
  const double r = 7000e3, v = std::sqrt(kGm / r);
  struct Case {
    const char *name;
    VECTOR3 pos, vel;
    double node, arg, nu;  // degrees
  } cases[] = {
      // Equatorial circular at longitude 90 (global +z), moving east: all in the anomaly.
      {"equatorial circular", {0, 0, r}, {-v, 0, 0}, 0, 0, 90},
      // Equatorial, periapsis at global +z: node 0, the periapsis 90 degrees from the axis.
      {"equatorial eccentric", {0, 0, r}, {-1.2 * v, 0, 0}, 0, 90, 0},
      // Retrograde equatorial: the angles are counted in the sense of the motion.
      {"retrograde equatorial", {0, 0, r}, {1.2 * v, 0, 0}, 0, 270, 0},
      // Polar circular, over the north pole toward global -z: it crossed the equator
      // northward at global +z (node 90) a quarter turn ago.
      {"polar circular", {0, r, 0}, {0, 0, -v}, 90, 0, 90},
      // Falling straight down: no plane.
      {"radial", {0, 0, r}, {0, 0, -10}, 0, 0, 90},
  };
  for (const Case &c : cases) {
    const Elements el = elements_from_state(c.pos, c.vel, kGm, eq);
    EXPECT_NEAR(el.node / kRadPerDeg, c.node, 1e-9) << c.name;
    EXPECT_NEAR(el.arg_periapsis / kRadPerDeg, c.arg, 1e-9) << c.name;
    EXPECT_NEAR(el.true_anomaly / kRadPerDeg, c.nu, 1e-9) << c.name;
  }
  EXPECT_EQ(elements_from_state({0, 0, 7000e3}, {0, 0, -10}, kGm, eq).e, 1);
}

TEST(OrbitalElements, ElementsThatDescribeNoOrbitAreNamed) {
  struct Case {
    Elements el;
    const char *says;
  } cases[] = {
      {{7000e3, -0.1, 0, 0, 0, 0}, "may not be negative"},
      {{0, 0.1, 0, 0, 0, 0}, "may not be 0"},
      {{7000e3, 1, 0, 0, 0, 0}, "parabola"},
      {{-7000e3, 0.5, 0, 0, 0, 0}, "positive semi-major axis"},
      {{7000e3, 1.5, 0, 0, 0, 0}, "negative semi-major axis"},
      {{-7000e3, 2, 0, 0, 0, 2.2}, "asymptotes"},
      {{NAN, 0.1, 0, 0, 0, 0}, "finite"},
  };
  for (const Case &c : cases)
    EXPECT_NE(elements_problem(c.el).find(c.says), std::string::npos)
        << c.says << ": " << elements_problem(c.el);
  // Beyond the asymptotes at 120 degrees for e = 2, but well inside at 119.
  EXPECT_EQ(elements_problem({-7000e3, 2, 0, 0, 0, 119 * kRadPerDeg}), "");
  EXPECT_NE(elements_problem({-7000e3, 2, 0, 0, 0, -121 * kRadPerDeg}), "");
}

}  // namespace
