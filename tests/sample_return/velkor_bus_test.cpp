// The sample-return bus, loaded from velkor_bus and flown through the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/physics/geometry.h"
#include "sample_return/indices.h"
#include "tests/sample_return/velkor_test.h"
#include "tests/support/checks.h"
#include "tests/support/test_world.h"

namespace {

using velkor_test::kVertexTolerance;
using vk::host::Vessel;
using vk::test::expect_near;
using vk::test::shown;

constexpr const char *kBusClass = "Velkor/VELKOR";
using vk::sample_return::bus::kBusMesh;
using vk::sample_return::bus::kCapsuleMesh;
using vk::sample_return::bus::kCollectorAnim;
using vk::sample_return::bus::kPanelsAnim;

// Each test builds a bus from scenario lines, advances the world, presses keys through world(),
// and then reads what the host recorded about the vessel: its set-up values, meshes, animations
// and journal of calls. Nothing here calls the module directly.
class VelkorBus : public vk::test::WorldTest {
 protected:
  // The lines are read while the vessel is created, so a test can start a mechanism at a chosen
  // state and position without flying there. Tests that put several buses in one world give them
  // distinct names, and keep using the earlier references after later vessels are added.
  const Vessel &add_bus(const std::vector<std::string> &lines = {},
                        const std::string &name = "Velkor") {
    return world().add_vessel(name, kBusClass, lines);
  }

  // The HUD rows on a 1280 by 1024 display as "line: text".
  std::vector<std::string> hud(const Vessel &v) {
    // The rows stay in the order draw_hud gives them, so comparing with a list checks order,
    // height on the screen and text together.
    std::vector<std::string> rows;
    for (const auto &t : world().draw_hud(v, 1280, 1024))
      rows.push_back(std::to_string(t.y) + ": " + t.text);
    return rows;
  }

  // The bus's own scenario lines, without the host's.
  std::vector<std::string> own_lines(const Vessel &v) {
    // Tests index this result by position: 0 is CONFIGURATION, 1 is SRC and 2 is SOLP, so the
    // order in which the bus saves its lines matters here.
    return velkor_test::own_lines(world(), v, {"CONFIGURATION", "SRC", "SOLP"});
  }

  // A mechanism that reaches its end within a step keeps its moving state until the following
  // step. Tests that want the settled state therefore run longer than the stroke, such as 41 s for
  // the 40 s collector.
  void run(double seconds, double dt = 0.5) { velkor_test::run(world(), seconds, dt); }
};

// No step is taken, so these are the values as creation alone leaves them.
TEST_F(VelkorBus, ClassSetupHandsOverTheBusMakeUp) {
  const Vessel &v = add_bus();
  const auto &s = v.setup;
  // The four coefficients are a plain array, copied into a vector so that one comparison covers
  // them all and a failure prints them.
  EXPECT_EQ((std::vector<double>(s.cw, s.cw + 4)), (std::vector<double>{0.3, 0.3, 0.6, 0.9}));
  EXPECT_EQ(s.wing_aspect, 0.7);
  EXPECT_EQ(s.wing_effectiveness, 2.5);
  expect_near(s.rot_drag, {0.6, 0.6, 0.35}, kVertexTolerance, "rotational drag");
  EXPECT_EQ(s.trim_scale, 0.05);
  expect_near(s.pmi, {0.6, 0.47, 0.48}, kVertexTolerance, "inertia");
  expect_near(s.cross_sections, {3.7, 2.4, 3.2}, kVertexTolerance, "cross sections");
  EXPECT_EQ(s.size, 3.0);
  expect_near(s.camera_offset, {0, 1, -3.5}, kVertexTolerance, "camera");
  // The size is asserted before the points are indexed, as the test must stop rather than read
  // past the end.
  ASSERT_EQ(s.touchdown.size(), 3u);
  expect_near(s.touchdown[0], {0, 1, -2}, kVertexTolerance, "touchdown 0");
  expect_near(s.touchdown[1], {1, -1, -2}, kVertexTolerance, "touchdown 1");
  expect_near(s.touchdown[2], {-1, -1, -2}, kVertexTolerance, "touchdown 2");
  ASSERT_EQ(s.docks.size(), 1u);
  expect_near(s.docks[0].pos, {0, 0, 0}, kVertexTolerance, "dock position");
  expect_near(s.docks[0].dir, {0, 1, 0}, kVertexTolerance, "dock approach");
  expect_near(s.docks[0].rot, {0, 0, -1}, kVertexTolerance, "dock reference");
  // The lift coefficient is a function the module hands over. It must exist before it is called,
  // and must give zero at an angle other than zero.
  ASSERT_NE(s.lift, nullptr);
  EXPECT_EQ(s.lift(0.3), 0.0);
  EXPECT_FALSE(s.empty_mass_set) << "the pre-step sets the empty mass, not the class set-up";

  ASSERT_EQ(v.meshes.size(), 2u);
  EXPECT_EQ(v.meshes[kBusMesh].name, "VELKOR/VK_BUS");
  EXPECT_EQ(v.meshes[kCapsuleMesh].name, "VELKOR/VK_BUS2");
  for (const auto &m : v.meshes) {
    EXPECT_TRUE(m.found) << m.name;
    EXPECT_EQ(m.visibility, 3) << m.name;
  }

  // One full tank of 85 kg. With the 300 kg empty mass that the first frame sets, this makes the
  // 385 kg that the remaining dV is worked out from.
  ASSERT_EQ(v.propellants.size(), 1u);
  EXPECT_EQ(v.propellants[0].max_mass, 85.0);
  EXPECT_EQ(v.propellants[0].mass, 85.0);
  EXPECT_EQ(v.propellants[0].efficiency, 1.0);

  // The two mechanisms count in opposite senses: the collector is stowed at 0 and deploys towards
  // 1, while the panels are folded at 1 and spread towards 0. Their 3 and 7 components make up the
  // 10 that the shared-records test counts.
  ASSERT_EQ(v.animations.size(), 2u);
  EXPECT_EQ(v.animations[kCollectorAnim].initial_state, 0.0);
  EXPECT_EQ(v.animations[kCollectorAnim].components.size(), 3u);
  EXPECT_EQ(v.animations[kPanelsAnim].initial_state, 1.0);
  EXPECT_EQ(v.animations[kPanelsAnim].components.size(), 7u);
}

TEST_F(VelkorBus, AttitudeThrustersAreTheFourNewtonSetOnTheOneTank) {
  const Vessel &v = add_bus();
  // The loop below would pass on an empty list, so the count is asserted first.
  ASSERT_EQ(v.thrusters.size(), 34u);
  for (const auto &t : v.thrusters) {
    EXPECT_EQ(t.spec->propellant, 0);
    EXPECT_EQ(t.spec->isp, 2500.0);
  }
  struct Case {
    THGROUP_TYPE type;
    std::size_t members;
    double thrust;  // N, each member
  };
  // Each listed group adds up to 16 N, whether from 1 thruster of 16 N, 2 of 8 N or 4 of 4 N. The
  // table covers 8 of the 12 groups.
  const Case cases[] = {
      {THGROUP_ATT_FORWARD, 1, 16}, {THGROUP_ATT_BACK, 1, 16}, {THGROUP_ATT_PITCHUP, 4, 4},
      {THGROUP_ATT_BANKLEFT, 4, 4}, {THGROUP_ATT_UP, 4, 4},    {THGROUP_ATT_YAWLEFT, 2, 8},
      {THGROUP_ATT_LEFT, 2, 8},     {THGROUP_ATT_RIGHT, 2, 8},
  };
  ASSERT_EQ(v.groups.size(), 12u);
  for (const Case &c : cases) {
    // Stays null when no group has the wanted type. The assertion after the search then ends the
    // test before the pointer is used.
    const vk::host::ThrusterGroup *group = nullptr;
    for (const auto &g : v.groups)
      if (g.type == c.type) group = &g;
    ASSERT_NE(group, nullptr) << "type " << c.type;
    ASSERT_EQ(group->members.size(), c.members) << "type " << c.type;
    for (int m : group->members)
      EXPECT_EQ(v.thrusters[m].spec->max_thrust, c.thrust) << "type " << c.type;
  }
  EXPECT_EQ(v.groups[10].members, (std::vector<int>{12}));  // forward: thruster 12 alone
}

// Each row has its own height, so a hidden row leaves a gap and the others do not move up: the
// panel row is at 245 with or without a collector row at 223.
TEST_F(VelkorBus, HudRowsFollowCollectorPanelsAndConfiguration) {
  const std::string dv = "202: Remaining dV ";
  const std::string k_deploy = "223: K = Deploy Particle Collector";
  const std::string k_stow = "223: K = Stow Particle Collector";
  const std::string g_deploy = "245: G = Deploy Solar Panels";
  const std::string j_release = "266: J = Jettison SRC";
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> rows;  // after the dV row
  };
  // The collector row needs configuration 0 and a collector at rest, in state 0 or 1. The release
  // row needs configuration 0 and collector state 0. The panel row needs panel state 1 and does
  // not depend on the configuration. An empty line list gives the defaults, which meet all three
  // conditions.
  const Case cases[] = {
      {{}, {k_deploy, g_deploy, j_release}},
      {{"SRC 1 1.0"}, {k_stow, g_deploy}},
      {{"SRC 3 0.5"}, {g_deploy}},  // moving: no collector or release row
      {{"SRC 2 0.5"}, {g_deploy}},
      {{"SRC 5 0.5"}, {g_deploy}},  // out of range: tested for 0 and 1 exactly
      {{"SOLP 2 0.5"}, {k_deploy, j_release}},
      {{"SOLP 0 0.0"}, {k_deploy, j_release}},
      {{"CONFIGURATION 1"}, {g_deploy}},
      {{"CONFIGURATION 1", "SRC 1 1.0"}, {g_deploy}},
      {{"CONFIGURATION 1", "SOLP 0 0.0"}, {}},
  };
  int n = 0;
  for (const Case &c : cases) {
    // The buses of earlier cases stay in the world, so each case numbers its name.
    const Vessel &v = add_bus(c.lines, "Velkor-" + std::to_string(n++));
    world().step(0.01);  // the pre-step sets the empty mass the dV row divides by
    std::vector<std::string> rows = hud(v);
    ASSERT_FALSE(rows.empty());
    // Just the label is compared here, since the figure depends on the masses; the next test pins
    // the figure itself.
    EXPECT_TRUE(rows[0].starts_with(dv)) << rows[0];
    // With the dV row gone, the rest must match exactly, so an extra row fails as well as a
    // missing one.
    rows.erase(rows.begin());
    EXPECT_EQ(rows, c.rows) << ::testing::PrintToString(c.lines);
  }
}

TEST_F(VelkorBus, RemainingDvWithFullTankBeforeAndAfterRelease) {
  const Vessel &v = add_bus();
  world().step(0.1);
  EXPECT_EQ(hud(v).at(0), "202: Remaining dV 623.65 m/s");  // 2500 ln(385 / 300)
  ASSERT_EQ(world().press_key(v, OAPI_KEY_J), 1);
  // The pre-step sets the new empty mass, so the row needs one more frame after the key. The bus
  // loses 300 - 254.3 = 45.7 kg, the empty mass of the capsule, and keeps its 85 kg of propellant,
  // which gives 339.3 kg in all.
  world().step(0.1);
  EXPECT_EQ(hud(v).at(0), "202: Remaining dV 720.92 m/s");  // 2500 ln(339.3 / 254.3)
}

TEST_F(VelkorBus, StartupRefillOnlyForABusCreatedEmptyDuringTheFlight) {
  struct Case {
    double created_at;  // s
    const char *level;  // of 85 kg
    double mass;        // kg afterwards
  };
  // The level is a fraction of the 85 kg tank: 0.0000588 gives about 0.005 kg and is refilled,
  // while 0.000236 gives 0.02006 kg and is kept. The limit for refilling lies between these two.
  // Time counts too, as the same empty tank is filled at 0.2 s but not at 0.05 s.
  const Case cases[] = {
      {0.0, "0", 0.0},             // defined by the scenario at the start: stays empty
      {0.2, "0", 85.0},            // created later: starts full
      {0.2, "0.0000588", 85.0},    // 0.005 kg
      {0.2, "0.000236", 0.02006},  // 0.02 kg is left alone
      {0.05, "0", 0.0},            // not yet past 0.1 s
  };
  int n = 0;
  for (const Case &c : cases) {
    // A new world puts the clock back to zero, which the creation time of each case is measured
    // from.
    fresh_world();
    if (c.created_at > 0) world().step(c.created_at);
    // The mass is read with no step after creation, so the refill must happen while the vessel is
    // being created.
    const Vessel &v =
        add_bus({std::string("PRPLEVEL 0:") + c.level}, "Velkor-" + std::to_string(n++));
    EXPECT_NEAR(v.propellants[0].mass, c.mass, 1e-9) << c.created_at << " s, level " << c.level;
  }
}

// press_key gives 1 when the module takes the key and 0 when it leaves it to the host. Besides the
// return values, the saved lines and the number of vessels show that nothing was set off.
TEST_F(VelkorBus, ShiftPassesGJKToTheHostUnconsumed) {
  const Vessel &v = add_bus();
  world().step(0.1);
  // Taken after a first frame, so that what the pre-step does is already in both snapshots.
  const std::vector<std::string> before = own_lines(v);
  for (DWORD key : {OAPI_KEY_G, OAPI_KEY_J, OAPI_KEY_K}) {
    EXPECT_EQ(world().press_key(v, key, {.shift = true}), 0) << key;
    EXPECT_EQ(world().press_key(v, key, {.right_shift = true}), 0) << key;
    EXPECT_EQ(world().key_event(v, key, false), 0) << key << " released";
  }
  // A key the bus has no use for is passed on even without Shift.
  EXPECT_EQ(world().press_key(v, OAPI_KEY_V), 0);
  world().step(0.1);
  EXPECT_EQ(own_lines(v), before);
  EXPECT_EQ(world().vessels().size(), 1u);
}

// State 3 is deploying, 2 stowing, 0 stowed and 1 deployed. The test turns the collector round in
// mid-stroke and tries the release at several points on the way back.
TEST_F(VelkorBus, KWhileDeployingReversesAtThePositionAndJWaitsForStowed) {
  const Vessel &v = add_bus();
  ASSERT_EQ(world().press_key(v, OAPI_KEY_K), 1);
  run(10.0);  // 0.025 per second
  EXPECT_NEAR(v.animations[kCollectorAnim].state, 0.25, 1e-9);
  EXPECT_EQ(own_lines(v)[1], "SRC 3 0.2500");

  // No time passes between the key and the check, so the state turns from 3 to 2 at once while the
  // position stays at 0.25.
  ASSERT_EQ(world().press_key(v, OAPI_KEY_K), 1);
  EXPECT_EQ(own_lines(v)[1], "SRC 2 0.2500");
  // The key counts as taken although no capsule is released; the vessel count further down shows
  // that it had no effect.
  EXPECT_EQ(world().press_key(v, OAPI_KEY_J), 1);
  // 5 s at 0.025 per second takes 0.125 off, from 0.25 to 0.125.
  run(5.0);
  EXPECT_NEAR(v.animations[kCollectorAnim].state, 0.125, 1e-9);
  EXPECT_EQ(world().press_key(v, OAPI_KEY_J), 1);
  run(5.0);  // at position 0, still Stowing
  EXPECT_EQ(own_lines(v)[1], "SRC 2 0.0000");
  EXPECT_EQ(world().press_key(v, OAPI_KEY_J), 1);
  EXPECT_EQ(world().vessels().size(), 1u) << "blocked while the collector is not Stowed";

  // Reaching 0 does not end the stowing by itself. The next step finds the collector there and
  // sets state 0, and from then on the release works.
  run(1.0);
  EXPECT_EQ(own_lines(v)[1], "SRC 0 0.0000");
  EXPECT_EQ(world().press_key(v, OAPI_KEY_J), 1);
  EXPECT_NE(world().find_vessel("Velkor-SRC"), nullptr);
}

TEST_F(VelkorBus, CollectorDeploysInFortySecondsAndThenOffersStowing) {
  const Vessel &v = add_bus();
  world().press_key(v, OAPI_KEY_K);
  run(40.0);
  // 80 steps of 0.0125 add up to 1 with some rounding, hence the tolerance. Once the state has
  // settled, the position is exactly 1.0 and is compared without one.
  EXPECT_NEAR(v.animations[kCollectorAnim].state, 1.0, 1e-9);
  EXPECT_EQ(own_lines(v)[1], "SRC 3 1.0000");
  run(1.0);
  EXPECT_EQ(own_lines(v)[1], "SRC 1 1.0000");
  EXPECT_EQ(v.animations[kCollectorAnim].state, 1.0);
  EXPECT_EQ(hud(v).at(1), "223: K = Stow Particle Collector");
}

// The panels run from 1 down to 0 at 0.02 per second, so 25 s brings them to 0.5.
TEST_F(VelkorBus, GSpreadsThePanelsOnceInFiftySeconds) {
  const Vessel &v = add_bus();
  ASSERT_EQ(world().press_key(v, OAPI_KEY_G), 1);
  EXPECT_EQ(own_lines(v)[2], "SOLP 2 1.0000");
  run(25.0);
  EXPECT_EQ(world().press_key(v, OAPI_KEY_G), 1);  // no effect while moving
  EXPECT_EQ(own_lines(v)[2], "SOLP 2 0.5000");
  // 25 s finishes the stroke, and the extra second gives the steps in which state 2 settles to 0.
  run(26.0);
  EXPECT_EQ(own_lines(v)[2], "SOLP 0 0.0000");
  EXPECT_EQ(world().press_key(v, OAPI_KEY_G), 1);  // one way only
  world().step(0.5);
  EXPECT_EQ(own_lines(v)[2], "SOLP 0 0.0000");
  EXPECT_EQ(v.animations[kPanelsAnim].state, 0.0);
}

// The panels hang folded below their hinges at position 1; the leaves open first
// (aft leaf 1 to 0.75, fore leaf 0.75 to 0.5), then the hinges swing the panels out.
TEST_F(VelkorBus, PanelsFoldedAtOneSpreadAtZeroLeavesOpenBeforeTheHingeTurns) {
  // Mesh groups followed as samples of the moving parts. Each is paired with one point below,
  // given where the folded mesh has it.
  constexpr UINT kRightAftLeaf = 18, kRightForeLeaf = 22, kLeftAftLeaf = 0, kLatch = 55;
  // The leaves' free lower corners and a latch's pin, as the folded mesh places them.
  constexpr VECTOR3 kRightAftTip{0.572, -0.705, 0}, kRightForeTip{0.563, -0.705, 0},
      kLeftAftTip{-0.572, -0.705, 0}, kLatchPin{0.4, 0.31, 0};
  const double kHalfRoot2 = std::sqrt(0.5);
  struct Case {
    double pos;
    VECTOR3 right_aft_tip, right_fore_tip, left_aft_tip, latch;
  };
  // A leaf folds through half a turn about an upright axis: the right aft tip goes from z = 0 to
  // -1.31 about z = -0.655, so half way it stands 0.655 further out, at x = 0.572 + 0.655 = 1.227.
  // The hinge is at x = 0.544, y = 0.295. There the tip's offset (0.028, -1) turns through 90
  // degrees to (1, 0.028), which gives (1.544, 0.323). The latch is still at 0.4 at position 0.25
  // and has moved in to 0.25 at position 0.
  const Case cases[] = {
      {1.0, {0.572, -0.705, 0}, {0.563, -0.705, 0}, {-0.572, -0.705, 0}, {0.4, 0.31, 0}},
      // Half way through a fold a leaf stands straight out from the side, not in the bus.
      {0.875,
       {1.227, -0.705, -0.655},
       {0.563, -0.705, 0},
       {-1.227, -0.705, -0.655},
       {0.4, 0.31, 0}},
      {0.625,
       {0.572, -0.705, -1.31},
       {1.38, -0.705, 0.817},
       {-0.572, -0.705, -1.31},
       {0.4, 0.31, 0}},
      {0.75, {0.572, -0.705, -1.31}, {0.563, -0.705, 0}, {-0.572, -0.705, -1.31}, {0.4, 0.31, 0}},
      {0.5,
       {0.572, -0.705, -1.31},
       {0.563, -0.705, 1.634},
       {-0.572, -0.705, -1.31},
       {0.4, 0.31, 0}},
      // Half way through the hinge turn the panel hangs at 45 degrees, out and down.
      {0.25,
       {0.544 + 1.028 * kHalfRoot2, 0.295 - 0.972 * kHalfRoot2, -1.31},
       {0.544 + 1.019 * kHalfRoot2, 0.295 - 0.981 * kHalfRoot2, 1.634},
       {-0.544 - 1.028 * kHalfRoot2, 0.295 - 0.972 * kHalfRoot2, -1.31},
       {0.4, 0.31, 0}},
      {0.0, {1.544, 0.323, -1.31}, {1.544, 0.314, 1.634}, {-1.544, 0.323, -1.31}, {0.25, 0.31, 0}},
  };
  int n = 0;
  for (const Case &c : cases) {
    char line[32];
    // State 1 is a resting state, so any position written with it is held, even one in mid-stroke.
    // Creation applies it to the animation, and no step is needed before the points are read.
    std::snprintf(line, sizeof line, "SOLP 1 %.4f", c.pos);
    const Vessel &v = add_bus({line}, "Velkor-" + std::to_string(n++));
    const std::string at = "at " + std::to_string(c.pos);
    // shown takes a point of the folded mesh and gives where the animations now put it, so the
    // same input serves for every position.
    expect_near(shown(v, kBusMesh, kRightAftLeaf, kRightAftTip), c.right_aft_tip, kVertexTolerance,
                "right aft tip " + at);
    expect_near(shown(v, kBusMesh, kRightForeLeaf, kRightForeTip), c.right_fore_tip,
                kVertexTolerance, "right fore tip " + at);
    expect_near(shown(v, kBusMesh, kLeftAftLeaf, kLeftAftTip), c.left_aft_tip, kVertexTolerance,
                "left aft tip " + at);
    expect_near(shown(v, kBusMesh, kLatch, kLatchPin), c.latch, kVertexTolerance, "latch " + at);
  }
}

// Closed at 0: the lid (the capsule's front shell, hinged at its lower rim) swings forward
// (0 to 0.4), the arm swings up out of the capsule carrying the grid (0.4 to 0.7), then the
// grid unfolds above the arm's end (0.7 to 1).
TEST_F(VelkorBus, CollectorOpensLidThenArmThenGrid) {
  // One group each for the lid, the arm and the grid, all in the capsule's mesh and not the bus's.
  constexpr UINT kLid = 2, kArm = 4, kGrid = 7;
  const double a = 1.0461503;
  // The lid's upper rim, the arm's end and the grid's far end as the closed mesh holds them.
  const VECTOR3 lid_closed{0, 0.308, 1.008}, arm_end{0, -0.229, 1.017}, grid_end{0, 0.1, 1.017};
  // The lid turns by a, about 60 degrees, round its lower rim at y = -0.308, z = 1.008. The upper
  // rim is 0.616 from there, so it ends near y = 0.001, z = 1.541.
  const VECTOR3 lid_open{0, -0.308 + 0.616 * std::cos(a), 1.008 + 0.616 * std::sin(a)};
  struct Case {
    double pos;
    VECTOR3 lid_edge, arm_end, grid_end;
  };
  // The arm makes half a turn about y = 0.245, z = 1.032, which takes its end from (-0.229, 1.017)
  // to (0.719, 1.047) in y and z. The grid's far end stays 0.329 from the arm's end. Folded back
  // along the arm, it is at y = 0.719 - 0.329 = 0.39 when the arm is up, and after its own half
  // turn at 0.719 + 0.329 = 1.048.
  const Case cases[] = {
      {0.0, lid_closed, {0, -0.229, 1.017}, {0, 0.1, 1.017}},
      {0.4, lid_open, {0, -0.229, 1.017}, {0, 0.1, 1.017}},
      {0.55, lid_open, {0, 0.23, 1.506}, {0, 0.23, 1.177}},  // arm level, pointing forward
      {0.7, lid_open, {0, 0.719, 1.047}, {0, 0.39, 1.047}},
      {0.85, lid_open, {0, 0.719, 1.047}, {0, 0.719, 1.376}},  // grid level, forward
      {1.0, lid_open, {0, 0.719, 1.047}, {0, 1.048, 1.047}},
  };
  int n = 0;
  for (const Case &c : cases) {
    char line[32];
    std::snprintf(line, sizeof line, "SRC 1 %.4f", c.pos);
    const Vessel &v = add_bus({line}, "Velkor-" + std::to_string(n++));
    const std::string at = "at " + std::to_string(c.pos);
    // The lid is still checked in the later rows, to show that it stays open while the arm and the
    // grid move.
    expect_near(shown(v, kCapsuleMesh, kLid, lid_closed), c.lid_edge, kVertexTolerance,
                "lid " + at);
    expect_near(shown(v, kCapsuleMesh, kArm, arm_end), c.arm_end, kVertexTolerance, "arm " + at);
    expect_near(shown(v, kCapsuleMesh, kGrid, grid_end), c.grid_end, kVertexTolerance,
                "grid " + at);
  }
}

// The animation records exist once for the module, while the state belongs to each vessel. Moving
// one bus must therefore leave the other's panels folded.
TEST_F(VelkorBus, TwoBusesShareTheRecordsButMoveOnlyTheirOwnPanels) {
  const Vessel &a = add_bus({}, "Velkor-A");
  const Vessel &b = add_bus({}, "Velkor-B");
  // Equal sizes are asserted first, because the loop indexes both lists with one counter.
  ASSERT_EQ(a.components.size(), 10u);
  ASSERT_EQ(b.components.size(), a.components.size());
  for (std::size_t i = 0; i < a.components.size(); ++i)
    EXPECT_EQ(a.components[i].record, b.components[i].record) << "component " << i;

  world().press_key(a, OAPI_KEY_G);
  // The 50 s stroke and 2 s more, so that the panels have settled at exactly 0.
  run(52.0);
  EXPECT_EQ(a.animations[kPanelsAnim].state, 0.0);
  EXPECT_EQ(b.animations[kPanelsAnim].state, 1.0);
  const VECTOR3 aft_tip{0.572, -0.705, 0};
  expect_near(shown(a, kBusMesh, 18, aft_tip), {1.544, 0.323, -1.31}, kVertexTolerance,
              "spread bus");
  expect_near(shown(b, kBusMesh, 18, aft_tip), aft_tip, kVertexTolerance, "folded bus");
}

TEST_F(VelkorBus, ReleasedCapsuleLeavesAheadAtThirtyCentimetresPerSecond) {
  const Vessel &bus = add_bus();
  vk::host::Body &earth = *world().find_body("Earth");
  // Position, velocity, attitude and spin are all uneven on purpose of coverage: with the axes
  // aligned or the bus at rest, a mix-up between the bus's frame and the world's would give the
  // same numbers.
  world().place_flying(bus, earth, {earth.radius + 300e3, 1000, -2000}, {10, 7700, -30},
                       {0.3, -0.5, 1.1}, {0.01, 0.02, -0.03});
  // The pre-step sets the empty mass, so a frame must pass before the 300 kg can be checked.
  world().step(0.1);
  EXPECT_EQ(bus.setup.empty_mass, 300.0);
  ASSERT_EQ(world().press_key(bus, OAPI_KEY_J), 1);

  const Vessel *capsule = world().find_vessel("Velkor-SRC");
  ASSERT_NE(capsule, nullptr);
  EXPECT_EQ(capsule->class_name, "Velkor/Velkor-SRC");  // one name per class file
  ASSERT_NE(capsule->module, nullptr);
  EXPECT_EQ(capsule->module->name, "velkor_src");
  // The module creates the capsule under a path that starts with Vessels/, while the host records
  // the class name without that part.
  EXPECT_EQ(bus.journal.nth("oapiCreateVessel", 0).s(1), "Vessels/Velkor/Velkor-SRC");
  using vk::host::operator+;
  using vk::host::operator*;
  const vk::host::Mat3 &r = bus.state().orientation;
  // The capsule is compared before the next frame, while both vessels are still at the moment of
  // release. It sits 1.038 m ahead along the bus's own z axis, turned into the world frame by r.
  expect_near(capsule->state().rpos, bus.state().rpos + r * VECTOR3{0, 0, 1.038}, kVertexTolerance,
              "position");
  // The 0.3 m/s is along the bus's z axis and is added to the velocity of the bus's centre. The
  // expected value has no term for the bus's spin at the capsule's offset.
  expect_near(capsule->state().rvel, bus.state().rvel + r * VECTOR3{0, 0, 0.3}, kVertexTolerance,
              "velocity");
  expect_near(capsule->state().vrot, bus.state().vrot, kVertexTolerance, "angular velocity");
  // Comparing the three columns compares the directions of all three axes, so the capsule starts
  // with the bus's attitude.
  for (int c = 0; c < 3; ++c)
    expect_near(capsule->state().orientation.column(c), r.column(c), kVertexTolerance,
                "orientation");
  EXPECT_FALSE(capsule->state().landed);

  // The bus drops the capsule's mass and mesh from the next frame on.
  EXPECT_FALSE(bus.meshes[kCapsuleMesh].deleted);
  world().step(0.1);
  EXPECT_EQ(bus.setup.empty_mass, 254.3);
  EXPECT_TRUE(bus.meshes[kCapsuleMesh].deleted);
  EXPECT_FALSE(bus.meshes[kBusMesh].deleted);
  EXPECT_EQ(own_lines(bus)[0], "CONFIGURATION 1");
  EXPECT_EQ(hud(bus).size(), 2u) << "only the dV and panel rows remain";

  // K and J are still taken, but act no more.
  EXPECT_EQ(world().press_key(bus, OAPI_KEY_K), 1);
  EXPECT_EQ(world().press_key(bus, OAPI_KEY_J), 1);
  world().step(0.1);
  EXPECT_EQ(own_lines(bus)[1], "SRC 0 0.0000");
  EXPECT_EQ(world().vessels().size(), 2u) << "J twice makes one capsule";
}

// The capsule's name is the bus's name followed by -SRC, held to 255 characters. 251 + 4 just
// fits, 252 leaves room for -SR, and a 300 character name is cut to 255 with no suffix at all.
TEST_F(VelkorBus, CapsuleNameIsCutToTheNameBufferForALongBusName) {
  struct Case {
    std::size_t bus_name_length;
    std::size_t kept_suffix;  // characters of "-SRC" that fit
  };
  const Case cases[] = {{251, 4}, {252, 3}, {300, 0}};
  for (const Case &c : cases) {
    fresh_world();
    const std::string name(c.bus_name_length, 'v');
    const Vessel &bus = add_bus({}, name);
    ASSERT_EQ(world().press_key(bus, OAPI_KEY_J), 1);
    const std::string expected = name.substr(0, std::min<std::size_t>(name.size(), 255)) +
                                 std::string("-SRC").substr(0, c.kept_suffix);
    ASSERT_EQ(world().vessels().size(), 2u) << c.bus_name_length;
    // The bus was added first, so index 1 is the capsule.
    EXPECT_EQ(world().vessels()[1]->name, expected) << c.bus_name_length;
    EXPECT_EQ(world().vessels()[1]->name.size(), std::min<std::size_t>(c.bus_name_length + 4, 255));
  }
}

TEST_F(VelkorBus, SavesItsLinesAfterTheHostsAndReadsThemBack) {
  const Vessel &fresh = add_bus({}, "Velkor-A");
  EXPECT_EQ(own_lines(fresh),
            (std::vector<std::string>{"CONFIGURATION 0", "SRC 0 0.0000", "SOLP 1 1.0000"}));
  // These are all the vessel's lines, the host's included. The last three must be the module's, so
  // index size - 3 is its first line.
  const std::vector<std::string> all = world().save_vessel_lines(fresh);
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[all.size() - 3], "CONFIGURATION 0") << "the module's lines follow the host's";

  // Keys in any case; a moving mechanism goes on moving after loading.
  const Vessel &loaded = add_bus({"configuration 0", "src 3 0.4", "SOLP 2 0.3"}, "Velkor-B");
  EXPECT_EQ(loaded.animations[kCollectorAnim].state, 0.4);
  EXPECT_EQ(loaded.animations[kPanelsAnim].state, 0.3);
  EXPECT_EQ(own_lines(loaded),
            (std::vector<std::string>{"CONFIGURATION 0", "SRC 3 0.4000", "SOLP 2 0.3000"}));
  // One step of 4 s: the collector goes up by 4 x 0.025 to 0.5 and the panels go down by 4 x 0.02
  // to 0.22. Both go on in the direction that their loaded states 3 and 2 give.
  world().step(4.0);
  EXPECT_EQ(own_lines(loaded),
            (std::vector<std::string>{"CONFIGURATION 0", "SRC 3 0.5000", "SOLP 2 0.2200"}));

  // Saved lines load into a fresh bus and save again unchanged.
  const std::vector<std::string> saved = world().save_vessel_lines(loaded);
  // The saved lines hold the host's entries too and are passed back whole. The two buses have
  // different names, yet their lines compare equal.
  const Vessel &again = add_bus(saved, "Velkor-C");
  EXPECT_EQ(world().save_vessel_lines(again), saved);

  // A value that does not parse keeps the earlier one.
  const Vessel &partial = add_bus({"SRC 1 0.9", "SRC x 0.1", "SOLP 0 junk"}, "Velkor-D");
  // Fields are taken from left to right. "SRC x 0.1" fails at the state, so the 0.1 is not used
  // either and the line before it stands. "SOLP 0 junk" gives the state 0 but leaves the position
  // at its default of 1.
  EXPECT_EQ(own_lines(partial),
            (std::vector<std::string>{"CONFIGURATION 0", "SRC 1 0.9000", "SOLP 0 1.0000"}));
}

TEST_F(VelkorBus, ScenarioWithCapsuleReleasedStartsWithoutItsMeshAndMass) {
  const Vessel &v = add_bus({"CONFIGURATION 1"});
  // Loading alone does not remove the mesh; the first frame does. A test that looked for the
  // removal before stepping would fail.
  EXPECT_FALSE(v.meshes[kCapsuleMesh].deleted);
  world().step(0.1);
  EXPECT_TRUE(v.meshes[kCapsuleMesh].deleted);
  EXPECT_EQ(v.setup.empty_mass, 254.3);
  EXPECT_EQ(hud(v), (std::vector<std::string>{"202: Remaining dV 720.92 m/s",
                                              "245: G = Deploy Solar Panels"}));
  // The count is taken relative to this point, so the test does not depend on how many removals
  // the first frame made.
  const std::size_t removals = v.journal.count("DelMesh");
  world().step(0.1);
  EXPECT_EQ(v.journal.count("DelMesh"), removals + 1) << "repeated every frame, harmlessly";
  EXPECT_TRUE(v.meshes[kCapsuleMesh].deleted);
}

}  // namespace
