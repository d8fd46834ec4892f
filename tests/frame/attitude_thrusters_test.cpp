// The rig's attitude thruster set (t = 18 N, 2500 m/s) and its lift function.
#include <gtest/gtest.h>

#include <limits>

#include "tests/frame/rig_test.h"

namespace vk::test {
namespace {

using AttitudeThrustersTest = RigTest;

// One row of the table below. The thrusts are t, 2t and 4t, that is 18, 36 and 72 N, so each
// translation group adds up to 72 N: four of 18 for up or down, two of 36 for left or right, one
// of 72 for forward or back.
struct Expected {
  VECTOR3 pos, dir;
  double thrust;  // N at t = 18
};

// Index order, as the vessels' thruster array holds them.
constexpr Expected kThrusters[34] = {
    {{0.5, 0, 0.5}, {0, 1, 0}, 18},   {{0.5, 0, 0.5}, {0, -1, 0}, 18},
    {{-0.5, 0, 0.5}, {0, 1, 0}, 18},  {{-0.5, 0, 0.5}, {0, -1, 0}, 18},
    {{0.5, 0, -0.5}, {0, 1, 0}, 18},  {{0.5, 0, -0.5}, {0, -1, 0}, 18},
    {{-0.5, 0, -0.5}, {0, 1, 0}, 18}, {{-0.5, 0, -0.5}, {0, -1, 0}, 18},
    {{0.5, 0, 0.5}, {-1, 0, 0}, 36},  {{-0.5, 0, 0.5}, {1, 0, 0}, 36},
    {{0.5, 0, -0.5}, {-1, 0, 0}, 36}, {{-0.5, 0, -0.5}, {1, 0, 0}, 36},
    {{0, 0, -0.5}, {0, 0, 1}, 72},    {{0, 0, 0.5}, {0, 0, -1}, 72},
    {{0.5, 0, 0.5}, {0, 1, 0}, 18},   {{-0.5, 0, -0.5}, {0, -1, 0}, 18},
    {{0.5, 0, 0.5}, {0, -1, 0}, 18},  {{0.5, 0, -0.5}, {0, -1, 0}, 18},
    {{-0.5, 0, 0.5}, {0, 1, 0}, 18},  {{-0.5, 0, -0.5}, {0, 1, 0}, 18},
    {{0.5, 0, -0.5}, {0, 1, 0}, 18},  {{-0.5, 0, 0.5}, {0, -1, 0}, 18},
    {{0.5, 0, 0.5}, {0, 1, 0}, 18},   {{0.5, 0, -0.5}, {0, 1, 0}, 18},
    {{-0.5, 0, 0.5}, {0, 1, 0}, 18},  {{-0.5, 0, -0.5}, {0, 1, 0}, 18},
    {{0.5, 0, 0.5}, {0, -1, 0}, 18},  {{0.5, 0, -0.5}, {0, -1, 0}, 18},
    {{-0.5, 0, 0.5}, {0, -1, 0}, 18}, {{-0.5, 0, -0.5}, {0, -1, 0}, 18},
    {{0.5, 0, 0.5}, {-1, 0, 0}, 36},  {{0.5, 0, -0.5}, {-1, 0, 0}, 36},
    {{-0.5, 0, 0.5}, {1, 0, 0}, 36},  {{-0.5, 0, -0.5}, {1, 0, 0}, 36},
};

// Exact comparison without tolerance. It suits the table because its coordinates, 0, 0.5 and 1
// with their negatives, have exact binary values.
bool same(VECTOR3 a, VECTOR3 b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

TEST_F(AttitudeThrustersTest, ThirtyFourThrustersInIndexOrderOnTheOneTank) {
  const host::Vessel &v = add_rig();
  // Fatal, because the loop indexes the vessel's thrusters by the table's 34 rows.
  ASSERT_EQ(v.thrusters.size(), 34u);
  for (int i = 0; i < 34; ++i) {
    SCOPED_TRACE(i);
    const host::ThrusterSpec &t = *v.thrusters[i].spec;
    EXPECT_TRUE(same(t.pos, kThrusters[i].pos));
    EXPECT_TRUE(same(t.dir, kThrusters[i].dir));
    EXPECT_EQ(t.max_thrust, kThrusters[i].thrust);
    EXPECT_EQ(t.propellant, 0);
    EXPECT_EQ(t.isp, rig::isp);
    EXPECT_EQ(t.isp_ref, 0.0);
    EXPECT_EQ(t.p_ref, 101400.0);
  }
}

TEST_F(AttitudeThrustersTest, TwelveGroupsInOrderHandedOverThroughTheScratchListOrTheirOwnEntry) {
  struct Group {
    THGROUP_TYPE type;
    std::vector<int> members;
  };
  const Group groups[12] = {
      {THGROUP_ATT_PITCHUP, {0, 2, 5, 7}},
      {THGROUP_ATT_PITCHDOWN, {1, 3, 4, 6}},
      {THGROUP_ATT_BANKLEFT, {14, 20, 21, 15}},
      {THGROUP_ATT_BANKRIGHT, {16, 17, 18, 19}},
      {THGROUP_ATT_UP, {22, 23, 24, 25}},
      {THGROUP_ATT_DOWN, {26, 27, 28, 29}},
      {THGROUP_ATT_YAWLEFT, {8, 11}},
      {THGROUP_ATT_YAWRIGHT, {9, 10}},
      {THGROUP_ATT_LEFT, {30, 31}},
      {THGROUP_ATT_RIGHT, {32, 33}},
      {THGROUP_ATT_FORWARD, {12}},
      {THGROUP_ATT_BACK, {13}},
  };
  const host::Vessel &v = add_rig();
  ASSERT_EQ(v.groups.size(), 12u);
  const auto lists = v.journal.calls("CreateThrusterGroup");
  ASSERT_EQ(lists.size(), 12u);
  // The address of the list in the first call, which has four members, is taken as that of the
  // scratch list. The other groups are measured against it.
  const void *scratch = lists[0]->p(0);
  for (int g = 0; g < 12; ++g) {
    SCOPED_TRACE(g);
    EXPECT_EQ(v.groups[g].type, groups[g].type);
    // The vectors are compared in order, so {14, 20, 21, 15} is not the same as the sorted list.
    EXPECT_EQ(v.groups[g].members, groups[g].members);
    // Groups with several members all pass the same address, yet each must end up with its own
    // members. The list is therefore refilled before each call, and a group must not depend on its
    // contents afterwards.
    if (groups[g].members.size() > 1) {
      EXPECT_EQ(lists[g]->p(0), scratch);
    }
  }

  // The single groups name their own entries of the vessel's thruster array, which holds
  // every handle at its index.
  const auto *forward = static_cast<const THRUSTER_HANDLE *>(lists[10]->p(0));
  const auto *back = static_cast<const THRUSTER_HANDLE *>(lists[11]->p(0));
  ASSERT_NE(static_cast<const void *>(forward), scratch);
  // Forward is thruster 12 and back is 13, so their entries must be neighbours. This and the check
  // before it have to hold before the pointer is moved, or the reads below would leave the array.
  ASSERT_EQ(back, forward + 1);
  // Steps back from entry 12 to entry 0, which gives the start of the vessel's own array without
  // access to its fields.
  const THRUSTER_HANDLE *array = forward - 12;
  for (int i = 0; i < 34; ++i) EXPECT_EQ(array[i], v.thrusters[i].handle) << i;
}

TEST_F(AttitudeThrustersTest, RigHasNoLiftAtAnyAngleAndSharesOneLiftFunction) {
  const host::Vessel &a = add_rig();
  const host::Vessel &b = add_rig({}, "Rig-2");
  ASSERT_NE(a.setup.lift, nullptr);
  // Equal pointers mean that one function serves both vessels, so it can hold nothing that belongs
  // to a single vessel.
  EXPECT_EQ(a.setup.lift, b.setup.lift);
  // The breakpoints, angles between them and beyond a half turn either way.
  const double degrees[] = {-180, -60, -30, -1, 15, 20, 25, 60, 180, 0, -0.5, 40, -200, 200, 1e8};
  // The function takes radians, so the table's degrees are converted on the way in.
  for (double d : degrees) EXPECT_EQ(a.setup.lift(d * kRadPerDeg), 0.0) << d;
  // The largest finite angles must also return, and return exactly zero.
  EXPECT_EQ(a.setup.lift(std::numeric_limits<double>::max()), 0.0);
  EXPECT_EQ(a.setup.lift(std::numeric_limits<double>::lowest()), 0.0);
}

}  // namespace
}  // namespace vk::test
