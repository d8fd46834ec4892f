// A module-less rocket steered by its class file's pitch programme: straight up off the pad,
// then over toward the heading it stood at, flying downrange; class-file values that cannot
// be flown are refused with their file and line.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "host/physics/geometry.h"
#include "tests/physics/flight_test.h"

using namespace vk::host;
using vk::test::kPi;

namespace {

class PitchProgramme : public vk::test::FlightTest {};

// Local axes over the point below a vessel: up, east, north.
struct Local {
  VECTOR3 up, east, north;
};
Local local_axes(const Vessel &v) {
  VECTOR3 up = unit(v.state().rpos), east = unit(cross(up, {0, 1, 0}));
  return {up, east, cross(east, up)};
}

}  // namespace

TEST_F(PitchProgramme, RocketTipsOverOnItsTableTowardItsHeadingAndFliesDownrange) {
  flight_world(false);
  Body &earth = *world().find_body("Earth");
  // The plane it flies in: through the Earth's centre and its heading on the pad, normal to
  // its right (x) axis as it lifts off.
  double liftoff = -1;
  VECTOR3 plane{0, 0, 0};
  world().on_event([&](const Event &e) {
    if (e.type != "liftoff") return;
    liftoff = e.t;
    plane = world().vessel("Rocket").state().orientation.column(0);
  });
  const Vessel &rocket = world().add_vessel("Rocket", "Physics/steered_rocket");
  const double pad_lon = 0.3, pad_lat = 0.2;
  world().place_landed(rocket, earth, pad_lon, pad_lat, kPi / 2);  // facing east
  rocket.object->SetThrusterGroupLevel(THGROUP_MAIN, 1);
  struct Row {
    double after;  // s after liftoff
    double pitch;  // degrees above the horizon
  } rows[] = {{5, 90}, {25, 75}, {55, 45}, {100, 30}};
  for (const Row &r : rows) {
    while (liftoff < 0 || world().sim_time() < liftoff + r.after - 1e-9) world().step(0.1);
    // The thrust axis y at the table's pitch, leaning east; z perpendicular to it, both in
    // the vertical plane through the heading.
    const Local l = local_axes(rocket);
    const VECTOR3 y = rocket.state().orientation.column(1),
                  z = rocket.state().orientation.column(2);
    const double pitch = std::atan2(dot(y, l.up), length(y - l.up * dot(y, l.up))) * 180 / kPi;
    // The physics flies each step's turn: where a step ends differs from where it was
    // foreseen by the drag and gravity of the step, a few millionths of a degree.
    EXPECT_NEAR(pitch, r.pitch, 1e-4) << r.after << " s after liftoff";
    // Leaning along the plane: their horizontal parts have (almost) nothing across it.
    EXPECT_NEAR(dot(y - l.up * dot(y, l.up), plane), 0, 1e-5) << r.after << " s after liftoff";
    EXPECT_NEAR(dot(z - l.up * dot(z, l.up), plane), 0, 1e-5) << r.after << " s after liftoff";
    if (r.pitch < 90) {  // leaning east, where its great circle bends only slowly south
      EXPECT_NEAR(std::atan2(dot(y, l.east), dot(y, l.north)) * 180 / kPi, 90, 0.5)
          << r.after << " s after liftoff";
    }
  }
  // Flown downrange, east of its pad, its ground track along its heading.
  const Local l = local_axes(rocket);
  const VECTOR3 air = rocket.state().rvel - air_velocity(earth, rocket.state().rpos);
  EXPECT_NEAR(std::atan2(dot(air, l.east), dot(air, l.north)) * 180 / kPi, 90, 1);
  double lon, lat, rad;
  oapiGetEquPos(rocket.handle(), &lon, &lat, &rad);
  EXPECT_GT((lon - pad_lon) * earth.radius * std::cos(pad_lat), 30000) << lon;
  EXPECT_NEAR(lat, pad_lat, 0.01) << lat;
  EXPECT_GT(rocket.altitude(), 20000);
}

// The programme steers through the step: the rocket declares the rate at which the step turns
// it, and nothing sets its attitude between frames, so that each frame turns on from where the
// last one ended, about the rocket's x axis by the rate it held.
TEST_F(PitchProgramme, EachFrameTurnsOnFromWhereTheLastEnded) {
  flight_world(false);
  Body &earth = *world().find_body("Earth");
  const Vessel &rocket = world().add_vessel("Rocket", "Physics/steered_rocket");
  world().place_landed(rocket, earth, 0.3, 0.2, kPi / 2);
  rocket.object->SetThrusterGroupLevel(THGROUP_MAIN, 1);
  constexpr double dt = 0.1;
  while (world().sim_time() < 30) world().step(dt);
  ASSERT_FALSE(rocket.state().landed);
  double turned = 0, worst_axis = 0, worst_turn = 0, worst_other = 0;
  for (int k = 0; k < 100; ++k) {
    const Mat3 before = rocket.state().orientation;
    world().step(dt);
    const Mat3 &after = rocket.state().orientation;
    const VECTOR3 rate = rocket.state().vrot, y0 = before.column(1), y1 = after.column(1);
    const double angle = std::atan2(length(cross(y0, y1)), dot(y0, y1));
    turned += angle;
    worst_axis = std::max(worst_axis, length(after.column(0) - before.column(0)));
    worst_turn = std::max(worst_turn, std::fabs(angle - std::fabs(rate.x) * dt));
    worst_other = std::max({worst_other, std::fabs(rate.y), std::fabs(rate.z)});
  }
  EXPECT_GT(turned, 0.05) << "it tips over in these frames";
  EXPECT_LT(worst_axis, 1e-12) << "it turns about its x axis alone";
  EXPECT_LT(worst_turn, 1e-12) << "by the rate it held, from where the last frame ended";
  EXPECT_EQ(worst_other, 0);
}

// Spent, the rocket falls back as a ballistic body: the programme steers only while the engine
// burns, so its last row no longer holds the attitude against the air on the way down. The
// descent never turns upward, and its sharpest deceleration stays within what a ballistic
// entry gives (Allen and Eggers: v^2 sin(gamma) / (2 e H) at entry speed v and path angle
// gamma, scale height H), with room for the drag of a body not flying nose first.
TEST_F(PitchProgramme, ASpentRocketFallsBackWithoutSkippingOffTheAir) {
  flight_world(false);
  Body &earth = *world().find_body("Earth");
  const Vessel &rocket = world().add_vessel("Rocket", "Physics/steered_rocket");
  world().place_landed(rocket, earth, 0.3, 0.2, kPi / 2);
  rocket.object->SetThrusterGroupLevel(THGROUP_MAIN, 1);
  constexpr double dt = 0.1, kScaleHeight = 7200, kE = 2.718281828459045;
  double top = 0, peak = 0, bound = 0, entry_speed = 0;
  bool falling = false, lifted = false;
  double turned_up = -HUGE_VAL;  // the highest vertical speed after the fall began
  VECTOR3 v0 = rocket.state().rvel;
  for (int k = 0; k < 40000 && !(lifted && rocket.state().landed); ++k) {
    world().step(dt);
    lifted = lifted || !rocket.state().landed;
    if (rocket.state().landed) continue;
    const VECTOR3 r = rocket.state().rpos, v = rocket.state().rvel;
    const double vertical = dot(v, unit(r)), h = rocket.altitude();
    top = std::max(top, h);
    if (vertical < 0 && h > 100000) falling = true;
    if (falling) turned_up = std::max(turned_up, vertical);
    if (falling && entry_speed == 0 && h < 100000) {
      const VECTOR3 air = v - air_velocity(earth, r);
      entry_speed = length(air);
      const double gamma = std::asin(-dot(air, unit(r)) / length(air));
      bound = entry_speed * entry_speed * std::sin(gamma) / (2 * kE * kScaleHeight);
    }
    // The acceleration that is not gravity's, once the engine is spent.
    const double gm = 6.674e-11 * 5.9722e24;
    const VECTOR3 gravity = r * (-gm / std::pow(length(r), 3));
    if (falling && rocket.propellants[0].mass <= 0)
      peak = std::max(peak, length((v - v0) / dt - gravity));
    v0 = v;
  }
  ASSERT_TRUE(falling) << "it climbed to " << top << " m";
  ASSERT_GT(entry_speed, 1000);
  EXPECT_LT(turned_up, 0) << "the fall turned upward at " << turned_up << " m/s";
  EXPECT_LT(peak, 1.5 * bound) << "peak " << peak / 9.80665 << " g against a ballistic "
                               << bound / 9.80665 << " g";
}

TEST_F(PitchProgramme, ClassFileValuesThatCannotBeFlownNameTheirFileAndLine) {
  auto root = std::filesystem::temp_directory_path() / ("vk_pitch_" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "Config" / "Vessels" / "Bad");
  struct Case {
    const char *line, *message;
  } cases[] = {
      {"PitchProgram = 0 90, 10", "\"10\" is not a row"},
      {"PitchProgram = 0 90, 10 95", "\"10 95\" is out of range"},
      {"PitchProgram = 0 90, 10 80 5", "\"10 80 5\" is not a row"},
      {"PitchProgram = 0 90, 0 80", "times do not rise"},
      {"PitchProgram = 10 90, 5 80", "times do not rise"},
      {"PitchProgram = 0 ninety", "is not a row"},
      {"MaxTouchdownSpeed = fast", "MaxTouchdownSpeed is not a number"},
      {"MaxTouchdownSpeed = 0", "MaxTouchdownSpeed must be a positive speed"},
  };
  WorldOptions o = vk::test::test_options();
  o.roots.push_back(root);
  fresh_world(o);
  int n = 0;
  for (const Case &c : cases) {
    const std::string name = "rocket_" + std::to_string(n++);
    const auto file = root / "Config" / "Vessels" / "Bad" / (name + ".cfg");
    std::ofstream(file) << "; a rocket\nClassName = Bad/" << name << "\nMass = 1000\n"
                        << c.line << "\nIsp = 3000\n";
    try {
      world().add_vessel(name, "Bad/" + name);
      ADD_FAILURE() << c.line << ": accepted";
    } catch (const InputError &e) {
      EXPECT_EQ(e.file, file.string()) << c.line;
      EXPECT_EQ(e.line, 4) << c.line;
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.line << ": " << e.what();
    }
    EXPECT_EQ(world().find_vessel(name), nullptr) << c.line << ": a vessel was left behind";
  }
  std::filesystem::remove_all(root);
}
