// Crafts released by the rig (J: a fixed name and the rig's propellant level; B: the rig's
// name with a suffix, cut to 255 bytes where a character begins, and a full tank) and the
// start-up refill of a rig's tank.
#include <gtest/gtest.h>

#include "host/physics/geometry.h"
#include "tests/frame/rig_test.h"
#include "tests/support/checks.h"

namespace vk::test {
namespace {

using host::operator+;
using host::operator*;

using ReleaseTest = RigTest;

TEST_F(ReleaseTest, CraftLeavesATurnedRigWithItsAttitudeAtTheTurnedOffsetAndVelocity) {
  const host::Vessel &v = add_rig();
  host::Body &earth = *world().find_body("Earth");
  const VECTOR3 vrot{0.01, 0.02, -0.03};
  world().place_flying(v, earth, {7.0e6, 1.0e5, -2.0e5}, {100, 7500, 20}, {0.3, -0.7, 1.1}, vrot);

  ASSERT_EQ(world().press_key(v, OAPI_KEY_J), 1);
  EXPECT_EQ(saved(v, "REL"), "1");
  const host::Vessel *craft = world().find_vessel(rig::fixed_name);
  ASSERT_NE(craft, nullptr);

  const host::Mat3 &turn = v.state().orientation;
  expect_near(craft->state().rpos, v.state().rpos + turn * rig::fixed_offset, 1e-6);
  expect_near(craft->state().rvel, v.state().rvel + turn * rig::fixed_velocity, 1e-9);
  for (int c = 0; c < 3; ++c)
    expect_near(craft->state().orientation.column(c), turn.column(c), 1e-12);
  expect_near(craft->state().vrot, vrot, 1e-15);
  EXPECT_EQ(craft->state().ref, &earth);
  EXPECT_FALSE(craft->state().landed);
  EXPECT_DOUBLE_EQ(craft->propellants[0].mass, rig::tank_start);  // the rig's level, 0.4
  EXPECT_EQ(v.journal.count("oapiCreateVessel"), 1u);
}

TEST_F(ReleaseTest, CraftReleasedOnTheGroundStartsInFreeFlight) {
  const host::Vessel &v = add_rig();
  world().place_landed(v, *world().find_body("Earth"), 0.4, -0.2, 1.0);
  world().press_key(v, OAPI_KEY_J);
  const host::Vessel *craft = world().find_vessel(rig::fixed_name);
  ASSERT_NE(craft, nullptr);
  EXPECT_FALSE(craft->state().landed);
  EXPECT_EQ(v.journal.nth("oapiCreateVessel", 0).i(7), 0);  // the record's flight status
  expect_near(craft->state().rpos, v.state().rpos + v.state().orientation * rig::fixed_offset,
              1e-6);
  expect_near(craft->state().rvel, v.state().rvel + v.state().orientation * rig::fixed_velocity,
              1e-9);
}

std::string repeated(const std::string &text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST_F(ReleaseTest, SuffixNameIsCutAtTheLastCharacterThatFitsAndTheTankIsFull) {
  const std::pair<std::string, std::string> cases[] = {
      {"Rig", "Rig-Drop"},
      {std::string(250, 'r'), std::string(250, 'r') + "-Drop"},  // 255: fits exactly
      {std::string(251, 'r'), std::string(251, 'r') + "-Dro"},
      {std::string(300, 'r'), std::string(255, 'r')},
      // Cut where a character begins: the 128th two-byte character and a three-byte one
      // would each straddle the end.
      {repeated("\xc3\xa9", 150), repeated("\xc3\xa9", 127)},
      {"r" + repeated("\xe2\x82\xac", 100), "r" + repeated("\xe2\x82\xac", 84)},
  };
  for (const auto &[name, expected] : cases) {
    SCOPED_TRACE(name.size());
    fresh_world();
    const host::Vessel &v = add_rig({}, name);
    ASSERT_EQ(world().press_key(v, OAPI_KEY_B), 1);
    const host::Vessel *craft = world().find_vessel(expected);
    ASSERT_NE(craft, nullptr);
    EXPECT_EQ(craft->name.size(), expected.size());
    EXPECT_DOUBLE_EQ(craft->propellants[0].mass, rig::tank_max);
    EXPECT_EQ(saved(v, "REL"), "1");
  }
}

TEST_F(ReleaseTest, CraftReleasedEmptyAfterTheFirstTenthOfASecondStartsFull) {
  const host::Vessel &v = add_rig({"PRPLEVEL 0:0"});
  EXPECT_EQ(v.propellants[0].mass, 0.0);  // loaded empty at the start: stays empty
  world().step(0.2);
  world().press_key(v, OAPI_KEY_J);
  const host::Vessel *craft = world().find_vessel(rig::fixed_name);
  ASSERT_NE(craft, nullptr);
  EXPECT_DOUBLE_EQ(craft->propellants[0].mass, rig::refill_mass);
}

TEST_F(ReleaseTest, RefillFillsATankBelowTenGramsOnlyPastATenthOfASecond) {
  struct RefillCase {
    double mass;  // kg in the tank as loaded
    double t;     // simulation time at creation
    double after;
  };
  const RefillCase cases[] = {
      {0.005, 0.05, 0.005},
      {0.005, 0.2, rig::refill_mass},
      {0.02, 0.2, 0.02},
      {0.0, 0.0, 0.0},
  };
  for (const RefillCase &c : cases) {
    SCOPED_TRACE(std::to_string(c.mass) + " kg at " + std::to_string(c.t) + " s");
    fresh_world();
    if (c.t > 0) world().step(c.t);
    const host::Vessel &v = add_rig({"PRPLEVEL 0:" + std::to_string(c.mass / rig::tank_max)});
    EXPECT_NEAR(v.propellants[0].mass, c.after, 1e-9);
  }
}

}  // namespace
}  // namespace vk::test
