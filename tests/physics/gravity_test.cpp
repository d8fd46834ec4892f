// Gravity beyond a point mass, against the laws: the zonal pull as the gradient of the J2
// potential about the body's own pole, the node of an inclined orbit about the oblate Earth
// turning at the rate of the J2 closed form, a point-mass Earth's node standing still, and a
// far body's tide on a vessel in low orbit; vessels that coast, stepped over arrays, to the
// bits of their flight one by one.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/physics/coast.h"
#include "host/physics/flight.h"
#include "host/physics/geometry.h"
#include "host/physics/loads.h"
#include "tests/missions/command.h"
#include "tests/physics/flight_test.h"

using namespace vk::host;
using vk::test::kPi;

namespace {

class Gravity : public vk::test::FlightTest {};
class OrbitNode : public vk::test::Command {};

constexpr double kEarthGm = Body::kGravitationalConstant * 5.9722e24;
constexpr double kDeg = kPi / 180;

// The columns of a CSV file by their header, as numbers.
std::vector<std::vector<double>> csv_columns(const std::string &text,
                                             const std::vector<std::string> &names) {
  std::vector<std::string> rows = vk::test::lines(text);
  std::vector<std::vector<double>> out(names.size());
  if (rows.empty()) return out;
  auto cells = [](const std::string &row) {
    std::vector<std::string> c;
    std::stringstream in(row);
    for (std::string cell; std::getline(in, cell, ',');) c.push_back(cell);
    return c;
  };
  const std::vector<std::string> header = cells(rows[0]);
  std::vector<std::size_t> at;
  for (const std::string &n : names) {
    std::size_t i = 0;
    while (i < header.size() && header[i] != n) ++i;
    EXPECT_LT(i, header.size()) << "no column " << n << " in " << rows[0];
    at.push_back(i);
  }
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string> c = cells(rows[r]);
    for (std::size_t k = 0; k < names.size(); ++k)
      out[k].push_back(at[k] < c.size() ? std::stod(c[at[k]]) : NAN);
  }
  return out;
}

// The slope of the least-squares line through (x, y).
double slope(const std::vector<double> &x, const std::vector<double> &y) {
  double mx = 0, my = 0;
  for (std::size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
  mx /= x.size();
  my /= y.size();
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
  }
  return sxy / sxx;
}

double mean(const std::vector<double> &v) {
  double s = 0;
  for (double x : v) s += x;
  return s / v.size();
}

}  // namespace

// The zonal pull against the gradient of its potential, GM J2 Rj^2 / r^3 P2(sin latitude),
// taken by central differences here, on an Earth turning about global +y and on two tilted
// ones: the pull lies about the body's own pole whichever way that points. Over the pole it
// is 3 J2 GM Rj^2 / r^4 outward, over the equator half that inward.
TEST_F(Gravity, TheZonalPullIsTheGradientOfTheJ2PotentialAboutTheBodysOwnPole) {
  struct Case {
    const char *name;
    bool tilted;
    double tilt;  // about global x, deg
  } cases[] = {{"upright", false, 0},
               {"tilted by the obliquity", true, 23.4392911},
               {"pole along global z", true, 90}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Body b;
    b.mass = 5.9722e24;
    b.radius = 6371000;
    b.j2 = 1.08263e-3;
    b.j2_radius = 6378137;
    b.orientation.tilted = c.tilted;
    b.orientation.axes = Mat3::rotation({1, 0, 0}, c.tilt * kDeg);
    const VECTOR3 pole = Mat3::rotation({1, 0, 0}, c.tilt * kDeg) * VECTOR3{0, 1, 0};
    const double k = b.gm() * b.j2 * b.j2_radius * b.j2_radius;
    auto potential = [&](VECTOR3 r) {
      const double d = length(r), s = dot(r, pole) / d;
      return k / (d * d * d) * (1.5 * s * s - 0.5);
    };
    // Points above the surface at several latitudes, the pole and the equator among them.
    const VECTOR3 east = Mat3::rotation({1, 0, 0}, c.tilt * kDeg) * VECTOR3{0, 0, 1};
    const VECTOR3 zero = Mat3::rotation({1, 0, 0}, c.tilt * kDeg) * VECTOR3{1, 0, 0};
    for (double lat : {90.0, 62.0, 35.3, 0.0, -40.0}) {
      const double lon = 30 * kDeg, d = 7.0e6, phi = lat * kDeg;
      const VECTOR3 up = zero * (std::cos(phi) * std::cos(lon)) +
                         east * (std::cos(phi) * std::sin(lon)) + pole * std::sin(phi);
      const VECTOR3 r = up * d;
      const double h = 10;
      const VECTOR3 gradient{
          (potential(r + VECTOR3{h, 0, 0}) - potential(r - VECTOR3{h, 0, 0})) / (2 * h),
          (potential(r + VECTOR3{0, h, 0}) - potential(r - VECTOR3{0, h, 0})) / (2 * h),
          (potential(r + VECTOR3{0, 0, h}) - potential(r - VECTOR3{0, 0, h})) / (2 * h)};
      const VECTOR3 a = zonal_gravity(b, r), law = gradient * -1;
      EXPECT_LT(length(a - law), 1e-6 * length(law)) << "latitude " << lat;
      const double unit = k / std::pow(d, 4);
      if (lat == 90) {
        EXPECT_NEAR(dot(a, up), 3 * unit, 1e-9 * unit);
      } else if (lat == 0) {
        EXPECT_NEAR(dot(a, up), -1.5 * unit, 1e-9 * unit);
      }
    }
  }
}

// The gravity that a flight integrates, at times between a step's start, middle and end (a
// vessel's own substeps) too: the pull of the bodies where they are at that time less their
// pull on the reference body's centre there, here the Sun's tide on a vessel about an Earth
// on its circular orbit, over a step of an hour.
TEST(FrameGravity, AtAnyTimeInTheStepItIsThePullLessThePullOnTheCentreWithTheBodiesThen) {
  Bodies bodies;
  bodies.push_back(std::make_unique<Body>());
  bodies.push_back(std::make_unique<Body>());
  Body &sun = *bodies[0], &earth = *bodies[1];
  sun.mass = 1.98847e30;
  sun.radius = 6.957e8;
  earth.mass = 5.9722e24;
  earth.radius = 6371000;
  earth.j2 = 1.08263e-3;
  earth.j2_radius = 6378137;
  earth.pos = {1.495978707e11, 0, 0};
  earth.vel = {0, 0, 29785.14};
  earth.parent = &sun;
  set_circular_orbit(earth, sun);
  const Ephemeris ephemeris{bodies, 60000, true};
  const double t0 = 5000, dt = 3600;
  FrameBodies frame(ephemeris, t0, dt);
  const VECTOR3 r{-4.0e6, 3.0e6, 4.1e6};
  for (double tau : {0.0, 0.3 * dt, dt / 2, 0.77 * dt, dt}) {
    SCOPED_TRACE(tau);
    std::vector<BodyMotion> then;
    ephemeris.at(t0 + tau, then);
    const VECTOR3 direct = gravity(bodies, then, 1, r) - gravity(bodies, then, 1, {0, 0, 0});
    const VECTOR3 to_sun = then[0].pos - then[1].pos;
    const double tide = sun.gm() * length(r) / std::pow(length(to_sun), 3);
    EXPECT_LT(length(frame.gravity(1, r, tau) - direct), 1e-6 * tide);
  }
}

namespace {

// A Sun, an oblate Earth with a tilted pole on its orbit about it, a Moon about the Earth and
// a small nucleus, all moving.
Bodies sun_earth_moon_nucleus() {
  Bodies bodies;
  auto add = [&](double mass, double radius, VECTOR3 pos, VECTOR3 vel, Body *parent) {
    bodies.push_back(std::make_unique<Body>());
    Body &b = *bodies.back();
    b.mass = mass, b.radius = radius, b.pos = pos, b.vel = vel, b.parent = parent;
    if (parent) set_circular_orbit(b, *parent);
    return &b;
  };
  Body *sun = add(1.98847e30, 6.957e8, {0, 0, 0}, {0, 0, 0}, nullptr);
  Body *earth = add(5.9722e24, 6371000, {1.495978707e11, 0, 0}, {0, 0, 29785.14}, sun);
  earth->j2 = 1.08263e-3;
  earth->j2_radius = 6378137;
  earth->orientation.tilted = true;
  earth->orientation.axes = equator_axes_of(unit(VECTOR3{0.1, 0.92, -0.39}));
  add(7.342e22, 1737400, earth->pos + VECTOR3{0, 0, 3.844e8}, earth->vel + VECTOR3{1022, 0, 0},
      earth);
  add(3.0e12, 2200, {0, 0, 2.3e11}, {-24021.41, 0, 0}, sun);
  return bodies;
}

}  // namespace

// Vessels that only coast, stepped together over arrays, end where their flights one by one
// end, to the bit; every other vessel is left to its flight. Each case flies a full set of lanes
// and a part of one, the vessels' states spread about its own.
TEST(CoastOverArrays, EachVesselEndsWithTheBitsOfItsOwnFlight) {
  const Bodies bodies = sun_earth_moon_nucleus();
  const Body *earth = bodies[1].get();
  const Ephemeris ephemeris{bodies, 60000, true};
  const double t0 = 5000;
  const double R = earth->radius;
  auto circular = [&](int ref, double r) { return std::sqrt(bodies[ref]->gm() / r); };
  // The height at which a vessel falling at speed v through a step of dt is just clear of
  // the Earth's surface, by the bound on every pull.
  auto reach = [&](double v, double dt) {
    return v * dt + FrameBodies(ephemeris, t0, dt).strongest_pull() * dt * dt;
  };
  struct Case {
    const char *what;
    int ref;
    VECTOR3 rpos, rvel;
    double dt;
    bool coasts;   // a plain coast
    bool stepped;  // the arrays step it (else they leave it to fly())
    VECTOR3 force{0, 0, 0}, vrot{0, 0, 0};
  };
  const double low = R + 3e5, high = 4.2e7, moon = 1737400 + 1e5;
  const Case cases[] = {
      {"low Earth orbit",
       1,
       {low, 0, 0},
       {0, 0.3 * circular(1, low), circular(1, low)},
       1,
       true,
       true},
      {"high Earth orbit",
       1,
       {0, 0.6 * high, 0.8 * high},
       {circular(1, high), 0, 0},
       10,
       true,
       true},
      {"about the Moon", 2, {moon, 0, 0}, {0, circular(2, moon), 0}, 2, true, true},
      {"about the nucleus", 3, {0, 2e4, 0}, {0.4, 0, 0.1}, 2, true, true},
      {"a tiny step", 1, {low, 0, 0}, {0, 0, circular(1, low)}, 1e-6, true, true},
      {"a spin of -0 kept as +0",
       1,
       {low, 0, 0},
       {0, 0, circular(1, low)},
       1,
       true,
       true,
       {0, 0, 0},
       {-0.0, 0, -0.0}},
      {"falling, just clear of the surface",
       1,
       {0, 0, R + reach(100, 1) + 1},
       {0, 0, -100},
       1,
       true,
       true},
      {"falling, just within reach of it",
       1,
       {0, 0, R + reach(100, 1) - 1},
       {0, 0, -100},
       1,
       false,
       true},
      {"a huge step", 1, {low, 0, 0}, {0, 0, circular(1, low)}, 1e5, false, true},
      {"burning", 1, {low, 0, 0}, {0, 0, circular(1, low)}, 1, false, true, {0, 0, 10}},
      {"turning", 1, {low, 0, 0}, {0, 0, circular(1, low)}, 1, false, true, {0, 0, 0}, {0, 0.1, 0}},
      {"a position not a number", 1, {NAN, 0, 0}, {0, 0, 1}, 1, false, false},
      {"inside the Earth", 1, {0, 0.5 * R, 0}, {0, 0, 10}, 1, false, false},
      {"at the Earth's centre", 1, {0, 0, 0}, {0, 0, 0}, 1, false, false},
  };
  auto bits = [](VECTOR3 v) {
    return std::vector<std::uint64_t>{std::bit_cast<std::uint64_t>(v.x),
                                      std::bit_cast<std::uint64_t>(v.y),
                                      std::bit_cast<std::uint64_t>(v.z)};
  };
  // A full set of lanes, and one with some of them empty.
  constexpr std::size_t kVessels = CoastLanes::kLanes + 22;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FrameBodies frame(ephemeris, t0, c.dt), single(ephemeris, t0, c.dt);
    std::vector<FlightInput> in(kVessels);
    CoastLanes lanes;
    lanes.begin(c.ref);
    for (std::size_t i = 0; i < kVessels; ++i) {
      FlightInput &f = in[i];
      f.ref = c.ref;
      f.state.rpos = c.rpos * (1 + 1e-9 * static_cast<double>(i));
      f.state.rvel = c.rvel * (1 - 1e-7 * static_cast<double>(i));
      f.state.vrot = c.vrot;
      f.burn = {c.force, {0, 0, 0}, 1000, 1000};
      EXPECT_EQ(plain_coast(f, single), c.coasts) << "vessel " << i;
      lanes.add(f, i);
      if (!lanes.full() && i + 1 < kVessels) continue;
      lanes.step(frame);
      for (std::size_t j = 0; j < lanes.size(); ++j) {
        const std::size_t k = lanes.id(j);
        ASSERT_EQ(lanes.stepped(j), c.stepped) << "vessel " << k;
        if (!c.coasts) continue;
        const FlightResult want = fly(in[k], single);
        const FlightResult got = coasted(lanes.input(j), lanes.rpos(j), lanes.rvel(j));
        ASSERT_FALSE(want.contact);
        ASSERT_EQ(bits(got.state.rpos), bits(want.state.rpos)) << "vessel " << k;
        ASSERT_EQ(bits(got.state.rvel), bits(want.state.rvel)) << "vessel " << k;
        ASSERT_EQ(bits(got.state.vrot), bits(want.state.vrot)) << "vessel " << k;
        ASSERT_EQ(bits(got.specific_force), bits(want.specific_force));
        ASSERT_EQ(std::memcmp(&got.state.orientation, &want.state.orientation, sizeof(Mat3)), 0);
      }
      lanes.clear();
    }
  }
}

// The bounds that stand in for a look at every body give the answers of that look: the nearest
// body, with the state as it converts it, and whether the path is clear of every surface. The
// cases lie on either side of where each answer changes.
TEST(SurfaceGaps, AnswerAsATestOfEveryBodyDoes) {
  const Bodies bodies = sun_earth_moon_nucleus();
  const Ephemeris ephemeris{bodies, 60000, true};
  const double t0 = 5000, R = bodies[1]->radius, moon_r = bodies[2]->radius;
  FrameBodies start(ephemeris, t0, 1);
  // Where the heights over the Earth and over the Moon are equal, on the line between them.
  const VECTOR3 to_moon = start.start()[2].pos - start.start()[1].pos;
  const double d = length(to_moon);
  const VECTOR3 equal = unit(to_moon) * ((d + R - moon_r) / 2);
  const double pull = start.strongest_pull();
  const double moon_speed = length(start.start()[2].vel - start.start()[1].vel);
  // On the line from the Earth to the Moon, h above the Moon's surface.
  auto short_of_moon = [&](double h) { return to_moon * (1 - (moon_r + h) / d); };
  struct Case {
    const char *what;
    int ref;
    VECTOR3 rpos, rvel;
    double dt = 1, cog_elev = 0;
  };
  const Case cases[] = {
      {"low Earth orbit", 1, {R + 3e5, 0, 0}, {0, 0, 7700}},
      {"nearer the Earth than the Moon by a kilometre", 1, equal - unit(to_moon) * 500, {}},
      {"nearer the Moon by a kilometre", 1, equal + unit(to_moon) * 500, {}},
      {"at the Moon, still about the Earth", 1, to_moon * 0.999, {0, 0, 100}},
      {"toward the Moon, within reach of it in the step", 1, to_moon * 0.99,
       unit(to_moon) * (0.011 * d), 1},
      {"toward the Moon, just short of its reach", 1, to_moon * 0.99,
       unit(to_moon) * ((0.01 * d - moon_r - 1e4 - pull) / 1), 1},
      {"a step long enough to reach the Moon", 1, {R + 3e5, 0, 0}, {0, 0, 7700}, 5e4},
      {"a centre of gravity high enough to reach the Moon", 1, {R + 3e5, 0, 0}, {}, 1, 4e8},
      {"a centre of gravity high enough to reach the Moon's surface alone",
       1,
       short_of_moon(2.1e6),
       {},
       1,
       2.2e6},
      // At 3 s the Moon's speed relative to the Earth carries it further than the pull.
      {"beyond the pull's reach from the Moon, within the Moon's approach",
       1,
       short_of_moon(pull * 9 + moon_speed * 1.5),
       {},
       3},
      {"a centre of gravity not a number", 1, {R + 3e5, 0, 0}, {}, 1, NAN},
      {"a centre of gravity below the ground", 1, {R + 3e5, 0, 0}, {}, 1, -1e3},
      {"just clear of the Earth", 1, {0, 0, R + 7700 + pull + 1}, {0, 0, -7700}},
      {"within reach of the Earth", 1, {0, 0, R + 7700 + pull - 1}, {0, 0, -7700}},
      {"about the nucleus", 3, {0, 2e4, 0}, {0.4, 0, 0.1}, 2},
      {"about no body", -1, start.start()[1].pos + VECTOR3{R + 3e5, 0, 0}, {0, 0, 7700}},
      {"a position not a number", 1, {NAN, 0, 0}, {0, 0, 1}},
      {"a speed not a number", 1, {R + 3e5, 0, 0}, {0, NAN, 0}},
  };
  auto same = [](VECTOR3 a, VECTOR3 b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FrameBodies frame(ephemeris, t0, c.dt);
    FlightState by_gaps, by_look;
    by_gaps.rpos = by_look.rpos = c.rpos;
    by_gaps.rvel = by_look.rvel = c.rvel;
    EXPECT_EQ(nearest_body(frame, c.ref, by_gaps),
              nearest_body(bodies, frame.start(), c.ref, by_look));
    EXPECT_TRUE(same(by_gaps.rpos, by_look.rpos) && same(by_gaps.rvel, by_look.rvel));
    EXPECT_EQ(clear_of_surfaces(frame, c.ref, c.cog_elev, c.rpos, c.rvel),
              clear_of_every_surface(frame, c.ref, c.cog_elev, c.rpos, c.rvel));
  }
}

// A vessel without a module, started from its elements, flown by the command for eight
// revolutions; the node read from the orbital elements of its telemetry, the line through it
// against the closed form of the secular J2 rate, -3/2 n J2 (R/p)^2 cos i, with the mean
// elements of the run. The Earth of the installation has J2; the physics tests' Earth is a
// point mass, whose node does not move.
TEST_F(OrbitNode, TurnsAtTheJ2RateAboutTheOblateEarthAndStandsStillAboutAPointMass) {
  const double j2 = 1.08263e-3, j2_radius = 6378137;
  struct Case {
    const char *name;
    double a, e, i;  // m, -, deg
    bool oblate;     // the installation's Earth, else the physics tests' point-mass one
  } cases[] = {
      {"prograde", 7.0e6, 0.001, 51.6, true},
      {"retrograde", 7.2e6, 0.01, 98.0, true},
      {"point_mass", 7.0e6, 0.001, 51.6, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const double period = 2 * kPi * std::sqrt(c.a * c.a * c.a / kEarthGm);
    const double until = std::round(8 * period);
    char elements[160];
    std::snprintf(elements, sizeof elements, "  ELEMENTS %.1f %.4f %.2f 30 0 0\n", c.a, c.e, c.i);
    write("orbit.scn", std::string("BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 60000\n"
                                   "END_ENVIRONMENT\nBEGIN_SHIPS\nProbe:Rocket/plain_rocket\n"
                                   "  STATUS Orbiting Earth\n") +
                           elements + "END\nEND_SHIPS\n");
    std::string roots = "--root " + std::string(VK_ROOT);
    if (!c.oblate) {
      // A root of its own ahead of the build tree, whose solar system is the point-mass Earth.
      std::filesystem::create_directories(path("point_mass/Config"));
      std::filesystem::copy_file(std::string(VK_PHYSICS_ROOT) + "/Config/Earth.cfg",
                                 path("point_mass/Config/Sol.cfg"),
                                 std::filesystem::copy_options::overwrite_existing);
      roots = "--root " + path("point_mass") + " " + roots;
    }
    Result r = vesselhost(roots + " run " + path("orbit.scn") + " --dt 1 --until " +
                          std::to_string(until) + " --quiet --telemetry " + path("orbit.csv") +
                          " --every 60 --columns t,semi_major_axis,eccentricity,inclination,"
                          "ascending_node");
    ASSERT_EQ(r.status, 0) << r.output;
    auto cols = csv_columns(read("orbit.csv"), {"t_s", "semi_major_axis_m", "eccentricity",
                                                "inclination_deg", "ascending_node_deg"});
    std::vector<double> &t = cols[0], &node = cols[4];
    ASSERT_GT(t.size(), 700u);
    for (std::size_t k = 1; k < node.size(); ++k)  // unwrapped through 0 and 360
      node[k] -= 360 * std::round((node[k] - node[k - 1]) / 360);
    const double a = mean(cols[1]), e = mean(cols[2]), i = mean(cols[3]) * kDeg;
    const double rate = slope(t, node) * kDeg;  // rad/s
    const double n = std::sqrt(kEarthGm / (a * a * a)), p = a * (1 - e * e);
    const double law = -1.5 * n * j2 * std::pow(j2_radius / p, 2) * std::cos(i);
    std::printf(
        "[ figure ] %s orbit, a %.0f m, e %.4f, i %.2f deg, %.0f s: node %.6f deg/day, "
        "J2 closed form %.6f deg/day (ratio %.5f)\n",
        c.name, a, e, i / kDeg, until, rate / kDeg * 86400, law / kDeg * 86400, rate / law);
    RecordProperty(std::string(c.name) + "_node_rate_ratio", std::to_string(rate / law));
    if (c.oblate)
      EXPECT_NEAR(rate / law, 1, 0.01);
    else
      EXPECT_LT(std::fabs(rate / law), 1e-4);
  }
}

// A vessel in low orbit about the Earth, flown beside another body, and again about the
// Earth alone: the difference of the two paths over a short time is half the other body's
// tidal acceleration times the time squared. On the line between the bodies the tide pulls
// away from the Earth, 2 GM r / d^3 to first order in r / d; across the line it presses toward
// the Earth, GM r / d^3. The whole pull of the other body (GM / d^2, some thirty times larger
// for the Moon, and toward it on both sides) would be the Earth's own acceleration counted on
// the vessel. The Moon stands still beside a still Earth; the Sun is the centre of the
// Earth's circular orbit, a body of the system file's simple kind.
TEST_F(Gravity, AnotherBodysTideStretchesALowOrbitAlongTheLineBetweenTheBodies) {
  const double r = 6.771e6, speed = std::sqrt(kEarthGm / r), t = 20;
  struct Case {
    const char *name;
    const char *system, *other;
    VECTOR3 at, vel;  // the vessel's place and velocity about the Earth (unit vectors)
    double along;     // the first-order tide along the place's direction, GM r / d^3
  } cases[] = {
      {"toward the Moon", "Tide", "Moon", {1, 0, 0}, {0, 0, 1}, 2},
      {"beyond the Earth from the Moon", "Tide", "Moon", {-1, 0, 0}, {0, 1, 0}, 2},
      {"across the Earth-Moon line", "Tide", "Moon", {0, 0, 1}, {1, 0, 0}, -1},
      {"toward the Sun", "Orbits", "Sun", {-1, 0, 0}, {0, 0, 1}, 2},
      {"across the Earth-Sun line", "Orbits", "Sun", {0, 1, 0}, {0, 0, 1}, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    VECTOR3 end[2], other{0, 0, 0};  // the other body from the Earth's centre at the start
    double gm = 0;
    for (int with = 0; with < 2; ++with) {
      flight_world(false, with ? c.system : "Earth");
      Body &earth = *world().find_body("Earth");
      if (with) {
        const Body &o = *world().find_body(c.other);
        other = o.pos - earth.pos;
        gm = Body::kGravitationalConstant * o.mass;
      }
      const Vessel &v = world().add_vessel("Low", "Fixture/fixture_vessel");
      world().place_flying(v, earth, c.at * r, c.vel * speed);
      for (int k = 0; k < 20; ++k) world().step(t / 20);
      ASSERT_EQ(v.state().ref, &earth);
      end[with] = v.state().rpos;
    }
    const VECTOR3 moved = end[1] - end[0];
    const VECTOR3 tide = moved * (2 / (t * t));
    // The tide of point masses exactly, at the vessel's start.
    const VECTOR3 p = c.at * r, to_other = other - p;
    const double d = length(other);
    const VECTOR3 exact =
        to_other * (gm / std::pow(length(to_other), 3)) - other * (gm / (d * d * d));
    const double first_order = c.along * gm * r / (d * d * d);
    std::printf(
        "[ figure ] tide %s, r %.0f km: %.4e m/s^2 along the place, exact %.4e, closed form "
        "%.4e (%+.2f %%); across %.2e\n",
        c.name, r / 1000, dot(tide, c.at), dot(exact, c.at), first_order,
        100 * (dot(tide, c.at) / first_order - 1), length(tide - c.at * dot(tide, c.at)));
    EXPECT_NEAR(dot(tide, c.at), dot(exact, c.at), 0.01 * std::fabs(dot(exact, c.at)));
    // The first-order form holds to its next term, 3/2 r / d of it on the line.
    EXPECT_NEAR(dot(tide, c.at), first_order, 0.03 * std::fabs(first_order));
    EXPECT_LT(length(tide - exact), 0.02 * length(exact));
  }
}
