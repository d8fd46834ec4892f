// Many loads and many vessels: nothing leaks (the sanitizer build checks) and nothing is
// reported.
#include "tests/support/test_world.h"

using namespace vk::host;

TEST(HostStress, LoadingAndUnloadingAModuleAThousandTimes) {
  for (int i = 0; i < 1000; ++i) {
    World world(vk::test::test_options());
    world.add_vessel("F", "Fixture/fixture_vessel");
    ASSERT_EQ(world.modules().size(), 1u);
    ASSERT_TRUE(world.diagnostics().empty()) << world.diagnostics()[0].text();
  }
}

TEST(HostStress, CreatingAndDestroyingTenThousandVessels) {
  WorldOptions options = vk::test::test_options();
  options.journal = false;
  World world(options);
  for (int round = 0; round < 10; ++round) {
    for (int i = 0; i < 1000; ++i)
      world.add_vessel("F" + std::to_string(i), "Fixture/fixture_vessel");
    world.step(0.1);
    ASSERT_EQ(world.vessels().size(), 1000u);
    while (!world.vessels().empty()) world.remove_vessel(*world.vessels().back());
  }
  EXPECT_TRUE(world.diagnostics().empty());
}

// States far beyond what a scenario may hold, placed directly: the flight code's step counts
// stay bounded (clang's float-cast-overflow check holds it to that) and nothing is reported.
TEST(HostStress, ExtremeSpinAndSpeedKeepTheStepCountsBounded) {
  WorldOptions options = vk::test::test_options();
  options.motion = true;
  World world(options);
  Body &earth = *world.find_body("Earth");
  const Vessel &spinning = world.add_vessel("Spinning", "Fixture/fixture_vessel");
  world.place_flying(spinning, earth, {7e6, 0, 0}, {0, 0, 7500}, {0, 0, 0}, {1e12, -1e12, 3e11});
  // 10 km up in the air at a hundred times the speed of light: drag substeps beyond count.
  const Vessel &fast = world.add_vessel("Fast", "Rocket/plain_rocket");
  world.place_flying(fast, earth, {earth.radius + 1e4, 0, 0}, {0, 0, 3e10});
  world.step(0.1);
  EXPECT_TRUE(world.diagnostics().empty());
}
