// Mesh-group transforms computed from animation states, on small hand-made chains.
#include <cmath>

#include "tests/support/checks.h"
#include "tests/support/test_world.h"

using namespace vk::host;
using vk::test::expect_near;

namespace {

constexpr float kQuarter = 1.5707964f;
const UINT g0[] = {0};
const UINT g1[] = {1};

class GroupTransforms : public vk::test::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    v = &world().add_vessel("A", "Fixture/fixture_vessel");
    o = v->object;
  }
  VECTOR3 at(UINT group, VECTOR3 p) const { return v->group_transform(0, group).apply(p); }
  const Vessel *v = nullptr;
  VESSEL *o = nullptr;
};

}  // namespace

TEST_F(GroupTransforms, RotationFollowsStateWithinItsRange) {
  MGROUP_ROTATE turn(0, g0, 1, {1, 0, 0}, {0, 0, 1}, kQuarter);
  UINT a = o->CreateAnimation(0);
  o->AddAnimationComponent(a, 0.5, 1.0, &turn);
  o->SetAnimation(a, 0.25);  // before the range: nothing yet
  expect_near(at(0, {2, 0, 0}), {2, 0, 0}, 1e-6);
  o->SetAnimation(a, 0.75);  // half-way: 45 degrees about (1, 0, 0) along +z
  expect_near(at(0, {2, 0, 0}), {1 + std::sqrt(0.5), std::sqrt(0.5), 0}, 1e-6);
  o->SetAnimation(a, 1.0);
  expect_near(at(0, {2, 0, 0}), {1, 1, 0}, 1e-6);
  expect_near(at(1, {2, 0, 0}), {2, 0, 0}, 1e-6);  // another group is untouched
}

TEST_F(GroupTransforms, ChildRidesOnItsParent) {
  MGROUP_TRANSLATE slide(0, g0, 1, {0, 0, 2});
  MGROUP_ROTATE hinge(0, g1, 1, {1, 0, 0}, {0, 0, 1}, kQuarter);
  UINT a = o->CreateAnimation(0);
  ANIMATIONCOMPONENT_HANDLE parent = o->AddAnimationComponent(a, 0, 0.5, &slide);
  o->AddAnimationComponent(a, 0.5, 1, &hinge, parent);
  o->SetAnimation(a, 0.5);  // slid, not yet turned: the child moved with the parent
  expect_near(at(1, {2, 0, 0}), {2, 0, 2}, 1e-6);
  expect_near(at(0, {0, 0, 0}), {0, 0, 2}, 1e-6);
  o->SetAnimation(a, 1.0);  // turned about its hinge, which slid along
  expect_near(at(1, {2, 0, 0}), {1, 1, 2}, 1e-6);
}

TEST_F(GroupTransforms, InitialStateIsTheMeshAsStored) {
  MGROUP_SCALE grow(0, g0, 1, {0, 0, 0}, {0.02, 0.02, 0.01});
  UINT a = o->CreateAnimation(1.0);
  o->AddAnimationComponent(a, 0.2, 1.0, &grow);
  expect_near(at(0, {1, 1, 1}), {1, 1, 1}, 1e-6);
  o->SetAnimation(a, 0.0);  // the inverse factors
  expect_near(at(0, {1, 1, 1}), {50, 50, 100}, 1e-6);
}

TEST_F(GroupTransforms, FullRangeComponentKeepsTurningBeyondItsEnds) {
  MGROUP_ROTATE turn(0, g0, 1, {0, 0, 0}, {0, 0, 1}, 6.2831855f);
  UINT a = o->CreateAnimation(0);
  o->AddAnimationComponent(a, 0, 1, &turn);
  o->SetAnimation(a, -0.25);  // a quarter turn back equals three quarters forward
  VECTOR3 back = at(0, {1, 0, 0});
  o->SetAnimation(a, 0.75);
  expect_near(back, at(0, {1, 0, 0}), 1e-6);
  expect_near(back, {0, -1, 0}, 1e-6);
}

TEST_F(GroupTransforms, SeveralComponentsOfOneGroupApplyInTheOrderTheyRun) {
  // Stored folded (state 1): unfolding first turns the fold back, then the whole side.
  MGROUP_ROTATE side(0, g1, 1, {0, 0, 0}, {0, 0, 1}, kQuarter);
  MGROUP_ROTATE fold(0, g1, 1, {0, 1, 0}, {0, 0, 1}, kQuarter);
  UINT a = o->CreateAnimation(1.0);
  o->AddAnimationComponent(a, 0, 0.5, &side);
  o->AddAnimationComponent(a, 0.5, 1, &fold);
  o->SetAnimation(a, 0.5);  // fold undone about (0, 1, 0)
  expect_near(at(1, {-1, 1, 0}), {0, 2, 0}, 1e-6);
  o->SetAnimation(a, 0.0);  // then the side turned back about the origin
  expect_near(at(1, {-1, 1, 0}), {2, 0, 0}, 1e-6);
}

// Vessels handed the same record share one copy of it; a record changed after it was handed
// over is a new component for whoever is handed it next, and changes none handed before.
TEST_F(GroupTransforms, AComponentIsItsRecordAsHandedOver) {
  UINT grp[] = {0};
  MGROUP_ROTATE turn(0, grp, 1, {1, 0, 0}, {0, 0, 1}, kQuarter);
  const Vessel &b = world().add_vessel("B", "Fixture/fixture_vessel");
  for (const Vessel *each : {v, &b}) {
    UINT a = each->object->CreateAnimation(0);
    each->object->AddAnimationComponent(a, 0, 1, &turn);
    each->object->SetAnimation(a, 1);
  }
  EXPECT_EQ(&v->components.back(), &b.components.back());
  turn.angle = 2 * kQuarter;
  grp[0] = 1;
  UINT again = b.object->CreateAnimation(0);
  b.object->AddAnimationComponent(again, 0, 1, &turn);
  const AnimationComponent &changed = b.components.back();
  EXPECT_EQ(changed.angle, 2 * kQuarter);
  EXPECT_EQ(changed.groups, std::vector<UINT>{1});
  const AnimationComponent &before = v->components.back();
  EXPECT_EQ(before.record, changed.record);
  EXPECT_EQ(before.angle, kQuarter);
  EXPECT_EQ(before.groups, std::vector<UINT>{0});
  expect_near(at(0, {2, 0, 0}), {1, 1, 0}, 1e-6);  // still the quarter turn it was handed
  expect_near(at(1, {2, 0, 0}), {2, 0, 0}, 1e-6);
}
