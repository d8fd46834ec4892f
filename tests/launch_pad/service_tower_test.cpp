// The service structures at work: the launch watch, the umbilical arm and tower, the
// floodlights, the keys and the scenario lines.
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tests/launch_pad/pad_test.h"

namespace vk::test {
namespace {

// Positions step by exactly 1/16 per frame at the umbilical arm's rate of 0.8 per second.
constexpr double frame = 0.078125;

using ServiceTower = PadTest;

// Each row builds a fresh world, steps it once and reads two results, the saved UMB line and the
// cloud thruster. The structure looks at one vessel only, the first in creation order that is in
// range. The row {10, 0}, {5, 1} shows this: the second vessel is closer and at full power, yet
// nothing starts.
TEST_F(ServiceTower, FirstOtherVesselWithin30MetresOfTheProbePointDrivesTheStructure) {
  struct Nearby {
    double distance;  // from the probe point, along global x
    double level;     // its main engine
  };
  struct Row {
    const char *name;
    std::vector<Nearby> vessels;  // in creation order, after the structure
    bool triggers;
    bool cloud;
  };
  const Row rows[] = {
      {"no vessel nearby", {}, false, false},
      {"exactly 30 m does not count", {{30, 1}}, false, false},
      {"just inside 30 m counts", {{29.999, 1}}, true, true},
      {"level exactly 0.9 starts the cloud only", {{10, 0.9}}, false, true},
      {"level above 0.9 triggers", {{10, 0.91}}, true, true},
      {"level exactly 0 starts nothing", {{10, 0}}, false, false},
      {"lower index decides with its engine off", {{10, 0}, {5, 1}}, false, false},
      {"lower index decides with its engine on", {{10, 1}, {5, 0}}, true, true},
      {"a vessel out of range is passed over", {{31, 0}, {5, 1}}, true, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    fresh();
    // The structure itself lies 20 m from its probe point: it must not count itself.
    const host::Vessel &pad = structure();
    const VECTOR3 p = probe_point(pad);
    int n = 0;
    for (const Nearby &near : row.vessels) {
      const host::Vessel &r =
          rocket_at("Rocket " + std::to_string(++n), {p.x + near.distance, p.y, p.z});
      set_main_engine(r, near.level);
    }
    world().step(frame);

    // One frame moves the arm 0.078125 * 0.8 = 0.0625. The saved text is a status and a position:
    // 0 is stowed, 1 deployed, 2 moving back to 0 and 3 moving towards 1.
    EXPECT_EQ(saved(pad, "UMB"), row.triggers ? "3 0.0625" : "0 0.0000");
    // Checked apart from the arm because the two thresholds differ: at level 0.9 the cloud runs
    // while the arm stays stowed.
    EXPECT_EQ(pad.thrusters[cloud].level, row.cloud ? 1 : 0);
  }
}

// Puts a landed rocket at the structure's own longitude and latitude, where its engine can trigger
// the arm. The tests then work the engine through rocket_.
class Launch : public PadTest {
 protected:
  const host::Vessel &pad_with_rocket(const char *class_name) {
    const host::Vessel &pad = structure(class_name);
    // The structure has to be in the world before this, since the rocket's place is read from its
    // state.
    const host::Vessel &rocket = world().add_vessel("Rocket", rocket_class);
    world().place_landed(rocket, earth(), pad.state().longitude, pad.state().latitude, 0);
    rocket_ = &rocket;
    return pad;
  }
  // Null until pad_with_rocket has run, so a test calls that before it dereferences this. The
  // world holds the vessel; this only points to it.
  const host::Vessel *rocket_ = nullptr;
};

TEST_F(Launch, ArmSwingsAwayVentStopsAndCloudFlowsUntilThePositionPassesPointNine) {
  const host::Vessel &pad = pad_with_rocket(lpx4b_class);
  // The vent is switched on first, so that its level of 0 after the trigger frame shows that the
  // trigger stopped it.
  ASSERT_EQ(world().press_key(pad, OAPI_KEY_V), 1);
  ASSERT_EQ(pad.thrusters[vent].level, 1);
  const UINT tip_group = 8;
  // The vertex at rest, as the mesh stores it. The loop applies the group's current transform to
  // it, which checks the arm's geometry besides its stored position.
  const VECTOR3 tip = pad.meshes[launch_pad::kTowerMesh].groups[tip_group].vertices[1];

  set_main_engine(*rocket_, 1.0);
  world().step(frame);
  EXPECT_EQ(saved(pad, "UMB"), "3 0.0625");
  EXPECT_EQ(pad.thrusters[vent].level, 0) << "the vent stops in the trigger frame";

  // Starts at 2 because the trigger frame was the first. Comparing with == works since multiples
  // of 1/16 are exact in binary.
  for (int k = 2; k <= 16; ++k) {
    SCOPED_TRACE(k);
    world().step(frame);
    EXPECT_EQ(pad.animations[launch_pad::kUmbAnim].state, k / 16.0);
    // Each pre-step sees the position of the frame before: 14/16 < 0.9 <= 15/16.
    EXPECT_EQ(pad.thrusters[cloud].level, k <= 15 ? 1 : 0);
    const VECTOR3 now = pad.group_transform(launch_pad::kTowerMesh, tip_group).apply(tip);
    const bool turned = std::hypot(now.x - tip.x, now.z - tip.z) > 1e-9;
    EXPECT_EQ(turned, k >= 4) << "the arm turns visibly from position 0.2";
  }
  // Position 1 after 16 frames, 1.25 s; Deployed in the next frame.
  EXPECT_EQ(saved(pad, "UMB"), "3 1.0000");
  world().step(frame);
  EXPECT_EQ(saved(pad, "UMB"), "1 1.0000");

  // With the arm away the running engine changes nothing on pad B; B is not its key.
  EXPECT_EQ(world().press_key(pad, OAPI_KEY_B), 0);
  for (int k = 0; k < 5; ++k) world().step(frame);
  EXPECT_EQ(saved(pad, "UMB"), "1 1.0000");
  EXPECT_EQ(pad.thrusters[cloud].level, 0);
}

TEST_F(Launch, PadAArmStowedOnBIsNotRetriggeredUntilStowed) {
  const host::Vessel &pad = pad_with_rocket(lpx4a_class);
  set_main_engine(*rocket_, 1.0);
  for (int k = 0; k < 17; ++k) world().step(frame);
  ASSERT_EQ(saved(pad, "UMB"), "1 1.0000");

  // B sends the deployed arm back with the engine still running. Status 2 must then last the whole
  // way down, since a trigger in between would turn it to 3.
  ASSERT_EQ(world().press_key(pad, OAPI_KEY_B), 1);
  std::vector<std::string> states;
  for (int k = 0; k < 19; ++k) {
    world().step(frame);
    states.push_back(saved(pad, "UMB"));
  }
  // 16 frames down to 0, Stowed in the next, and the engine triggers it again at once.
  std::vector<std::string> want;
  // The first frame after the key already moves, so the list opens with "2 0.9375". This loop ends
  // it with "2 0.0000": the arm is at 0 one frame before its status says so.
  for (int k = 15; k >= 0; --k) {
    char text[32];
    std::snprintf(text, sizeof text, "2 %0.4f", k / 16.0);
    want.push_back(text);
  }
  want.push_back("0 0.0000");
  want.push_back("3 0.0625");
  want.push_back("3 0.1250");
  EXPECT_EQ(states, want);
}

TEST_F(ServiceTower, NoVesselNearbyLeavesTheArmAndCloudAlone) {
  const host::Vessel &pad = structure();
  const host::Vessel &far = rocket_at("Far", {1.5e11, 1e7, 0});
  set_main_engine(far, 1.0);
  // Drops the calls recorded during set-up, so that the count below covers the 20 steps alone.
  vk::test::writable(pad).journal.clear();
  for (int k = 0; k < 20; ++k) world().step(frame);
  EXPECT_EQ(saved(pad, "UMB"), "0 0.0000");
  EXPECT_EQ(pad.thrusters[cloud].level, 0);
  // An idle arm must not set its animation each frame, not even to the same value.
  EXPECT_EQ(pad.journal.count("SetAnimation"), 0u);
}

TEST_F(ServiceTower, FloodlightsComeOnInTheFirstPreStepOnTheNightSideOnly) {
  for (bool night : {true, false}) {
    SCOPED_TRACE(night ? "night" : "day");
    fresh();
    const host::Vessel &pad = world().add_vessel("Pad", lpx4a_class);
    stand_on_earth(pad, night);
    EXPECT_EQ(lit(pad), 0);
    world().step(frame);
    EXPECT_EQ(lit(pad), night ? 3 : 0);
    world().step(frame);
    EXPECT_EQ(lit(pad), night ? 3 : 0);
  }
}

TEST_F(ServiceTower, FloodlightsFollowTheSignOfTheOriginsHeightAndHoldOnZero) {
  const host::Vessel &pad = world().add_vessel("Pad", lpx4b_class);
  earth().pos = {1.5e11, 0, 0};
  // Upright in global axes: the origin's height in the structure's frame is -2 y.
  struct Row {
    double y;
    int lit;
  };
  // The order matters, as one structure goes through all rows and a height of 0 keeps what the row
  // before left: on after 1000, off after -1000. By the -2 y rule 1000 gives -2000, and a negative
  // height means lit.
  const Row rows[] = {{1000, 3}, {0, 3}, {-1000, 0}, {0, 0}, {1000, 3}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.y);
    world().place_flying(pad, earth(), {earth().radius + 500, row.y, 0}, {0, 0, 0});
    world().step(frame);
    EXPECT_EQ(lit(pad), row.lit);
  }
}

TEST_F(ServiceTower, KeyKHoldsTheFloodlightsDarkUntilPressedAgain) {
  const host::Vessel &pad = structure();
  world().step(frame);
  ASSERT_EQ(lit(pad), 3);

  ASSERT_EQ(world().press_key(pad, OAPI_KEY_K, {.shift = true}), 0);
  world().step(frame);
  EXPECT_EQ(lit(pad), 3) << "K with Shift held is ignored";

  ASSERT_EQ(world().press_key(pad, OAPI_KEY_K), 1);
  // Still the night side: without the hold the next pre-step would switch the lights back on.
  for (int k = 0; k < 3; ++k) {
    world().step(frame);
    EXPECT_EQ(lit(pad), 0);
  }
  ASSERT_EQ(world().press_key(pad, OAPI_KEY_K, {.control = true}), 1);
  world().step(frame);
  EXPECT_EQ(lit(pad), 3);
}

// Tries 2 classes, 5 keys and 4 modifier sets, 40 cases in all, each in a fresh world because an
// accepted key changes the structure's state.
TEST_F(ServiceTower, KeysAreIgnoredWithShiftAndTakenWithControl) {
  struct Mods {
    const char *name;
    host::KeyMods mods;
    bool shift;
  };
  const Mods mods[] = {{"plain", {}, false},
                       {"left shift", {.shift = true}, true},
                       {"right shift", {.right_shift = true}, true},
                       {"control", {.control = true}, false}};
  struct Key {
    DWORD key;
    bool on_b, on_a;  // the key is the structure's on pad B, pad A
  };
  const Key keys[] = {{OAPI_KEY_G, true, true},
                      {OAPI_KEY_K, true, true},
                      {OAPI_KEY_V, true, true},
                      {OAPI_KEY_B, false, true},
                      {OAPI_KEY_J, false, false}};
  for (const char *class_name : {lpx4b_class, lpx4a_class}) {
    for (const Key &key : keys) {
      for (const Mods &m : mods) {
        SCOPED_TRACE(std::string(class_name) + " key " + std::to_string(key.key) + " " + m.name);
        fresh();
        const host::Vessel &pad = world().add_vessel("Pad", class_name);
        const bool own = std::string_view(class_name) == lpx4a_class ? key.on_a : key.on_b;
        const bool acts = own && !m.shift;

        // The release goes first. If it acted as well, the press after it would be a second toggle
        // and the states below would come out wrong.
        EXPECT_EQ(world().key_event(pad, key.key, false, m.mods), 0) << "key release";
        EXPECT_EQ(world().press_key(pad, key.key, m.mods), acts ? 1 : 0);
        const bool g = acts && key.key == OAPI_KEY_G;
        const bool v = acts && key.key == OAPI_KEY_V;
        const bool b = acts && key.key == OAPI_KEY_B;
        // No step is taken, so an accepted G or B changes the status to 3 and leaves the position
        // at 0. K leaves no trace in these three checks; its return value alone tells.
        EXPECT_EQ(saved(pad, "TOWER"), g ? "3 0.0000" : "0 0.0000");
        EXPECT_EQ(saved(pad, "UMB"), b ? "3 0.0000" : "0 0.0000");
        EXPECT_EQ(pad.thrusters[vent].level, v ? 1 : 0);
      }
    }
  }
}

TEST_F(ServiceTower, KeyVSwitchesTheVentAndGMovesTheTowerAtOneHundredthPerSecond) {
  const host::Vessel &pad = structure();
  world().press_key(pad, OAPI_KEY_V);
  EXPECT_EQ(pad.thrusters[vent].level, 1);
  world().press_key(pad, OAPI_KEY_V);
  EXPECT_EQ(pad.thrusters[vent].level, 0);

  world().press_key(pad, OAPI_KEY_G);
  for (int k = 0; k < 10; ++k) world().step(1.0);
  EXPECT_EQ(saved(pad, "TOWER"), "3 0.1000");
  // Reversed in mid-travel it comes back from where it is.
  world().press_key(pad, OAPI_KEY_G);
  // Four seconds back from 0.1 give 0.06; a restart from either end would give another number.
  for (int k = 0; k < 4; ++k) world().step(1.0);
  EXPECT_EQ(saved(pad, "TOWER"), "2 0.0600");
}

TEST_F(ServiceTower, TwoStructuresMoveIndependently) {
  const host::Vessel &one = structure(lpx4b_class, {}, "Pad 1");
  const host::Vessel &two = structure(lpx4b_class, {}, "Pad 2");
  world().press_key(one, OAPI_KEY_G);
  for (int k = 0; k < 50; ++k) world().step(1.0);

  const UINT body_group = 13;
  const VECTOR3 p = one.meshes[launch_pad::kTowerMesh].groups[body_group].vertices[0];
  // After 50 s at 0.01 per second the position is 0.5, and the expected shift is about 78.57 along
  // negative z.
  EXPECT_NEAR(one.group_transform(launch_pad::kTowerMesh, body_group).apply(p).z,
              p.z - 0.5 / 0.7 * 110, 1e-6);
  EXPECT_NEAR(two.group_transform(launch_pad::kTowerMesh, body_group).apply(p).z, p.z, 1e-9);
  EXPECT_EQ(saved(two, "TOWER"), "0 0.0000");
}

TEST_F(ServiceTower, ScenarioKeepsMechanismsAndTheVentButNotTheLightsHold) {
  const host::Vessel &pad = structure(lpx4a_class, {"UMB 3 0.5000", "TOWER 2 0.3000"}, "Pad 1");
  EXPECT_EQ(pad.animations[launch_pad::kUmbAnim].state, 0.5);
  EXPECT_EQ(pad.animations[launch_pad::kTowerAnim].state, 0.3);
  world().press_key(pad, OAPI_KEY_K);
  world().press_key(pad, OAPI_KEY_V);
  world().step(frame);
  ASSERT_EQ(lit(pad), 0);
  ASSERT_EQ(pad.thrusters[vent].level, 1);
  // One frame adds 0.0625 to the arm and takes 0.078125 * 0.01 = 0.00078125 from the tower,
  // leaving 0.29921875, saved as 0.2992.
  EXPECT_EQ(saved(pad, "UMB"), "3 0.5625");
  EXPECT_EQ(saved(pad, "TOWER"), "2 0.2992");

  const std::vector<std::string> lines = world().save_vessel_lines(pad);
  const host::Vessel &copy = world().add_vessel("Pad 2", lpx4a_class, lines);
  EXPECT_EQ(world().save_vessel_lines(copy), lines);
  EXPECT_EQ(copy.animations[0].state, 0.5625);
  // The copy starts from the four saved decimals, not from the 0.29921875 that the first tower has
  // reached.
  EXPECT_EQ(copy.animations[1].state, 0.2992);
  // The module keeps no vent line; the host's own thruster levels bring it back on.
  EXPECT_EQ(copy.thrusters[vent].level, 1);

  // Standing where the first one stands, on the night side: its lights are not held dark.
  world().step(frame);
  EXPECT_EQ(lit(copy), 3);
  EXPECT_EQ(lit(pad), 0);
  EXPECT_EQ(saved(copy, "UMB"), "3 0.6250");
}

TEST_F(ServiceTower, ScenarioLinesMatchTheirKeysInAnyCase) {
  const host::Vessel &pad =
      structure(lpx4b_class, {"umb 1 1.0", "Tower 3 0.25", "TOWER x", "UMBRELLA 2"});
  // "UMBRELLA 2" matches UMB and fails at "RELLA"; "TOWER x" fails at once: both keep values.
  EXPECT_EQ(saved(pad, "UMB"), "1 1.0000");
  // "TOWER x" comes after the good line, so a failed parse that still stored something would show
  // here.
  EXPECT_EQ(saved(pad, "TOWER"), "3 0.2500");
  EXPECT_EQ(pad.animations[launch_pad::kUmbAnim].state, 1.0);
  EXPECT_EQ(pad.animations[launch_pad::kTowerAnim].state, 0.25);
}

}  // namespace
}  // namespace vk::test
