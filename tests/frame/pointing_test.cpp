// The rig's dish, turned toward the Earth at 0.1 turn per second while the arm is deployed,
// and the one-axis turning step it uses.
#include <gtest/gtest.h>

#include <cmath>

#include "frame/pointing.h"
#include "tests/frame/rig_test.h"

namespace vk::test {
namespace {

TEST(TurnToward, TakesTheShorterWayRoundAndStopsOnTheTarget) {
  struct Turn {
    double current, target, step, expected;
  };
  const Turn cases[] = {
      {0.30, 0.305, 0.01, 0.305},   // within one step: on the target
      {0.50, 0.30, 0.01, 0.49},     // down
      {0.30, 0.50, 0.01, 0.31},     // up
      {0.05, 0.95, 0.01, 0.04},     // across the seam, down past 0
      {0.95, 0.05, 0.01, 0.96},     // across the seam, up past 1
      {-0.04, 0.955, 0.01, 0.955},  // within one step of the target less one turn
      {1.04, 0.045, 0.01, 0.045},   // within one step of the target plus one turn
      {0.75, 0.25, 0.01, 0.76},     // half a turn ahead: up
      {0.25, 0.75, 0.01, 0.24},     // half a turn behind: down
      {0.30, 0.60, 0.0, 0.30},      // paused
      {0.30, 0.30, 0.0, 0.30},      // paused on the target
      {0.30, 0.90, 2.0, 0.90},      // a step longer than the way
  };
  for (const Turn &c : cases)
    EXPECT_DOUBLE_EQ(turn_toward(c.current, c.target, c.step), c.expected)
        << c.current << " toward " << c.target << " by " << c.step;
}

using PointingTest = RigTest;

TEST_F(PointingTest, DishRunsPastZeroTowardTheEarthThenTakesItsDirection) {
  const host::Vessel &v = add_rig({"SLP 1 1 0.02"});
  // The Earth seen at 0.955 of a turn: atan2(x, -z) = 0.955 * 2 pi in the rig's frame.
  const double a = 0.955 * kTwoPi;
  world().place_flying(v, *world().find_body("Earth"), {-1e7 * std::sin(a), 0, 1e7 * std::cos(a)},
                       {0, 0, 0});
  for (double expected : {0.01, 0.0, -0.01, -0.02, -0.03, -0.04, 0.955}) {
    world().step(0.1);
    EXPECT_NEAR(anim_state(v, rig::anim_dish), expected, 1e-9);
  }
  EXPECT_EQ(saved(v, "SLP"), "1 1.0000 0.9550");
}

TEST_F(PointingTest, DishHoldsWhileTheHostHasNoEarth) {
  const host::Vessel &v = add_rig({"SLP 1 1 0.3"});
  world().place_flying(v, *world().find_body("Sun"), {1.5e11, 0, 0}, {0, 3e4, 0});
  world().remove_body("Earth");
  const std::size_t mark = v.journal.all().size();
  for (int i = 0; i < 3; ++i) world().step(0.1);
  EXPECT_EQ(anim_state(v, rig::anim_dish), 0.3);
  EXPECT_EQ(saved(v, "SLP"), "1 1.0000 0.3000");
  EXPECT_EQ(calls_since(v, mark, "oapiGetObjectByName").size(), 3u);
  EXPECT_TRUE(calls_since(v, mark, "oapiGetGlobalPos").empty());
  EXPECT_TRUE(calls_since(v, mark, "Global2Local").empty());
}

}  // namespace
}  // namespace vk::test
