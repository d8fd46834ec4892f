// The vessels' flight shared out over threads gives the same world, to the bit, for any
// number of them: vessels in orbit, coasting and burning, falling through the air with a lift
// function (flown on the world's thread), lifting off and touching down.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/physics/flight_test.h"

namespace vk::test {
namespace {

class PhysicsThreads : public FlightTest {
 protected:
  // Everything the world holds of its vessels after the flight, as bits, and its events.
  struct Outcome {
    std::vector<std::uint64_t> bits;
    std::vector<std::string> events;
  };

  Outcome fly_with(int threads) {
    host::WorldOptions o = test_options();
    o.roots.push_back(VK_PHYSICS_ROOT);
    o.motion = true;
    o.journal = false;
    o.system = "Earth";
    o.physics_threads = threads;
    host::World &w = fresh_world(o);
    Outcome out;
    w.on_event([&](const host::Event &e) {
      out.events.push_back(std::to_string(e.t) + " " + e.vessel + " " + std::string(e.type.name()) +
                           ": " + e.detail);
    });
    host::Body &earth = *w.find_body("Earth");
    const double R = earth.radius;
    for (int i = 0; i < 12; ++i) {  // in orbit, a third of them burning
      const host::Vessel &v = w.add_vessel("Orbit" + std::to_string(i), "Fixture/fixture_vessel");
      double r = R + 3e5 + 2e5 * i, speed = std::sqrt(earth.gm() / r), a = 0.5 * i;
      w.place_flying(v, earth, {r * std::cos(a), 1e4 * i, r * std::sin(a)},
                     {-speed * std::sin(a), 30.0 * i, speed * std::cos(a)}, {0, 0.2 * i, 0});
      if (i % 3 == 0) v.object->SetThrusterGroupLevel(THGROUP_MAIN, 1);
    }
    for (int i = 0; i < 140; ++i) {  // coasting in orbit, more than one run of the arrays' lanes
      const host::Vessel &v = w.add_vessel("Coast" + std::to_string(i), "Fixture/fixture_vessel");
      double r = R + 4e5 + 1e5 * i, speed = std::sqrt(earth.gm() / r), a = 0.05 * i;
      w.place_flying(v, earth, {r * std::cos(a), 0, r * std::sin(a)},
                     {-speed * std::sin(a), speed * 0.01 * (i % 7), speed * std::cos(a)});
    }
    for (int i = 0; i < 8; ++i) {  // falling through the air to the ground, or into it
      const host::Vessel &v = w.add_vessel("Drag" + std::to_string(i), "Physics/drag_body");
      const double height = i < 5 ? 1500 + 1500 * i : 2e5 + 3e4 * i;
      w.place_flying(v, earth, {0, R + height, 1e3 * i}, {20.0 * i, -300, 50}, {0.1 * i, 0.3, 0},
                     {0.02 * i, 0.01, 0});
    }
    for (int i = 0; i < 3; ++i) {  // falling without a lift function
      const host::Vessel &v = w.add_vessel("Lander" + std::to_string(i), "Fixture/fixture_vessel");
      w.place_flying(v, earth, {R + 2000 + 1000 * i, 0, 0}, {-50, 30.0 * i, 0});
    }
    for (int i = 0; i < 6; ++i) {  // on pads, half of them lifting off
      const host::Vessel &v = w.add_vessel("Rocket" + std::to_string(i), "Rocket/plain_rocket");
      w.place_landed(v, earth, 0.1 * i, 0.4, 0.3 * i);
      if (i % 2 == 0) v.object->SetThrusterGroupLevel(THGROUP_MAIN, 1);
    }
    w.set_time_acceleration(10);
    for (int f = 0; f < 300; ++f) w.step(0.1);
    auto add = [&](double x) { out.bits.push_back(std::bit_cast<std::uint64_t>(x)); };
    for (const host::Vessel *v : w.vessels()) {
      const host::VesselState &s = v->state();
      for (VECTOR3 p : {s.rpos, s.rvel, s.vrot}) {
        add(p.x);
        add(p.y);
        add(p.z);
      }
      for (auto &row : s.orientation.m)
        for (double x : row) add(x);
      add(s.landed);
      add(s.longitude);
      add(s.latitude);
      add(s.heading);
      for (const host::Propellant &p : v->propellants) add(p.mass);
    }
    w.clear_diagnostics();
    return out;
  }
};

TEST_F(PhysicsThreads, AnyNumberOfThreadsFliesTheVesselsToTheSameBits) {
  const Outcome one = fly_with(1);
  auto count = [&](const char *type) {
    int n = 0;
    for (const std::string &e : one.events) n += e.find(type) != std::string::npos;
    return n;
  };
  ASSERT_GT(count(" landed:") + count(" impact:"), 0) << "the flight has touchdowns";
  ASSERT_GT(count(" liftoff:"), 0) << "and lift-offs";
  ASSERT_GT(lift_log().calls, 0) << "and lift functions asked in the air";
  for (int threads : {2, 3, 4, 8}) {
    SCOPED_TRACE(threads);
    const Outcome many = fly_with(threads);
    EXPECT_EQ(many.bits, one.bits);
    EXPECT_EQ(many.events, one.events);
  }
}

}  // namespace
}  // namespace vk::test
