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
