// The probes as their class set-up hands them to the host.
#include <string>
#include <vector>

#include "tests/probes/probe_world.h"

namespace vk::test::probes {
namespace {

using host::Vessel;

// Adds nothing to WorldTest but a suite name of its own.
class ProbeSetup : public WorldTest {};

TEST_F(ProbeSetup, ProbeBCarriesProbeAAsSecondMeshAndTakesItsMassFromThePreStep) {
  const Vessel &b = world().add_vessel("Tavrin-B", kProbeB);

  // Has to stop the test on failure, since the lines below index both meshes.
  ASSERT_EQ(b.meshes.size(), 2u);
  EXPECT_EQ(b.meshes[kProbeMesh].name, "tavrin/tavrin_b");
  EXPECT_TRUE(near(b.meshes[kProbeMesh].offset, {0, 0, 0}, 0));
  EXPECT_EQ(b.meshes[kProbeAMesh].name, "tavrin/tavrin_a");
  EXPECT_TRUE(near(b.meshes[kProbeAMesh].offset, {0, 0, 1.57}, 0));
  for (const host::Mesh &m : b.meshes) {
    EXPECT_TRUE(m.found) << m.name;
    EXPECT_EQ(m.visibility, 3) << m.name;
    EXPECT_FALSE(m.deleted) << m.name;
  }
  // The empty mass is still unset here, because probe B sets it in its pre-step. Only the first
  // world step brings the 1223 read below, so that check cannot move above step().
  EXPECT_FALSE(b.setup.empty_mass_set);
  for (const host::Animation &a : b.animations) EXPECT_EQ(a.state, 0);

  world().step(0.1);
  EXPECT_EQ(b.setup.empty_mass, 1223);
  // Empty mass plus the full propellant load: 1223 + 62 = 1285.
  EXPECT_DOUBLE_EQ(b.mass(), 1223 + 62);
}

TEST_F(ProbeSetup, ProbeAFliesWithOneMeshAndItsOwnEmptyMassFromTheStart) {
  const Vessel &a = world().add_vessel("Tavrin-A", kProbeA);

  ASSERT_EQ(a.meshes.size(), 1u);
  EXPECT_EQ(a.meshes[kProbeMesh].name, "tavrin/tavrin_a");
  EXPECT_TRUE(near(a.meshes[kProbeMesh].offset, {0, 0, 0}, 0));
  EXPECT_EQ(a.meshes[kProbeMesh].visibility, 3);
  EXPECT_TRUE(a.setup.empty_mass_set);
  EXPECT_EQ(a.setup.empty_mass, 562);

  world().step(0.1);
  world().step(0.1);
  EXPECT_EQ(a.setup.empty_mass, 562);
  // An unchanged 562 would not show a second call with the same value, so the journal is counted
  // as well: one call, from set-up, after two steps.
  EXPECT_EQ(a.journal.count("SetEmptyMass"), 1u) << "the pre-step of probe A sets nothing";
}

TEST_F(ProbeSetup, BothProbesShareOneAirframe) {
  for (const ProbeClass &probe : kBothProbes) {
    SCOPED_TRACE(probe.cls);
    const Vessel &v = world().add_vessel(probe.name, probe.cls);
    const host::Setup &s = v.setup;
    EXPECT_EQ(std::vector<double>(s.cw, s.cw + 4), (std::vector<double>{1.0, 1.0, 1.0, 1.0}));
    EXPECT_EQ(s.wing_aspect, 0.7);
    EXPECT_EQ(s.wing_effectiveness, 2.5);
    EXPECT_TRUE(near(s.rot_drag, {0.6, 0.6, 0.6}, 0));
    EXPECT_EQ(s.trim_scale, 0.05);
    EXPECT_TRUE(near(s.pmi, {0.32, 0.51, 0.54}, 0));
    EXPECT_TRUE(near(s.cross_sections, {2.5, 3.35, 3.12}, 0));
    EXPECT_EQ(s.size, 3.5);
    EXPECT_TRUE(near(s.camera_offset, {0, 1.5, -5}, 0));
    ASSERT_EQ(s.touchdown.size(), 3u);
    // The points are compared by index, so their order counts. Taken 0, 1, 2, the edges (1,-2,0)
    // and (-1,-2,0) have the cross product (0,0,-4), towards -z; swapping two points would turn it
    // round.
    EXPECT_TRUE(near(s.touchdown[0], {0, 1, -0.5}, 0));
    EXPECT_TRUE(near(s.touchdown[1], {1, -1, -0.5}, 0));
    EXPECT_TRUE(near(s.touchdown[2], {-1, -1, -0.5}, 0));
    ASSERT_NE(s.lift, nullptr);
    // The angles are in radians and two of them, -4.0 and 3.5, lie beyond half a turn, so the lift
    // function must give zero there too. 0.2617993877991494 is 15 degrees.
    for (double aoa : {-4.0, -3.14159, 0.0, 0.2617993877991494, 3.5}) EXPECT_EQ(s.lift(aoa), 0);

    ASSERT_EQ(v.propellants.size(), 1u);
    EXPECT_EQ(v.propellants[0].max_mass, 62);
    EXPECT_EQ(v.propellants[0].mass, 62);
    EXPECT_EQ(v.propellants[0].efficiency, 1.0);
  }
}

TEST_F(ProbeSetup, AttitudeGroupsUseEighteenThirtySixAndSeventyTwoNewtonThrusters) {
  struct GroupCase {
    THGROUP_TYPE type;
    std::size_t members;
    double thrust;  // of each member
  };
  // Every group adds up to 72 N: 4 x 18, 2 x 36 or 1 x 72. The member counts sum to 24 + 8 + 2 =
  // 34, the number of thrusters expected below.
  const GroupCase cases[] = {
      {THGROUP_ATT_PITCHUP, 4, 18},   {THGROUP_ATT_PITCHDOWN, 4, 18}, {THGROUP_ATT_BANKLEFT, 4, 18},
      {THGROUP_ATT_BANKRIGHT, 4, 18}, {THGROUP_ATT_UP, 4, 18},        {THGROUP_ATT_DOWN, 4, 18},
      {THGROUP_ATT_YAWLEFT, 2, 36},   {THGROUP_ATT_YAWRIGHT, 2, 36},  {THGROUP_ATT_LEFT, 2, 36},
      {THGROUP_ATT_RIGHT, 2, 36},     {THGROUP_ATT_FORWARD, 1, 72},   {THGROUP_ATT_BACK, 1, 72},
  };
  for (const ProbeClass &probe : kBothProbes) {
    SCOPED_TRACE(probe.cls);
    const Vessel &v = world().add_vessel(probe.name, probe.cls);
    ASSERT_EQ(v.thrusters.size(), 34u);
    for (const host::Thruster &t : v.thrusters) {
      EXPECT_EQ(t.spec->propellant, 0);
      EXPECT_EQ(t.spec->isp, 2500);
      EXPECT_EQ(t.spec->isp_ref, 0);
      EXPECT_EQ(t.spec->p_ref, 101400);
    }
    // The table holds twelve different types and each must be found, so this count leaves no room
    // for a group outside the table.
    ASSERT_EQ(v.groups.size(), 12u);
    for (const GroupCase &c : cases) {
      SCOPED_TRACE(c.type);
      const host::ThrusterGroup *group = nullptr;
      for (const host::ThrusterGroup &g : v.groups)
        if (g.type == c.type) group = &g;
      ASSERT_NE(group, nullptr);
      ASSERT_EQ(group->members.size(), c.members);
      // Group members are indices into the vessel's thrusters, not thrusters themselves.
      for (int m : group->members) EXPECT_EQ(v.thrusters[m].spec->max_thrust, c.thrust);
    }
    // Forward translation is thruster 12 alone, pushing along +z from the rear.
    const host::ThrusterSpec &forward = *v.thrusters[12].spec;
    // With x and y both zero, negating them changes nothing, so one expected position serves both
    // probes.
    EXPECT_TRUE(near(forward.pos, {0, 0, -0.5}, 0));
    EXPECT_TRUE(near(forward.dir, {0, 0, 1}, 0));
  }
}

}  // namespace
}  // namespace vk::test::probes
