// The Earth of the published models in the host's world: where the Earth and the Moon are on
// a date, and where a place of a latitude and longitude stands, against the almanacs.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/physics/geometry.h"
#include "host/world/world_impl.h"
#include "tests/support/test_world.h"

using namespace vk::host;
using vk::kPi;

namespace {

constexpr double kDeg = kPi / 180;

class RealEarth : public vk::test::WorldTest {
 protected:
  // A world with motion on the date, a vessel landed at a longitude and latitude (degrees).
  World &landed_on(double mjd, double lon, double lat) {
    return landed_on_earth(mjd, "A:Fixture/fixture_vessel", lon, lat);
  }
  VECTOR3 up(const char *vessel) {
    VECTOR3 u;
    world().vessel(vessel).object->GlobalRot({0, 1, 0}, u);
    return u;
  }
};

// A global direction in the equatorial axes of J2000: the global frame is the ecliptic of
// J2000 with y and z swapped, and the equator lies tilted by the obliquity about the equinox.
VECTOR3 equatorial(VECTOR3 g) {
  const double e = 23.4392911 * kDeg;
  const VECTOR3 ecliptic{g.x, g.z, g.y};
  return {ecliptic.x, std::cos(e) * ecliptic.y - std::sin(e) * ecliptic.z,
          std::sin(e) * ecliptic.y + std::cos(e) * ecliptic.z};
}

}  // namespace

TEST_F(RealEarth, TheEarthAndTheMoonAreWhereTheAlmanacsPutThem) {
  // Distances at a published perihelion and lunar perigee (km), from the world's bodies.
  struct Case {
    const char *what, *body;
    double mjd, km, within;
  } cases[] = {
      {"perihelion 2020-01-05 07:48", "Sun", 58853.325, 147091144, 50},
      {"perigee 2016-11-14 11:22", "Moon", 57706.47361, 356509, 10},
  };
  for (const Case &c : cases) {
    landed_on(c.mjd, 0, 0);
    const Body &earth = *world().find_body("Earth"), &other = *world().find_body(c.body);
    EXPECT_NEAR(length(other.pos - earth.pos) / 1000, c.km, c.within) << c.what;
  }
  // Flying on, the Earth falls toward the Sun: an hour of frames moves it as the Sun's pull
  // (its published gravitational parameter) says, 38 km off the straight line, within the
  // 0.2 km of the Moon's pull on it.
  landed_on(58853.325, 0, 0);
  const Body &earth = *world().find_body("Earth");
  const VECTOR3 p0 = earth.pos, v0 = earth.vel;
  const VECTOR3 pull = p0 * (-1.32712440018e20 / std::pow(length(p0), 3));
  world().run_until(3600, 10);
  EXPECT_NEAR(length(earth.pos - (p0 + v0 * 3600 + pull * (3600 * 3600 / 2.0))), 0, 400);
}

TEST_F(RealEarth, APlaceStandsWhereSiderealTimeAndTheObliquityPutIt) {
  // Greenwich mean sidereal time: 18.697374558 h + 24.06570982441908 h a day from 2000
  // January 1, 12h UT1, the published formula; the right ascension of longitude 0 on the
  // equator is that angle, within the nutation, UT1 - UTC and a year's precession of the
  // equinox (0.03 degrees).
  for (double day : {0.0, 170.5, 300.25}) {
    SCOPED_TRACE(day);
    const double gmst = std::fmod(18.697374558 + 24.06570982441908 * day, 24) * 15;
    landed_on(51544.5 + day, 0, 0);
    const VECTOR3 q = equatorial(up("A"));
    EXPECT_NEAR(std::remainder(std::atan2(q.y, q.x) / kDeg - gmst, 360), 0, 0.03);
    EXPECT_NEAR(std::asin(q.z) / kDeg, 0, 0.02);
    // 90 degrees east, and the north pole, tilted by the obliquity from the ecliptic's.
    landed_on(51544.5 + day, 90, 0);
    const VECTOR3 east = equatorial(up("A"));
    EXPECT_NEAR(std::remainder(std::atan2(east.y, east.x) / kDeg - gmst - 90, 360), 0, 0.03);
    landed_on(51544.5 + day, 0, 90);
    EXPECT_NEAR(std::acos(up("A").y) / kDeg, 23.4392911, 0.02);
  }
}

TEST_F(RealEarth, EachStepStartsFromTheBodiesTheEphemerisGivesToTheBit) {
  // A step starts from the bodies where the last one ended while no body changed since. The
  // path of a vessel in orbit must be the same to the bit as when every step places its bodies
  // anew (a Sun at -0 instead of 0: a change of its numbers' bits that moves nothing), and the
  // bodies after each frame must be the ephemeris's at that time, over frames of both kinds,
  // across the published paths' hours.
  auto fly = [&](bool anew) {
    World &w = landed_on(58853.325, -80.6, 28.6);
    Body &earth = *w.find_body("Earth");
    const Vessel &v = w.add_vessel("Orbiter", "Fixture/fixture_vessel");
    w.place_flying(v, earth, {7e6, 0, 0}, {0, 1000, 7400}, {0, 0, 0}, {0, 0, 0});
    World::Impl &impl = *current_impl();
    int frames = 0;
    auto check = [&] {
      ++frames;
      std::vector<BodyMotion> fresh;
      Ephemeris{impl.registry.bodies(), impl.clock.start_mjd, true}.at(w.sim_time(), fresh);
      const auto &bodies = impl.registry.bodies();
      ASSERT_EQ(fresh.size(), bodies.size());
      for (std::size_t i = 0; i < fresh.size(); ++i) {
        const Body &b = *bodies[i];
        SCOPED_TRACE(b.name + " at " + std::to_string(w.sim_time()));
        EXPECT_EQ(std::memcmp(&b.pos, &fresh[i].pos, sizeof b.pos), 0);
        EXPECT_EQ(std::memcmp(&b.vel, &fresh[i].vel, sizeof b.vel), 0);
        EXPECT_EQ(std::memcmp(&impl.step_buffers.now[i].acc, &fresh[i].acc, sizeof b.pos), 0);
        EXPECT_EQ(std::memcmp(&b.orientation.axes, &fresh[i].orientation.axes, sizeof(Mat3)), 0);
        EXPECT_EQ(b.orientation.angle, fresh[i].orientation.angle);
      }
    };
    for (double t = 0.7; t < 9000; t = t * 1.9 + 13.1) {
      if (anew) w.find_body("Sun")->pos.y = -0.0;
      w.step(t / 7);
      check();
      if (anew) w.find_body("Sun")->pos.y = -0.0;
      w.step_until(w.sim_time() + t / 3);
      check();
    }
    EXPECT_GE(frames, 20);
    return std::pair{v.state().rpos, v.state().rvel};
  };
  const auto [kept_pos, kept_vel] = fly(false);
  const auto [anew_pos, anew_vel] = fly(true);
  EXPECT_EQ(std::memcmp(&kept_pos, &anew_pos, sizeof kept_pos), 0);
  EXPECT_EQ(std::memcmp(&kept_vel, &anew_vel, sizeof kept_vel), 0);
  EXPECT_GT(length(kept_pos - VECTOR3{7e6, 0, 0}), 1e6) << "the orbiter flew";
}
