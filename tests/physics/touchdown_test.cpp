// Meeting the surface: an impactor at 10 km/s strikes it where its path meets it and never
// below it, a touchdown says how hard and where, and a rocket on its pad stays there until
// its thrust beats its weight.
#include <cmath>
#include <cstdio>
#include <optional>

#include "host/physics/geometry.h"
#include "tests/physics/flight_test.h"

using namespace vk::host;
using vk::test::kPi;

namespace {

class Touchdown : public vk::test::FlightTest {
 protected:
  void SetUp() override {
    FlightTest::SetUp();
    flight_world();
  }
  // Records every landed, impact and liftoff event.
  void listen() {
    world().on_event([this](const Event &e) {
      if (e.type == "landed" || e.type == "impact" || e.type == "liftoff") events.push_back(e);
    });
  }
  // An event's field as a number.
  static double field(const Event &e, const std::string &key) {
    for (const auto &[k, v] : e.fields())
      if (k == key) return std::stod(v);
    ADD_FAILURE() << e.type.name() << " has no field " << key;
    return NAN;
  }
  std::vector<Event> events;
};

// Direction from a body's centre to the surface point at longitude and latitude, with the
// body unturned.
VECTOR3 surface_direction(double lon, double lat) {
  return {std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)};
}

double rotation_at(const Body &b, double t) {
  return b.rotation_offset + 2 * kPi * t / b.rotation_period;
}

}  // namespace

TEST_F(Touchdown, ImpactAt10KmPerSecondLandsWhereItsPathMeetsTheSurface) {
  struct Case {
    const char *body;
    double frame;      // s
    double height;     // start above the surface, m
    double slant;      // path from the vertical, rad
    double cog_elev;   // m
    double tolerance;  // on the surface point, m
  } cases[] = {
      {"Earth", 0.1, 5000, 0, 0, 0.5},
      {"Earth", 0.1, 5000, kPi / 3, 1.5, 0.5},
      {"Nucleus", 0.1, 5000, 0, 0, 0.5},
      {"Nucleus", 0.1, 2000, kPi / 6, 0.5, 0.5},
      // Further in a frame than the nucleus is wide: the path passes right through it.
      {"Nucleus", 1.0, 800, 0, 0, 0.5},
      {"Nucleus", 1.0, 300, 0.9, 0, 0.5},
  };
  for (const Case &c : cases) {
    flight_world(true, std::string(c.body) == "Earth" ? "Earth" : "Orbits");
    listen();
    events.clear();
    Body &body = *world().find_body(c.body);
    const Vessel &v = world().add_vessel("Impactor", "Fixture/fixture_vessel");
    v.object->SetCOG_elev(c.cog_elev);
    const VECTOR3 up = unit({1, 0.5, 0.3}), across = unit(cross(up, {0, 1, 0}));
    const VECTOR3 p0 = up * (body.radius + c.height);
    const VECTOR3 vel = (up * -std::cos(c.slant) + across * std::sin(c.slant)) * 10000;
    world().place_flying(v, body, p0, vel);

    // Where the path, bent by the gravity at its start, meets the sphere of the centre of
    // gravity, and when.
    const double rc = body.radius + c.cog_elev;
    const VECTOR3 g = p0 * (-body.gm() / std::pow(length(p0), 3));
    auto at = [&](double t) { return p0 + vel * t + g * (t * t / 2); };
    double early = 0, late = 0;
    while (length(at(late)) > rc) early = late, late += 1e-3;
    for (int i = 0; i < 100; ++i) {
      double t = (early + late) / 2;
      (length(at(t)) > rc ? early : late) = t;
    }
    const VECTOR3 hit = at(early);
    const double lon_expected = std::atan2(hit.z, hit.x) - rotation_at(body, early);
    const double lat_expected = std::asin(hit.y / length(hit));
    // The velocity there against the turning ground, down through it and along it.
    const VECTOR3 up_hit = unit(hit), ground = air_velocity(body, hit);
    const VECTOR3 against_ground = vel + g * early - ground;
    const double sink_expected = -dot(against_ground, up_hit);
    const double along_expected = length(against_ground + up_hit * sink_expected);

    for (int i = 0; i < 10 && !v.state().landed; ++i) {
      world().step(c.frame);
      ASSERT_GE(v.object->GetAltitude(), c.cog_elev - 1e-6) << c.body << " frame " << i;
    }
    ASSERT_TRUE(v.state().landed) << c.body;
    EXPECT_EQ(v.state().ref, &body);
    EXPECT_NEAR(v.object->GetAltitude(), c.cog_elev, 1e-6);
    double lon, lat, rad;
    oapiGetEquPos(v.handle(), &lon, &lat, &rad);
    double miss =
        rc * length(surface_direction(lon, lat) - surface_direction(lon_expected, lat_expected));
    std::printf(
        "[ figure ] 10 km/s impact on %s (%.0f degrees from vertical, frames of %g s): "
        "%.2e m from where the path meets the surface, altitude %.9f m\n",
        c.body, c.slant * 180 / kPi, c.frame, miss, v.object->GetAltitude());
    EXPECT_LT(miss, c.tolerance) << c.body;
    // Far above any class's limit: an impact, saying how hard and where.
    ASSERT_EQ(events.size(), 1u);
    const Event &e = events[0];
    EXPECT_EQ(e.type.name(), "impact");
    EXPECT_EQ(e.vessel, "Impactor");
    EXPECT_EQ(e.detail.rfind(std::string("struck ") + c.body + " at ", 0), 0u) << e.detail;
    EXPECT_NE(e.detail.find(", faster than its 10 m/s ("), std::string::npos) << e.detail;
    EXPECT_EQ(e.fields()[0], (std::pair<std::string, std::string>{"body", c.body}));
    EXPECT_NEAR(field(e, "longitude"), lon / kPi * 180, 1e-9);
    EXPECT_NEAR(field(e, "latitude"), lat / kPi * 180, 1e-9);
    EXPECT_NEAR(field(e, "vertical_speed"), sink_expected, 0.05) << c.body;
    EXPECT_NEAR(field(e, "horizontal_speed"), along_expected, 0.05) << c.body;
    EXPECT_NEAR(field(e, "speed"), std::hypot(sink_expected, along_expected), 0.05) << c.body;
    EXPECT_EQ(field(e, "limit"), 10);
    // It stays there, turning with the body.
    for (int i = 0; i < 20; ++i) world().step(c.frame);
    EXPECT_TRUE(v.state().landed);
    EXPECT_NEAR(v.object->GetAltitude(), c.cog_elev, 1e-6);
    double lon2, lat2;
    oapiGetEquPos(v.handle(), &lon2, &lat2, &rad);
    EXPECT_NEAR(lon2, lon, 1e-12);
    EXPECT_NEAR(lat2, lat, 1e-12);
    EXPECT_EQ(events.size(), 1u);
  }
}

TEST_F(Touchdown, VesselPlacedBelowTheSurfaceComesToRestOnIt) {
  listen();
  Body &earth = *world().find_body("Earth");
  const Vessel &v = world().add_vessel("Mole", "Fixture/fixture_vessel");
  const VECTOR3 below{0, 0, earth.radius - 40};
  world().place_flying(v, earth, below, air_velocity(earth, below));
  world().step(0.1);
  ASSERT_TRUE(v.state().landed);
  EXPECT_NEAR(v.object->GetAltitude(), 0, 1e-6);
  double lon, lat, rad;
  oapiGetEquPos(v.handle(), &lon, &lat, &rad);
  EXPECT_NEAR(lat, 0, 1e-12);
  EXPECT_NEAR(lon, kPi / 2, 1e-12);  // straight above where it was, at rotation 0
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type.name(), "landed");  // moving with the ground: no speed against it
  EXPECT_NEAR(field(events[0], "vertical_speed"), 0, 1e-6);
  EXPECT_NEAR(field(events[0], "horizontal_speed"), 0, 1e-6);
}

TEST_F(Touchdown, FasterThanTheClassLimitIsAnImpactAndTheVesselStillComesToRest) {
  // The fixture vessel's class file names no limit (10 m/s by default); the drag body's
  // allows 3 m/s. Each comes down onto the airless nucleus 5 m below, from a speed against
  // the ground that the nucleus's faint pull barely changes, down and along the ground.
  struct Case {
    const char *cls;
    double sink, along;  // m/s
    const char *type;
  } cases[] = {
      {"Fixture/fixture_vessel", 9, 3, "landed"},  // 9.49 m/s
      {"Fixture/fixture_vessel", 9, 5, "impact"},  // 10.30 m/s
      {"Physics/drag_body", 2.4, 1.7, "landed"},   // 2.94 m/s
      {"Physics/drag_body", 2.4, 1.9, "impact"},   // 3.06 m/s
  };
  for (const Case &c : cases) {
    flight_world(false, "Orbits");
    listen();
    events.clear();
    Body &nucleus = *world().find_body("Nucleus");
    const Vessel &v = world().add_vessel("V", c.cls);
    const VECTOR3 up{0, 0, 1}, east{-1, 0, 0};  // over longitude 90 degrees less the rotation
    const VECTOR3 p = up * (nucleus.radius + v.setup.cog_elev + 5);
    world().place_flying(v, nucleus, p, air_velocity(nucleus, p) - up * c.sink + east * c.along);
    for (int i = 0; i < 100 && !v.state().landed; ++i) world().step(0.05);
    ASSERT_TRUE(v.state().landed) << c.cls;
    ASSERT_EQ(events.size(), 1u);
    const Event &e = events[0];
    EXPECT_EQ(e.type.name(), c.type) << c.cls << " at " << std::hypot(c.sink, c.along) << " m/s";
    // Within what the curve of the small nucleus turns between start and contact.
    EXPECT_NEAR(field(e, "vertical_speed"), c.sink, 0.05);
    EXPECT_NEAR(field(e, "horizontal_speed"), c.along, 0.05);
    EXPECT_NEAR(v.object->GetAltitude(), v.setup.cog_elev, 1e-6);
  }
}

TEST_F(Touchdown, PlainRocketLiftsOffOnceItsThrustExceedsItsWeight) {
  // The plain rocket: 25 t empty, 120 t of propellant, 2.4 MN at 3100 m/s, thrust along its
  // up axis, centre of gravity 15 m above the ground.
  const double lon = -80.604 * kPi / 180, lat = 28.608 * kPi / 180, dt = 0.1;
  for (double level : {1.0, 0.55, 0.3}) {
    flight_world();
    listen();
    events.clear();
    Body &earth = *world().find_body("Earth");
    const Vessel &rocket = world().add_vessel("Rocket", "Rocket/plain_rocket");
    world().place_landed(rocket, earth, lon, lat, kPi / 2);
    rocket.object->SetThrusterGroupLevel(THGROUP_MAIN, level);
    const ThrusterSpec &engine = *rocket.thrusters[0].spec;
    const double r = earth.radius + rocket.setup.cog_elev, g = earth.gm() / (r * r);
    const double thrust = level * engine.max_thrust, flow = thrust / engine.isp;
    const double lifts_at = (rocket.mass() - thrust / g) / flow;  // when the weight drops below

    std::optional<double> liftoff;
    while (world().sim_time() < 60 - 1e-9 && !liftoff) {
      world().step(dt);
      if (!events.empty()) liftoff = events[0].t;
    }
    if (lifts_at >= 60) {
      EXPECT_FALSE(liftoff) << level;
      EXPECT_TRUE(rocket.state().landed);
      // Still on its pad, carried round by the Earth.
      double lon2, lat2, rad;
      oapiGetEquPos(rocket.handle(), &lon2, &lat2, &rad);
      EXPECT_NEAR(lon2, lon, 1e-12);
      EXPECT_NEAR(lat2, lat, 1e-12);
      VECTOR3 pad = surface_direction(lon + earth.orientation.angle, lat) * r;
      EXPECT_LT(length(rocket.state().rpos - pad), 1e-6);
      continue;
    }
    ASSERT_TRUE(liftoff) << level;
    std::printf(
        "[ figure ] plain rocket at %.0f%% thrust: weight drops below thrust at %.3f s, "
        "lifted off in the frame ending at %.1f s\n",
        level * 100, std::fmax(lifts_at, 0.0), *liftoff);
    EXPECT_GT(*liftoff, std::fmax(lifts_at, 0.0)) << level;
    EXPECT_LE(*liftoff, std::fmax(lifts_at, 0.0) + 2 * dt + 1e-9) << level;
    EXPECT_EQ(events[0].type.name(), "liftoff");
    EXPECT_EQ(events[0].vessel, "Rocket");
    EXPECT_EQ(events[0].detail, "lifted off from Earth");
    ASSERT_FALSE(rocket.state().landed);
    const double climb = thrust / rocket.mass() - g;  // at least, while the mass falls
    // It leaves with the ground's velocity: nothing across the vertical but the Earth's turn.
    VECTOR3 up = unit(rocket.state().rpos);
    VECTOR3 ground = VECTOR3{-rocket.state().rpos.z, 0, rocket.state().rpos.x} *
                     (2 * kPi / earth.rotation_period);
    VECTOR3 across = rocket.state().rvel - up * dot(rocket.state().rvel, up);
    EXPECT_LT(length(across - (ground - up * dot(ground, up))), 0.05);
    EXPECT_GT(dot(rocket.state().rvel, up), 0);
    // And climbs.
    const double height = rocket.object->GetAltitude();
    for (int i = 0; i < 50; ++i) world().step(dt);
    EXPECT_GT(rocket.object->GetAltitude(), height + climb * 5 * 5 / 2) << level;
    EXPECT_EQ(events.size(), 1u);
  }
}
