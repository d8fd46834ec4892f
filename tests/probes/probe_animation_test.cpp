// The probes' appendage animations, as the host records them and as they move the meshes.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/probes/probe_world.h"

namespace vk::test::probes {
namespace {

using host::AnimationComponent;
using host::Vessel;

// Checks how the probes' moving parts are recorded as animation components and where those records
// put mesh vertices. The first tests compare counts, parents, angles and travel ranges, then set
// probe A's records against probe B's. The later ones load a vessel from a scenario line that
// fixes an animation's position and compare where a vertex is shown with a worked-out point,
// written for probe B and mirrored for probe A. Frames are run only in the test with two vessels
// of one class.
class ProbeAnimations : public WorldTest {
 protected:
  // Where a vertex of mesh 0 lies at the vessel's current animation states.
  static VECTOR3 moved(const Vessel &v, UINT group, std::size_t vertex) {
    return shown(v, kProbeMesh, group, vertex);
  }
  // The dish's boresight: from its centre (group 43) to its feed (group 44), as probe B's
  // mesh places them; probe A's are mirrored.
  static VECTOR3 boresight(const Vessel &v, bool mirrored) {
    // The two points differ only in y, by -0.3, so a stowed dish at state 0 gives {0, -1, 0} for
    // probe B. Mirroring negates x and y, which gives {0, 1, 0} for probe A.
    const VECTOR3 centre{-0.252, -0.665, 0.4}, feed{-0.252, -0.965, 0.4};
    return host::unit(shown(v, kProbeMesh, 44, mirrored ? mirror(feed) : feed) -
                      shown(v, kProbeMesh, 43, mirrored ? mirror(centre) : centre));
  }
};

// An antenna is a chain of 15 components: 14 to 28, 29 to 43 and 44 to 58.
constexpr int kChainStart[] = {14, 29, 44};  // first component of each antenna, numbered from 1

TEST_F(ProbeAnimations, ThreeAnimationsCarryTheirComponentsAndAttachments) {
  // Component numbers (from 1) and what each rides on; every other one rides on nothing.
  std::vector<int> parent(59, 0);
  // Entry 0 stays unused, so the index is the component number itself and the value 0 can mean no
  // parent.
  for (auto [child, rides_on] : {std::pair{2, 1}, {4, 3}, {6, 5}, {8, 7}, {9, 8}, {10, 9}})
    parent[child] = rides_on;
  for (int first : kChainStart)
    for (int n = first + 1; n < first + 15; ++n) parent[n] = n - 1;
  // In degrees these are 90, 180 and 360 for components 1 to 6 and 240 for 11 to 13. They are
  // floats because the comparison below is exact.
  const std::pair<int, float> angles[] = {{1, 1.5707964f},  {2, 3.1415927f},  {3, 1.5707964f},
                                          {4, 3.1415927f},  {5, 1.5707964f},  {6, 6.2831855f},
                                          {11, 4.1887903f}, {12, 4.1887903f}, {13, 4.1887903f}};

  for (const ProbeClass &probe : kBothProbes) {
    SCOPED_TRACE(probe.cls);
    const Vessel &v = world().add_vessel(probe.name, probe.cls);
    ASSERT_EQ(v.animations.size(), 3u);
    EXPECT_EQ(v.animations[kSlpAnim].components.size(), 5u);
    EXPECT_EQ(v.animations[kHgaAnim].components.size(), 1u);
    EXPECT_EQ(v.animations[kAntAnim].components.size(), 52u);
    ASSERT_EQ(v.components.size(), 58u);
    for (int n = 1; n <= 58; ++n) {
      const AnimationComponent &c = v.components[n - 1];
      // The host numbers parents from 0 and has -1 for none: component 2 gives 1 - 1 = 0,
      // component 14 gives 0 - 1 = -1.
      EXPECT_EQ(c.parent, parent[n] - 1) << "component " << n;
      EXPECT_EQ(c.mesh, 0u) << "component " << n;
    }
    for (auto [n, angle] : angles) {
      EXPECT_EQ(v.components[n - 1].type, MGROUP_TRANSFORM::ROTATE) << "component " << n;
      EXPECT_EQ(v.components[n - 1].angle, angle) << "component " << n;
    }
    for (int first : kChainStart)
      for (int k = 1; k <= 15; ++k) {
        const AnimationComponent &c = v.components[first + k - 2];
        EXPECT_EQ(c.type, MGROUP_TRANSFORM::TRANSLATE);
        // The sections slide out one after another, each over 0.02 of the travel: the first from
        // 0.60 to 0.62, the fifteenth from 0.88 to 0.90. The three antennas share these ranges, so
        // they extend together.
        EXPECT_NEAR(c.state0, 0.60 + 0.02 * (k - 1), 1e-12) << "section " << k;
        EXPECT_NEAR(c.state1, 0.62 + 0.02 * (k - 1), 1e-12) << "section " << k;
        EXPECT_EQ(c.groups.size(), 1u);
      }
  }
}

TEST_F(ProbeAnimations, ProbeAGeometryIsProbeBsWithXAndYNegatedAndAxesReversed) {
  const Vessel &b = world().add_vessel("Tavrin-B", kProbeB);
  const Vessel &a = world().add_vessel("Tavrin-A", kProbeA);
  ASSERT_EQ(a.components.size(), b.components.size());
  for (std::size_t i = 0; i < b.components.size(); ++i) {
    SCOPED_TRACE("component " + std::to_string(i + 1));
    const AnimationComponent &cb = b.components[i], &ca = a.components[i];
    EXPECT_EQ(ca.animation, cb.animation);
    EXPECT_EQ(ca.state0, cb.state0);
    EXPECT_EQ(ca.state1, cb.state1);
    EXPECT_EQ(ca.type, cb.type);
    EXPECT_EQ(ca.groups, cb.groups);
    EXPECT_EQ(ca.angle, cb.angle);
    EXPECT_EQ(ca.parent, cb.parent);
    EXPECT_TRUE(near(ca.ref, mirror(cb.ref), 0));
    // An axis is negated whole, not mirrored. Along x the two come to the same, but the dish's {0,
    // 0, 1} becomes {0, 0, -1} where mirroring would leave it as it is, so probe A's dish turns
    // the opposite way about its boom.
    EXPECT_TRUE(near(ca.axis, -cb.axis, 0));
    EXPECT_TRUE(near(ca.shift, mirror(cb.shift), 0));
  }
  // A few values as each probe's own table gives them, so that a rule applied to both
  // probes, or to neither, does not pass.
  EXPECT_TRUE(near(b.components[5].ref, {-0.252, -0.665, 0}, 0));
  EXPECT_TRUE(near(b.components[5].axis, {0, 0, 1}, 0));
  EXPECT_TRUE(near(a.components[5].ref, {0.252, 0.665, 0}, 0));
  EXPECT_TRUE(near(a.components[5].axis, {0, 0, -1}, 0));
  EXPECT_TRUE(near(b.components[12].axis, {-1, 0, 0}, 0));
  EXPECT_TRUE(near(a.components[12].ref, {0, -0.231, 0.726}, 0));
  EXPECT_TRUE(near(b.components[43].shift, {-0.20775, 0.0008, -0.11976}, 0));
  EXPECT_TRUE(near(a.components[43].shift, {0.20775, -0.0008, -0.11976}, 0));
  EXPECT_TRUE(near(a.components[6].shift, {0, 0, -1}, 0));
}

TEST_F(ProbeAnimations, ProbesOfOneModuleShareTheirRecordsButMoveAlone) {
  const Vessel &first = world().add_vessel("Tavrin-B", kProbeB);
  const Vessel &second = world().add_vessel("Tavrin-B2", kProbeB);
  ASSERT_EQ(first.components.size(), second.components.size());
  for (std::size_t i = 0; i < first.components.size(); ++i)
    EXPECT_EQ(first.components[i].record, second.components[i].record) << "component " << i + 1;

  world().press_key(first, OAPI_KEY_K);
  world().press_key(first, OAPI_KEY_G);
  // In these 3 s the wing animation gains 0.01 a frame and the antenna animation 0.005, reaching
  // about 0.3 and 0.15, above the bounds below.
  for (int i = 0; i < 30; ++i) world().step(0.1);

  EXPECT_GT(first.animations[kSlpAnim].state, 0.25);
  EXPECT_GT(first.animations[kAntAnim].state, 0.1);
  // The first probe has to be seen moving, or the check that the second one has not moved would
  // prove nothing.
  EXPECT_FALSE(near(moved(first, 83, 0), first.meshes[kProbeMesh].groups[83].vertices[0], 0.5));
  for (const host::Animation &anim : second.animations) EXPECT_EQ(anim.state, 0);
  for (UINT group : {83u, 78u, 48u, 43u, 70u, 95u})
    EXPECT_TRUE(
        near(moved(second, group, 0), second.meshes[kProbeMesh].groups[group].vertices[0], 0))
        << "group " << group;
}

// Probe B's coordinates; on probe A the same vertex ends mirrored.
struct Pose {
  // The first number is the mechanism's state, 0 so that nothing runs, and the second its
  // position. An SLP line adds the dish's position.
  const char *line;  // sets one animation, the mechanism at rest
  const char *what;
  UINT group;
  VECTOR3 at;  // a vertex of the group as the mesh file places it
  VECTOR3 want;
};

// The wanted points follow from the component records. Component 44 shifts by {-0.20775, 0.0008,
// -0.11976}, so 15 chained shifts carry antenna C's tip from x = -0.3 to -0.3 - 3.11625 =
// -3.41625. The antenna boom's last stage goes 4 m, from z = -0.58 to -4.58. Positions such as
// 0.55 and 0.99 lie after one stage of the travel has ended and before the next begins, so the
// order of the stages is tested too.
const Pose kPoses[] = {
    {"SLP 0 0.2 0",
     "wing 1 inner panel stands out along +y",
     1,
     {0.45, 0.748, -0.569},
     {0.45, 1.892, 0.575}},
    {"SLP 0 0.2 0",
     "wing 1 outer tip unfolded beyond it",
     83,
     {0.45, 0.7555, 0.575},
     {0.45, 3.036, 0.5735}},
    {"SLP 0 0.2 0",
     "wing 2 outer tip unfolded along -y",
     78,
     {0.45, -0.6615, 0.575},
     {0.45, -2.943, 0.5725}},
    {"SLP 0 0.2 0", "boom not yet moved", 48, {-0.252, -0.67, 0.36}, {-0.252, -0.67, 0.36}},
    {"SLP 0 0.65 0",
     "boom end half-way (45 degrees)",
     48,
     {-0.252, -0.67, 0.36},
     {-0.252, -1.34531, 0.07034}},
    {"SLP 0 0.65 0",
     "dish moves with the boom",
     43,
     {-0.252, -0.665, 0.4},
     {-0.252, -1.37006, 0.10216}},
    {"SLP 0 0.65 0", "wings stay unfolded", 83, {0.45, 0.7555, 0.575}, {0.45, 3.036, 0.5735}},
    {"SLP 0 1 0", "boom hangs along -y", 48, {-0.252, -0.67, 0.36}, {-0.252, -1.618, -0.612}},
    {"ANT 0 0.55", "first boom stage out by 1 m", 73, {0, 0, -0.58}, {0, 0, -1.58}},
    {"ANT 0 0.55", "last boom stage out by 4 m", 70, {0, 0, -0.58}, {0, 0, -4.58}},
    {"ANT 0 0.55",
     "boom sensor rides on the last stage",
     71,
     {0.035, 0.035, -0.64},
     {0.035, 0.035, -4.64}},
    {"ANT 0 0.55", "antenna A still stowed", 95, {0.15, -0.26, -0.6}, {0.15, -0.26, -0.6}},
    {"ANT 0 0.55", "lens cover 1 still closed", 11, {-0.15, 0.163, 0.808}, {-0.15, 0.163, 0.808}},
    {"ANT 0 0.99",
     "antenna A tip out by 15 shifts",
     95,
     {0.15, -0.26, -0.6},
     {1.7001, -2.9672, -2.3964}},
    {"ANT 0 0.99",
     "antenna A first section out by one",
     62,
     {0.15, -0.26, -0.6},
     {0.25334, -0.44048, -0.71976}},
    {"ANT 0 0.99", "antenna B tip out", 105, {0.15, 0.26, -0.6}, {1.7142, 2.96, -2.3964}},
    {"ANT 0 0.99", "antenna C tip out", 115, {-0.3, 0, -0.6}, {-3.41625, 0.012, -2.3964}},
    {"ANT 0 0.99", "lens cover 1 still closed", 11, {-0.15, 0.163, 0.808}, {-0.15, 0.163, 0.808}},
    {"ANT 0 1",
     "lens cover 1 open by 240 degrees",
     11,
     {-0.15, 0.163, 0.808},
     {-0.15, 0.013, 0.7214}},
    {"ANT 0 1", "lens cover 2 open", 13, {0.15, 0.168, 0.809}, {0.15, 0.018, 0.7224}},
    {"ANT 0 1", "lens cover 3 open the other way", 15, {0, 0.131, 0.726}, {0, 0.281, 0.6394}},
};

TEST_F(ProbeAnimations, DeploymentShowsInTheMeshAtEachStageOfTheTravel) {
  for (const ProbeClass &probe : kBothProbes) {
    for (const Pose &pose : kPoses) {
      SCOPED_TRACE(std::string(probe.cls) + ", " + pose.line + ": " + pose.what);
      const Vessel &v = world().add_vessel(probe.name, probe.cls, {pose.line});
      VECTOR3 at = probe.mirrored ? mirror(pose.at) : pose.at;
      VECTOR3 want = probe.mirrored ? mirror(pose.want) : pose.want;
      EXPECT_TRUE(near(shown(v, kProbeMesh, pose.group, at), want, 1e-4));
      world().remove_vessel(v);
    }
  }
}

TEST_F(ProbeAnimations, DishTurnsAboutTheBoomWhereverTheBoomIs) {
  for (const ProbeClass &probe : kBothProbes) {
    for (double turn : {0.0, 0.25, 0.6}) {
      const double th = kTwoPi * turn;
      SCOPED_TRACE(std::string(probe.cls) + ", turn " + std::to_string(turn));
      const std::string state = " " + std::to_string(turn);
      // Stowed, the dish faces -y (probe A: +y) and turns about the boom lying along z.
      const Vessel &stowed = world().add_vessel(probe.name, probe.cls, {"SLP 0 0" + state});
      // The dishes start on opposite sides and turn in opposite senses, so they meet at +x: a turn
      // of 0.25 makes th 90 degrees, and both forms give {1, 0, 0}.
      VECTOR3 want = probe.mirrored ? VECTOR3{std::sin(th), std::cos(th), 0}
                                    : VECTOR3{std::sin(th), -std::cos(th), 0};
      EXPECT_TRUE(near(boresight(stowed, probe.mirrored), want, 1e-6));
      world().remove_vessel(stowed);
      // Swung out, both dishes face -z at state 0 and turn toward +x: the pointing target.
      const Vessel &out = world().add_vessel(probe.name, probe.cls, {"SLP 0 1" + state});
      // The dish rides on the boom, so its turning axis has swung from z to y and one formula now
      // serves both probes. A turn of 0.6 is 216 degrees and gives about {-0.588, 0, 0.809}.
      EXPECT_TRUE(near(boresight(out, probe.mirrored), {std::sin(th), 0, -std::cos(th)}, 1e-6));
      world().remove_vessel(out);
    }
  }
}

}  // namespace
}  // namespace vk::test::probes
