// The flight data against physical laws: what an accelerometer reads in free fall, at rest
// and under thrust; the elements of a circular orbit; the speed of sound of the standard
// atmosphere; the angles of a velocity and of an attitude against the local horizon.
#include <cmath>

#include "host/physics/geometry.h"
#include "host/world/flight_data.h"
#include "tests/physics/flight_test.h"

using namespace vk::host;
using vk::kPi;

namespace {

class FlightData : public vk::test::FlightTest {
 protected:
  double read(const Vessel &v, std::string_view name) {
    return value(world(), v, *quantity_named(name));
  }
  // The Earth's centre is the global origin and its rotation angle 0 at the start: at +x lie
  // latitude 0 and longitude 0, where up is +x, east +z and north +y.
  Body &earth() { return *world().find_body("Earth"); }
};

constexpr double kR = 6371000, kGM = 6.67430e-11 * 5.9722e24;

TEST_F(FlightData, LoadFactorIsWhatAnAccelerometerOnBoardReads) {
  flight_world(false);
  const Vessel &coasting = world().add_vessel("Coasting", "Fixture/fixture_vessel");
  const Vessel &thrusting = world().add_vessel("Thrusting", "Fixture/fixture_vessel");
  const Vessel &equator = world().add_vessel("Equator", "Fixture/fixture_vessel");
  const Vessel &pole = world().add_vessel("Pole", "Fixture/fixture_vessel");
  const double r = kR + 400000, v = std::sqrt(kGM / r);
  place(coasting, earth(), {r, 0, 0}, {0, 0, v}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1});
  // Far above the air, its engine (1000 N along its z axis) pushing along the orbit.
  place(thrusting, earth(), {0, 0, r}, {-v, 0, 0}, {0, 1, 0}, {0, 0, -1}, {-1, 0, 0});
  thrusting.object->SetThrusterGroupLevel(THGROUP_MAIN, 1);
  world().place_landed(equator, earth(), 0, 0, 0);
  world().place_landed(pole, earth(), 0, kPi / 2, 0);
  const double m0 = thrusting.mass();
  world().step(0.1);
  const double m1 = thrusting.mass();

  // Gravity alone: free fall reads nothing.
  EXPECT_EQ(read(coasting, "load_factor"), 0);
  // The thrust over the mass, averaged over the step in which the mass falls linearly: the
  // mean of 1 / m is ln(m0 / m1) / (m0 - m1).
  EXPECT_NEAR(read(thrusting, "load_factor"),
              1000 * std::log(m0 / m1) / (m0 - m1) / kStandardGravity, 1e-12);
  // At rest on the ground: the ground holds the vessel against gravity, less what the turning
  // surface's circle takes at the equator; about 1.
  const double w = 2 * kPi / 86164.0905, rp = length(pole.state().rpos),
               re = length(equator.state().rpos);
  EXPECT_NEAR(read(pole, "load_factor"), kGM / (rp * rp) / kStandardGravity, 1e-9);
  EXPECT_NEAR(read(equator, "load_factor"), (kGM / (re * re) - w * w * re) / kStandardGravity,
              1e-9);
  EXPECT_NEAR(read(equator, "load_factor"), 1, 0.005);
}

TEST_F(FlightData, CircularOrbitHasItsRadiusAsSemiMajorAxisAndKeplersPeriod) {
  flight_world(false);
  const double r = kR + 400000, v = std::sqrt(kGM / r);
  struct Case {
    double inclination;  // deg
  } cases[] = {{0}, {51.6}, {98}};
  for (const Case &c : cases) {
    const Vessel &s =
        world().add_vessel("S" + std::to_string(&c - cases), "Fixture/fixture_vessel");
    // Eastward (+z) at the ascending node on +x, tilted toward the north (+y).
    const double i = c.inclination * kPi / 180;
    place(s, earth(), {r, 0, 0}, {0, v * std::sin(i), v * std::cos(i)}, {0, -1, 0}, {1, 0, 0},
          {0, 0, 1});
    EXPECT_NEAR(read(s, "semi_major_axis"), r, 1e-6 * r) << c.inclination;
    EXPECT_NEAR(read(s, "eccentricity"), 0, 1e-9) << c.inclination;
    EXPECT_NEAR(read(s, "inclination"), c.inclination, 1e-9) << c.inclination;
    EXPECT_NEAR(read(s, "period"), 2 * kPi * std::sqrt(r * r * r / kGM), 1e-3) << c.inclination;
    EXPECT_NEAR(read(s, "periapsis_altitude"), 400000, 0.01) << c.inclination;
    EXPECT_NEAR(read(s, "apoapsis_altitude"), 400000, 0.01) << c.inclination;
    if (c.inclination > 0) {
      EXPECT_NEAR(read(s, "ascending_node"), 0, 1e-9) << c.inclination;
    }
  }
}

TEST_F(FlightData, MachOneAtTheStandardAtmospheresSpeedOfSound) {
  flight_world(false);
  // The 1976 standard's temperatures and speeds of sound, in its isothermal layers (it gives
  // no speed of sound above 86 km, where the air's make-up changes).
  struct Case {
    double altitude, temperature, sound;
  } cases[] = {{15000, 216.65, 295.069},
               {49000, 270.65, 329.799},
               {88000, 186.8673, NAN},
               {115000, 300, NAN}};
  for (const Case &c : cases) {
    const Vessel &v =
        world().add_vessel("V" + std::to_string(&c - cases), "Fixture/fixture_vessel");
    const VECTOR3 p{kR + c.altitude, 0, 0};
    const double speed = std::isnan(c.sound) ? 100 : c.sound;
    place(v, earth(), p, air_velocity(earth(), p) + VECTOR3{0, speed, 0}, {0, 0, 1}, {1, 0, 0},
          {0, 1, 0});
    EXPECT_NEAR(read(v, "temperature"), c.temperature, 1e-3) << c.altitude;
    if (std::isnan(c.sound)) continue;
    EXPECT_NEAR(read(v, "speed_of_sound"), c.sound, 0.005) << c.altitude;
    EXPECT_NEAR(read(v, "mach"), 1, 2e-5) << c.altitude;
  }
  // Above the air's top there is no sound.
  const Vessel &high = world().add_vessel("High", "Fixture/fixture_vessel");
  place(high, earth(), {kR + 300000, 0, 0}, {0, 0, 7700}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1});
  EXPECT_TRUE(std::isnan(read(high, "mach")));
  EXPECT_EQ(read(high, "density"), 0);
}

TEST_F(FlightData, TableAtmosphereHasADensityButNoTemperature) {
  flight_world(false, "Air");
  const Vessel &v = world().add_vessel("V", "Fixture/fixture_vessel");
  Body &tunnel = *world().find_body("Tunnel");
  place(v, tunnel, {1000000 + 5000, 0, 0}, {0, 100, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0});
  EXPECT_NEAR(read(v, "density"), 3.1e-4, 1e-12);
  EXPECT_NEAR(read(v, "dynamic_pressure"), 0.5 * 3.1e-4 * 100 * 100, 1e-9);
  EXPECT_TRUE(std::isnan(read(v, "temperature")));
  EXPECT_TRUE(std::isnan(read(v, "mach")));
}

TEST_F(FlightData, FlightPathAngleAndHeadingOfTheVelocityOverTheGround) {
  flight_world(false);
  struct Case {
    VECTOR3 over_ground;  // up (+x), north (+y), east (+z)
    double angle, heading;
  } cases[] = {
      {{100, 0, 0}, 90, NAN},
      {{-100, 0, 0}, -90, NAN},
      {{0, 100, 0}, 0, 0},
      {{0, 0, 100}, 0, 90},
      {{0, -100, 0}, 0, 180},
      {{100, 0, -100}, 45, 270},
      {{-50, -std::sqrt(3750.0), std::sqrt(3750.0)}, -30, 135},
  };
  const VECTOR3 p{kR + 10000, 0, 0};
  for (const Case &c : cases) {
    const Vessel &v =
        world().add_vessel("V" + std::to_string(&c - cases), "Fixture/fixture_vessel");
    place(v, earth(), p, air_velocity(earth(), p) + c.over_ground, {0, -1, 0}, {1, 0, 0},
          {0, 0, 1});
    EXPECT_NEAR(read(v, "flight_path_angle"), c.angle, 1e-9) << v.name;
    if (!std::isnan(c.heading)) {
      EXPECT_NEAR(read(v, "velocity_heading"), c.heading, 1e-9) << v.name;
    }
    EXPECT_NEAR(read(v, "ground_speed"), length(c.over_ground), 1e-9) << v.name;
    EXPECT_NEAR(read(v, "vertical_speed"), c.over_ground.x, 1e-9) << v.name;
  }
}

TEST_F(FlightData, AttitudeAgainstTheLocalHorizon) {
  flight_world(false);
  const double s = std::sqrt(0.5);
  struct Case {
    const char *name;
    VECTOR3 x, y, z;  // the vessel's axes: right, up, forward
    double pitch, bank, heading;
  } cases[] = {
      // Level, nose north: up along +x (the local vertical).
      {"level north", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 0, 0, 0},
      {"level east", {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, 0, 0, 90},
      // Nose 45 degrees above the horizon, toward the north.
      {"climbing north", {0, 0, 1}, {s, -s, 0}, {s, s, 0}, 45, 0, 0},
      // Nose north, rolled 30 degrees with the right side down.
      {"banked north", {-0.5, 0, std::sqrt(0.75)}, {std::sqrt(0.75), 0, 0.5}, {0, 1, 0}, 0, 30, 0},
  };
  for (const Case &c : cases) {
    const Vessel &v =
        world().add_vessel("V" + std::to_string(&c - cases), "Fixture/fixture_vessel");
    const VECTOR3 p{kR + 10000, 0, 0};
    place(v, earth(), p, air_velocity(earth(), p), c.x, c.y, c.z, {0.1, 0, 0});
    EXPECT_NEAR(read(v, "pitch"), c.pitch, 1e-9) << c.name;
    EXPECT_NEAR(read(v, "bank"), c.bank, 1e-9) << c.name;
    EXPECT_NEAR(read(v, "heading"), c.heading, 1e-9) << c.name;
    EXPECT_NEAR(read(v, "rate_x"), 0.1 / (kPi / 180), 1e-9) << c.name;
    // The quaternion turns the vessel's forward axis into the global direction of its nose.
    const Quat q{read(v, "quat_w"), read(v, "quat_x"), read(v, "quat_y"), read(v, "quat_z")};
    const double n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    EXPECT_NEAR(n, 1, 1e-12) << c.name;
    const VECTOR3 nose{2 * (q.x * q.z + q.w * q.y), 2 * (q.y * q.z - q.w * q.x),
                       1 - 2 * (q.x * q.x + q.y * q.y)};
    EXPECT_NEAR(length(nose - c.z), 0, 1e-12) << c.name;
  }
  // Landed: the heading it was put down with, level on the ground.
  const Vessel &landed = world().add_vessel("Landed", "Fixture/fixture_vessel");
  world().place_landed(landed, earth(), 0.3, 0.6, 30 * kPi / 180);
  EXPECT_NEAR(read(landed, "heading"), 30, 1e-9);
  EXPECT_NEAR(read(landed, "pitch"), 0, 1e-9);
  EXPECT_NEAR(read(landed, "bank"), 0, 1e-9);
  EXPECT_NEAR(read(landed, "latitude"), 0.6 / (kPi / 180), 1e-9);
  EXPECT_NEAR(read(landed, "longitude"), 0.3 / (kPi / 180), 1e-9);
}

TEST_F(FlightData, AnimationByIndexAndByTheNameOfWhatItMoves) {
  flight_world(false);
  const Vessel &v = world().add_vessel("V", "Fixture/fixture_vessel");
  v.object->SetAnimation(0, 0.4);
  EXPECT_EQ(animation_name(v, 0), "flap");  // the mesh group "flap"
  EXPECT_EQ(read(v, "anim_0"), 0.4);
  EXPECT_EQ(read(v, "anim_flap"), 0.4);
  EXPECT_TRUE(std::isnan(read(v, "anim_1")));
  EXPECT_TRUE(std::isnan(read(v, "anim_rudder")));
  for (const char *bad : {"anim_", "anim_1x-", "altitud", "", "anim_-1"})
    EXPECT_FALSE(quantity_named(bad)) << bad;
}

TEST_F(FlightData, ABodysDirectionIsSeenInTheVesselsOwnAxes) {
  flight_world(false);
  const Vessel &ahead = world().add_vessel("Ahead", "Fixture/fixture_vessel");
  const Vessel &aside = world().add_vessel("Aside", "Fixture/fixture_vessel");
  // Above longitude 0 (up +x), its z axis pointing down at the Earth: the Earth straight ahead.
  place(ahead, earth(), {kR + 400000, 0, 0}, {0, 0, 7600}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0});
  // Above longitude 90 east (up +z), its x axis pointing up: the Earth along its -x axis.
  place(aside, earth(), {0, 0, kR + 400000}, {7600, 0, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0});
  struct Case {
    const Vessel &v;
    VECTOR3 expected;
  };
  for (const Case &c : {Case{ahead, {0, 0, 1}}, Case{aside, {-1, 0, 0}}}) {
    EXPECT_NEAR(read(c.v, "dir_Earth_x"), c.expected.x, 1e-12) << c.v.name;
    EXPECT_NEAR(read(c.v, "dir_Earth_y"), c.expected.y, 1e-12) << c.v.name;
    EXPECT_NEAR(read(c.v, "dir_Earth_z"), c.expected.z, 1e-12) << c.v.name;
  }
  EXPECT_TRUE(std::isnan(read(ahead, "dir_Vulcan_x")));
  EXPECT_EQ(quantity_named("dir_Earth_z")->column(), "dir_Earth_z");
  for (const char *bad : {"dir_Earth", "dir__x", "dir_Earth_w"})
    EXPECT_FALSE(quantity_named(bad)) << bad;
}

}  // namespace
