// The service structures as their class set-up hands them to the host, and the movements
// their animations show.
#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/launch_pad/pad_test.h"
#include "tests/support/checks.h"

namespace vk::test {
namespace {

// One straight roll of the tower animation: while the state runs from state0 to state1, a run of
// consecutive mesh groups shifts by shift_z metres along z. Pad B's first part, 0 to 0.7 over -110
// m, therefore stands at -55 m when the state is 0.35.
struct TowerPart {
  double state0, state1;
  UINT first_group, ngroups;
  double shift_z;
};

// What the two pads' structures have of their own.
struct PadDesign {
  const char *class_name;
  const char *mesh;
  // Compared as a whole vector with the groups of the arm's component, so the order counts as well
  // as the members.
  std::vector<UINT> umb_groups;
  // Held in the order in which the module adds its tower components, since the animation test
  // walks both lists by the same index.
  std::vector<TowerPart> tower;
};

// The arm test picks these entries by position, designs[0] for pad B and designs[1] for pad A,
// with a fixed group chosen to suit each. Reordering them would pair the wrong group with each
// pad.
const PadDesign designs[] = {
    {lpx4b_class,
     "R_LPX4/lpx4_mss_b",
     {8, 9, 10},
     {{0, 0.7, 13, 35, -110}, {0.71, 1.0, 0, 1, -18.9}}},
    {lpx4a_class, "R_LPX4/lpx4_mss_a", {7, 8, 9}, {{0, 1.0, 12, 35, -110}}}};

using ServiceTowerSetup = PadTest;

TEST_F(ServiceTowerSetup, HandsTheHostItsMassDragMeshAndTank) {
  for (const PadDesign &d : designs) {
    SCOPED_TRACE(d.class_name);
    fresh();
    // The structure is neither placed on the Earth nor stepped, so the values below are those left
    // by creation alone. The reference is taken inside the loop because the next round replaces
    // the world that holds the vessel.
    const host::Vessel &v = world().add_vessel("Pad", d.class_name);

    EXPECT_EQ(v.setup.empty_mass, 1000000);
    for (double cw : v.setup.cw) EXPECT_EQ(cw, 1);
    EXPECT_EQ(v.setup.size, 80);
    EXPECT_EQ(v.setup.cog_elev, 2.47);
    expect_near(v.setup.cross_sections, {153, 187, 126}, 1e-9);
    expect_near(v.setup.pmi, {15, 22, 8}, 1e-9);
    ASSERT_EQ(v.setup.touchdown.size(), 3u);
    expect_near(v.setup.touchdown[0], {0, 0.01, 9}, 1e-9);
    expect_near(v.setup.touchdown[1], {-4, 0.01, -9}, 1e-9);
    expect_near(v.setup.touchdown[2], {4, 0.01, -9}, 1e-9);
    expect_near(v.setup.rot_drag, {1, 1, 1}, 1e-9);
    expect_near(v.setup.camera_offset, {5, 70, -155}, 1e-9);

    ASSERT_EQ(v.meshes.size(), 1u);
    EXPECT_EQ(v.meshes[launch_pad::kTowerMesh].name, d.mesh);
    EXPECT_EQ(v.meshes[launch_pad::kTowerMesh].visibility, 3);
    EXPECT_TRUE(v.meshes[launch_pad::kTowerMesh].found);
    // Group 47 is the highest index these tests use: the last of pad B's rolling run (13 + 35 - 1)
    // and a group that must stay still on pad A. That takes 48 groups; a mesh may have more.
    EXPECT_GE(v.meshes[launch_pad::kTowerMesh].groups.size(), 48u);

    // The tank starts full; it feeds only the two emitters.
    ASSERT_EQ(v.propellants.size(), 1u);
    EXPECT_EQ(v.propellants[launch_pad::kTank].max_mass, 750);
    EXPECT_EQ(v.propellants[launch_pad::kTank].mass, 750);
    EXPECT_EQ(v.propellants[launch_pad::kTank].efficiency, 1.0);
  }
}

TEST_F(ServiceTowerSetup, EmittersAreZeroThrustSourcesOfTheVentAndCloudStreams) {
  const host::Vessel &v = world().add_vessel("Pad", lpx4b_class);

  ASSERT_EQ(v.thrusters.size(), 2u);
  // Indexed by thruster number: the first emitter points up, the second down.
  const VECTOR3 dirs[2] = {{0, 1, 0}, {0, -1, 0}};
  for (int i = 0; i < 2; ++i) {
    const host::ThrusterSpec &t = *v.thrusters[i].spec;
    expect_near(t.pos, {0, 0, 0}, 1e-9);
    expect_near(t.dir, dirs[i], 1e-9);
    // With no thrust, raising an emitter's level can drive its exhaust stream without pushing the
    // structure.
    EXPECT_EQ(t.max_thrust, 0);
    EXPECT_EQ(t.propellant, 0);
    EXPECT_EQ(t.isp, 50000);
    EXPECT_EQ(t.isp_ref, 0);
    EXPECT_EQ(t.p_ref, 101400);
    EXPECT_EQ(v.thrusters[i].level, 0);
  }
  // Since no thruster group exists, a group command such as one to THGROUP_MAIN has no emitter to
  // act on; the levels have to be set thruster by thruster.
  EXPECT_TRUE(v.groups.empty());

  struct StreamValues {
    int thruster;
    VECTOR3 pos;
    PARTICLESTREAMSPEC spec;
  };
  // Listed in the order the streams are created, each naming its emitter by index. The position is
  // the stream's own: both thrusters sit at the origin, yet the vent's particles start 25.08 m
  // above it.
  const StreamValues streams[2] = {{vent,
                                    {1.27, 25.08, 0},
                                    {.flags = 0,
                                     .srcsize = 0.2,
                                     .srcrate = 30,
                                     .v0 = 0.5,
                                     .srcspread = 10,
                                     .lifetime = 1.5,
                                     .growthrate = 1.0,
                                     .atmslowdown = 4.0,
                                     .ltype = PARTICLESTREAMSPEC::EMISSIVE,
                                     .levelmap = PARTICLESTREAMSPEC::LVL_PSQRT,
                                     .lmin = 0,
                                     .lmax = 1,
                                     .atmsmap = PARTICLESTREAMSPEC::ATM_PLOG,
                                     .amin = 0.0001,
                                     .amax = 1,
                                     .tex = nullptr}},
                                   {cloud,
                                    {0, 0, 0},
                                    {.flags = 0,
                                     .srcsize = 7.0,
                                     .srcrate = 50,
                                     .v0 = 45,
                                     .srcspread = 1.5,
                                     .lifetime = 3.0,
                                     .growthrate = 2.0,
                                     .atmslowdown = 2.0,
                                     .ltype = PARTICLESTREAMSPEC::EMISSIVE,
                                     .levelmap = PARTICLESTREAMSPEC::LVL_PSQRT,
                                     .lmin = 0,
                                     .lmax = 1,
                                     .atmsmap = PARTICLESTREAMSPEC::ATM_PLOG,
                                     .amin = 0.0001,
                                     .amax = 1,
                                     .tex = nullptr}}};
  ASSERT_EQ(v.streams.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const host::Stream &s = v.streams[i];
    const StreamValues &w = streams[i];
    EXPECT_EQ(s.kind, host::Stream::Exhaust);
    EXPECT_EQ(s.thruster, w.thruster);
    ASSERT_TRUE(s.has_pos);
    expect_near(s.pos, w.pos, 1e-9);
    // The comparison below dereferences the pointer, so a null one has to end the test here.
    ASSERT_NE(s.spec, nullptr);
    vk::test::expect_stream_spec(*s.spec, w.spec);
  }
}

TEST_F(ServiceTowerSetup, FloodlightsAreCreatedDark) {
  const host::Vessel &v = world().add_vessel("Pad", lpx4b_class);

  // Cone angles are written in degrees and converted to radians at the comparison. The linear
  // attenuation term has no column because it is zero for all three lights.
  struct LightValues {
    VECTOR3 pos, dir;
    double range, att0, att2, umbra_deg, penumbra_deg;
  };
  // The directions are rounded and not exactly of unit length; the third measures about 0.9995.
  // Matching them within 1e-9 requires the host to keep them as given, without normalising.
  const LightValues lights[3] = {
      {{5, 45.275, 3}, {-0.3, -0.9055, -0.3}, 70, 0.005, 0.005, 30, 60},
      {{0, 15, -25}, {0, 0.5, 0.866}, 500, 0.00075, 0.00075, 45, 100},
      {{-17, 15, 17}, {0.612, 0.5, -0.612}, 500, 0.0008, 0.0008, 45, 100}};
  ASSERT_EQ(v.lights.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const host::SpotLight &l = v.lights[i];
    const LightValues &w = lights[i];
    expect_near(l.pos, w.pos, 1e-9);
    expect_near(l.dir, w.dir, 1e-9);
    EXPECT_EQ(l.range, w.range);
    EXPECT_EQ(l.att0, w.att0);
    EXPECT_EQ(l.att1, 0);
    EXPECT_EQ(l.att2, w.att2);
    EXPECT_NEAR(l.umbra, w.umbra_deg * kPi / 180, 1e-12);
    EXPECT_NEAR(l.penumbra, w.penumbra_deg * kPi / 180, 1e-12);
    for (const COLOUR4 &c : {l.diffuse, l.specular}) {
      EXPECT_EQ(c.r, 1.0f);
      EXPECT_EQ(c.g, 1.0f);
      // The f suffix is needed: 0.9 has no exact binary form, so a float component would not equal
      // the double 0.9.
      EXPECT_EQ(c.b, 0.9f);
      EXPECT_EQ(c.a, 0.0f);
    }
    EXPECT_EQ(l.ambient.r + l.ambient.g + l.ambient.b + l.ambient.a, 0.0f);
  }
  EXPECT_EQ(lit(v), 0);
}

TEST_F(ServiceTowerSetup, AnimationsFollowEachPadsDesign) {
  for (const PadDesign &d : designs) {
    SCOPED_TRACE(d.class_name);
    fresh();
    const host::Vessel &v = world().add_vessel("Pad", d.class_name);

    ASSERT_EQ(v.animations.size(), 2u);
    const host::Animation &umb = v.animations[launch_pad::kUmbAnim];
    const host::Animation &tower = v.animations[launch_pad::kTowerAnim];
    EXPECT_EQ(umb.initial_state, 0.0);
    EXPECT_EQ(tower.initial_state, 0.0);

    // An animation holds indices into the vessel's single component list, which the arm and the
    // tower share, so each component is looked up in two steps.
    ASSERT_EQ(umb.components.size(), 1u);
    const host::AnimationComponent &arm = v.components[umb.components[0]];
    EXPECT_EQ(arm.type, MGROUP_TRANSFORM::ROTATE);
    EXPECT_EQ(arm.mesh, 0u);
    EXPECT_EQ(arm.groups, d.umb_groups);
    // Below 0.2 the arm stays at rest; its whole turn is spread over the remaining 0.8 of the
    // travel.
    EXPECT_EQ(arm.state0, 0.2);
    EXPECT_EQ(arm.state1, 1.0);
    expect_near(arm.ref, {3.125, 0, 3.915}, 1e-9);
    expect_near(arm.axis, {0, 1, 0}, 1e-9);
    // Just under 110 degrees, in radians. Exact equality holds against the float literal; the
    // double 1.9195131 is a slightly different number.
    EXPECT_EQ(arm.angle, 1.9195131f);
    // No parent, so the arm turns about a pivot fixed to the vessel and is not carried along when
    // the tower rolls.
    EXPECT_EQ(arm.parent, -1);

    ASSERT_EQ(tower.components.size(), d.tower.size());
    for (std::size_t i = 0; i < d.tower.size(); ++i) {
      SCOPED_TRACE(i);
      const host::AnimationComponent &c = v.components[tower.components[i]];
      const TowerPart &w = d.tower[i];
      EXPECT_EQ(c.type, MGROUP_TRANSFORM::TRANSLATE);
      EXPECT_EQ(c.mesh, 0u);
      EXPECT_EQ(c.state0, w.state0);
      EXPECT_EQ(c.state1, w.state1);
      // Expands the run into single indices: first group 13 with 35 groups gives 13 to 47, in
      // ascending order.
      std::vector<UINT> groups(w.ngroups);
      for (UINT g = 0; g < w.ngroups; ++g) groups[g] = w.first_group + g;
      EXPECT_EQ(c.groups, groups);
      expect_near(c.shift, {0, 0, w.shift_z}, 1e-9);
      EXPECT_EQ(c.parent, -1);
    }
  }
}

TEST_F(ServiceTowerSetup, TwoStructuresShareTheModulesTransformRecords) {
  const host::Vessel &b1 = world().add_vessel("Pad 1", lpx4b_class);
  const host::Vessel &b2 = world().add_vessel("Pad 2", lpx4b_class);
  const host::Vessel &a = world().add_vessel("Pad 3", lpx4a_class);

  // One component for the arm and two for pad B's tower; pad A has a single roll and so two in
  // all.
  ASSERT_EQ(b1.components.size(), 3u);
  ASSERT_EQ(b2.components.size(), 3u);
  // Records are compared by address, not by content. As both structures point at the same objects,
  // a change made to a record for one of them would reach the other too.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(b1.components[i].record, b2.components[i].record);
  // The other pad's module keeps records of its own.
  ASSERT_EQ(a.components.size(), 2u);
  EXPECT_NE(a.components[0].record, b1.components[0].record);
}

// Position of a mesh vertex under the vessel's current animation states.
VECTOR3 moved(const host::Vessel &v, UINT group, std::size_t vertex) {
  return shown(v, launch_pad::kTowerMesh, group, vertex);
}

TEST_F(ServiceTowerSetup, UmbilicalArmTurnsOnlyPastPositionPointTwo) {
  struct Row {
    const PadDesign &design;
    UINT fixed_group;  // next to the arm's groups, part of the other pad's arm
  };
  // Pad B's arm is groups 8 to 10 and pad A's is 7 to 9. Group 7 would move on pad B, or group 10
  // on pad A, if a module used the other pad's list.
  const Row rows[] = {{designs[0], 7}, {designs[1], 10}};
  const double full = 1.9195131f;
  struct At {
    double pos, fraction;
  };
  // The fraction is (pos - 0.2) / 0.8, held at zero below 0.2: position 0.6 gives 0.4 / 0.8 = 0.5,
  // half the full angle.
  const At positions[] = {{0.0, 0}, {0.1, 0}, {0.2, 0}, {0.6, 0.5}, {1.0, 1}};
  for (const Row &row : rows) {
    for (const At &at : positions) {
      SCOPED_TRACE(std::string(row.design.class_name) + " at " + std::to_string(at.pos));
      fresh();
      char line[64];
      // The position reaches the structure as a scenario line, "UMB 0 0.6000" for 0.6. Four
      // decimals write out each position in the table without loss.
      std::snprintf(line, sizeof line, "UMB 0 %0.4f", at.pos);
      const host::Vessel &v = world().add_vessel("Pad", row.design.class_name, {line});

      const double a = at.fraction * full;
      for (UINT g : row.design.umb_groups) {
        SCOPED_TRACE(g);
        const auto &vertices = v.meshes[launch_pad::kTowerMesh].groups.at(g).vertices;
        // An empty group would pass the loop below without a single comparison.
        ASSERT_FALSE(vertices.empty());
        bool rooted = false;  // the arm hangs on the pivot axis
        for (std::size_t k = 0; k < vertices.size(); ++k) {
          const VECTOR3 p = vertices[k];
          const double x = p.x - 3.125, z = p.z - 3.915;
          // Distance from the vertical pivot axis, height ignored. At least one vertex of each arm
          // group must lie on the axis, which ties the pivot in the code to the hinge in the mesh.
          rooted = rooted || std::hypot(x, z) < 1e-9;
          // Right-handed about +y through the pivot.
          expect_near(moved(v, g, k),
                      {3.125 + x * std::cos(a) + z * std::sin(a), p.y,
                       3.915 - x * std::sin(a) + z * std::cos(a)},
                      1e-6);
        }
        EXPECT_TRUE(rooted);
      }
      expect_near(moved(v, row.fixed_group, 0),
                  v.meshes[launch_pad::kTowerMesh].groups.at(row.fixed_group).vertices[0], 1e-9);
    }
  }
}

TEST_F(ServiceTowerSetup, TowerRollsBackAlongMinusZByEachPadsComponents) {
  struct Row {
    const char *class_name;
    double tower_pos;
    UINT group;
    double shift_z;
  };
  // The shift is the covered share of a component's interval times its length: 0.35 / 0.7 of -110
  // is -55 on pad B, 0.71 of -110 is -78.1 on pad A. Groups 12 and 47 tell the designs apart, as
  // each rolls on one pad and stays on the other.
  const Row rows[] = {
      // Pad B: the body rolls 110 m over 0 to 0.7, nothing moves up to 0.71, then group 0.
      {lpx4b_class, 0.35, 13, -55},
      {lpx4b_class, 0.7, 13, -110},
      {lpx4b_class, 0.7, 47, -110},
      {lpx4b_class, 0.7, 0, 0},
      {lpx4b_class, 0.71, 13, -110},
      {lpx4b_class, 0.71, 0, 0},
      {lpx4b_class, 1.0, 0, -18.9},
      {lpx4b_class, 1.0, 12, 0},
      // Pad A: one roll over the whole travel; group 0 stays.
      {lpx4a_class, 0.7, 12, -77},
      {lpx4a_class, 0.71, 12, -78.1},
      {lpx4a_class, 1.0, 46, -110},
      {lpx4a_class, 1.0, 0, 0},
      {lpx4a_class, 1.0, 47, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.class_name) + " at " + std::to_string(row.tower_pos) + " group " +
                 std::to_string(row.group));
    fresh();
    char line[64];
    std::snprintf(line, sizeof line, "TOWER 0 %0.4f", row.tower_pos);
    const host::Vessel &v = world().add_vessel("Pad", row.class_name, {line});
    // The mesh keeps its vertices at rest and moved() applies the animation to them, so this is
    // the unshifted reference. A missing group or vertex makes at() throw, which fails the test.
    const VECTOR3 p = v.meshes[launch_pad::kTowerMesh].groups.at(row.group).vertices.at(0);
    expect_near(moved(v, row.group, 0), {p.x, p.y, p.z + row.shift_z}, 1e-6);
  }
}

TEST_F(ServiceTowerSetup, ANewStructureShowsTheArmAtTheRocketAndTheTowerOverThePad) {
  // Without scenario lines both animations start at state 0.
  const host::Vessel &v = world().add_vessel("Pad", lpx4b_class);
  EXPECT_EQ(v.animations[launch_pad::kUmbAnim].state, 0.0);
  EXPECT_EQ(v.animations[launch_pad::kTowerAnim].state, 0.0);
  // The movement tests sample single vertices of the tower; here the whole mesh is compared, so a
  // component that displaced its groups already at state 0 would show up wherever it acts.
  for (UINT g = 0; g < v.meshes[launch_pad::kTowerMesh].groups.size(); ++g) {
    for (std::size_t k = 0; k < v.meshes[launch_pad::kTowerMesh].groups[g].vertices.size(); ++k) {
      expect_near(moved(v, g, k), v.meshes[launch_pad::kTowerMesh].groups[g].vertices[k], 1e-9);
    }
  }
}

}  // namespace
}  // namespace vk::test
