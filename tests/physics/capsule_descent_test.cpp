// The sample return capsule comes down under its second parachute at the terminal speed that
// its mass, drag coefficient, cross section and the air give, and lands.
#include <cmath>
#include <cstdio>

#include "host/physics/atmosphere.h"
#include "host/physics/geometry.h"
#include "tests/physics/flight_test.h"

using namespace vk::host;
using vk::test::kPi;

namespace {
class CapsuleDescent : public vk::test::FlightTest {};
}  // namespace

TEST_F(CapsuleDescent, SecondParachuteSettlesAtTerminalSpeedThenTheCapsuleLands) {
  flight_world(false);
  std::vector<Event> landed;
  world().on_event([&](const Event &e) {
    if (e.type == "landed") landed.push_back(e);
  });
  Body &earth = *world().find_body("Earth");
  const Vessel &src = world().add_vessel("SRC", "Velkor/Velkor-SRC");
  // Below 3 km over the equator, at rest in the air, parachute axis (z) up.
  VECTOR3 start{earth.radius + 2900, 0, 0};
  place(src, earth, start, air_velocity(earth, start), {0, 1, 0}, {0, 0, 1}, {1, 0, 0});
  world().run_until(30, 0.1);
  // The capsule's own values under the second parachute: drag coefficient and cross section
  // along its falling axis.
  ASSERT_EQ(src.setup.cw[1], 0.9);
  ASSERT_EQ(src.setup.cross_sections.z, 30);
  double r = length(src.state().rpos);
  double sink =
      -dot(src.state().rvel - air_velocity(earth, src.state().rpos), src.state().rpos / r);
  double w = 2 * kPi / earth.rotation_period;
  double g = earth.gm() / (r * r) - w * w * r;
  double rho = standard_density(r - earth.radius);
  double terminal = std::sqrt(2 * src.mass() * g / (rho * 0.9 * 30));
  std::printf(
      "[ figure ] capsule under its second parachute at %.0f m: %.4f m/s, terminal "
      "speed sqrt(2 m g / (rho cw A)) = %.4f m/s (error %.2e)\n",
      r - earth.radius, sink, terminal, sink / terminal - 1);
  EXPECT_NEAR(sink, terminal, 0.02 * terminal);

  while (!src.state().landed && world().sim_time() < 1000) world().step(0.1);
  ASSERT_TRUE(src.state().landed);
  EXPECT_NEAR(src.object->GetAltitude(), src.setup.cog_elev, 1e-6);
  ASSERT_EQ(landed.size(), 1u);
  EXPECT_EQ(landed[0].vessel, "SRC");
  world().run_until(world().sim_time() + 2, 0.1);
  EXPECT_EQ(src.animations[2].state, 1);  // the second parachute laid down
}
