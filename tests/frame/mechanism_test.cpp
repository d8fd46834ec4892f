// The arm ("SLP", 0.1 per second) and antenna ("ANT", 0.05 per second) of the rig: key K
// toggles the arm, every post-step moves both.
#include <gtest/gtest.h>

#include "frame/mechanism.h"
#include "tests/frame/rig_test.h"

namespace vk::test {
namespace {

using MechanismTest = RigTest;

TEST_F(MechanismTest, MechanismReachesItsEndInOneStepAndComesToRestInTheNext) {
  struct Travel {
    const char *line;
    const char *key;
    UINT anim;
    double dt;
    double end_pos;
    int end_state;
  };
  // The steps overshoot on purpose, so the positions must be clamped: 0.98 + 0.1 * 0.5 = 1.03
  // stops at 1, 0.02 - 0.05 * 0.5 = -0.005 stops at 0, and 0.9 + 0.1 * 1.5 = 1.05 stops at 1.
  const Travel cases[] = {
      {"SLP 3 0.98 0", "SLP", rig::anim_slp, 0.5, 1, Deployed},
      {"ANT 2 0.02", "ANT", rig::anim_ant, 0.5, 0, Stowed},
      {"SLP 5 0.9 0", "SLP", rig::anim_slp, 1.5, 1, Deployed},  // above Deploying: deploys
  };
  for (const Travel &c : cases) {
    SCOPED_TRACE(c.line);
    fresh_world();
    const host::Vessel &v = add_rig({c.line});
    const int loaded = state_of(v, c.key);
    // Remembers the journal's length, so that animation calls from creation and loading are not
    // counted.
    const std::size_t mark = v.journal.all().size();

    world().step(c.dt);
    EXPECT_EQ(anim_state(v, c.anim), c.end_pos);
    // Reaching the end does not yet change the state. The mechanism still counts as moving for one
    // more step, and only that step brings it to rest.
    EXPECT_EQ(state_of(v, c.key), loaded);
    EXPECT_EQ(animation_sets(v, c.anim, mark), 1u);

    world().step(c.dt);
    EXPECT_EQ(state_of(v, c.key), c.end_state);
    EXPECT_EQ(anim_state(v, c.anim), c.end_pos);
    EXPECT_EQ(animation_sets(v, c.anim, mark), 2u);  // also in the frame it comes to rest

    world().step(c.dt);
    // The count stays at 2: a mechanism at rest makes no more animation calls.
    EXPECT_EQ(animation_sets(v, c.anim, mark), 2u);
  }
}

TEST_F(MechanismTest, MechanismAtRestOrBelowNeverMovesNorSetsItsAnimation) {
  for (const char *state : {"0", "1", "-1"}) {
    SCOPED_TRACE(state);
    fresh_world();
    const host::Vessel &v = add_rig({std::string("ANT ") + state + " 0.3"});
    const std::size_t mark = v.journal.all().size();
    for (int i = 0; i < 5; ++i) world().step(1.0);
    // The saved line must match the loaded one, including the unknown state -1, which is kept and
    // not corrected. Positions are written with four decimals.
    EXPECT_EQ(saved(v, "ANT"), std::string(state) + " 0.3000");
    EXPECT_EQ(animation_sets(v, rig::anim_ant, mark), 0u);
  }
}

TEST_F(MechanismTest, ToggleSendsRestingOrStowingArmsOutAndEverythingElseBack) {
  // Only Stowed and Stowing lead outward. The values 5 and -1 name no state and take the other
  // branch, so a damaged scenario value still leads to a defined state after one key press.
  const std::pair<int, int> cases[] = {{Stowed, Deploying}, {Stowing, Deploying},
                                       {Deployed, Stowing}, {Deploying, Stowing},
                                       {5, Stowing},        {-1, Stowing}};
  for (auto [from, to] : cases) {
    SCOPED_TRACE(from);
    fresh_world();
    const host::Vessel &v = add_rig({"SLP " + std::to_string(from) + " 0.4 0"});
    const std::size_t mark = v.journal.all().size();
    EXPECT_EQ(world().press_key(v, OAPI_KEY_K), 1);
    // The toggle leaves the position and the animation alone.
    EXPECT_EQ(saved(v, "SLP"), std::to_string(to) + " 0.4000 0.0000");
    EXPECT_EQ(animation_sets(v, rig::anim_slp, mark), 0u);
  }
}

TEST_F(MechanismTest, ArmReversedMidTravelMovesBackFromWhereItIs) {
  const host::Vessel &v = add_rig({"SLP 3 0.4 0"});
  // One second at 0.1 per second takes the arm from 0.4 to 0.5. After the reversal the same step
  // must bring it back to 0.4, without a jump to either end.
  world().step(1.0);
  EXPECT_DOUBLE_EQ(anim_state(v, rig::anim_slp), 0.5);
  world().press_key(v, OAPI_KEY_K);
  EXPECT_EQ(state_of(v, "SLP"), Stowing);
  world().step(1.0);
  EXPECT_DOUBLE_EQ(anim_state(v, rig::anim_slp), 0.4);
}

TEST_F(MechanismTest, KeysActOnPressesWithoutShiftOnly) {
  struct KeyCase {
    const char *name;
    bool down;
    host::KeyMods mods;
    int consumed;
    int after;
  };
  const KeyCase cases[] = {
      {"press", true, {}, 1, Deploying},
      {"left shift", true, {.shift = true}, 0, Stowed},
      {"right shift", true, {.right_shift = true}, 0, Stowed},
      {"control is not tested", true, {.control = true}, 1, Deploying},
      {"release", false, {}, 0, Stowed},
  };
  for (const KeyCase &c : cases) {
    SCOPED_TRACE(c.name);
    fresh_world();
    const host::Vessel &v = add_rig();
    // A result of 0 reports the key as not consumed. The state is checked as well, because a
    // handler could refuse the key and still have toggled the arm.
    EXPECT_EQ(world().key_event(v, OAPI_KEY_K, c.down, c.mods), c.consumed);
    EXPECT_EQ(state_of(v, "SLP"), c.after);
  }
}

}  // namespace
}  // namespace vk::test
