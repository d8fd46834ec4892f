// The rig's scenario lines: "REL" (an integer), "SLP" (arm state, arm position, dish
// position) and "ANT" (antenna state and position), after the host's own lines.
#include <gtest/gtest.h>

#include "tests/frame/rig_test.h"

namespace vk::test {
namespace {

using ScenarioLinesTest = RigTest;

TEST_F(ScenarioLinesTest, RigLinesFollowTheHostLinesInKeyOrder) {
  const host::Vessel &v = add_rig({"REL 1", "SLP 3 0.4 0.25", "ANT 2 0.123456"});
  const std::vector<std::string> lines = world().save_vessel_lines(v);
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines.front().rfind("STATUS ", 0), 0u) << lines.front();
  const std::vector<std::string> tail(lines.end() - 3, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"REL 1", "SLP 3 0.4000 0.2500", "ANT 2 0.1235"}));
  // Integers through the integer writer, mechanisms through the string writer.
  EXPECT_EQ(v.journal.nth("oapiWriteScenario_int", 0).s(0), "REL");
  EXPECT_EQ(v.journal.count("oapiWriteScenario_int"), 1u);
  EXPECT_EQ(v.journal.count("oapiWriteScenario_string"), 2u);
}

TEST_F(ScenarioLinesTest, SavedRigLoadsBackToTheSameLines) {
  const host::Vessel &first =
      add_rig({"REL 2", "SLP 2 0.3125 -0.04", "ANT 3 0.75", "PRPLEVEL 0:0.5"});
  world().place_flying(first, *world().find_body("Earth"), {7.1e6, 2e5, -3e5}, {10, 7400, -20},
                       {0.2, -0.4, 1.3}, {0.001, 0, -0.002});
  const std::vector<std::string> saved = world().save_vessel_lines(first);

  const host::Vessel &second = add_rig(saved, "Rig-2");
  EXPECT_EQ(world().save_vessel_lines(second), saved);
  // Every host line reached the host's parser unchanged; none of the rig's did.
  std::vector<std::string> parsed;
  for (const host::Call *c : second.journal.calls("ParseScenarioLineEx")) parsed.push_back(c->s(0));
  EXPECT_EQ(parsed, std::vector<std::string>(saved.begin(), saved.end() - 3));
  EXPECT_DOUBLE_EQ(second.propellants[0].mass, 0.5 * rig::tank_max);
  EXPECT_EQ(second.state().ref, world().find_body("Earth"));
}

TEST_F(ScenarioLinesTest, KeyMatchesAnyCaseOverItsLengthAndKeepsValuesThatDoNotParse) {
  struct LineCase {
    const char *line;
    int state;
    double pos, dish;
  };
  // Each case follows "SLP 2 0.6 0.7": a value that does not parse keeps that line's value.
  const LineCase cases[] = {
      {"slp 3 0.5 0.25", 3, 0.5, 0.25},
      {"sLp 3 0.5", 3, 0.5, 0.7},
      {"SLP 3", 3, 0.6, 0.7},
      {"SLP 3 0.5 z", 3, 0.5, 0.7},
      {"SLP 3 z 0.25", 3, 0.6, 0.7},
      {"SLP z 0.5 0.25", 2, 0.6, 0.7},
      {"SLP", 2, 0.6, 0.7},
      {"SLPX 3 0.5 0.25", 2, 0.6, 0.7},  // parsed from the X on
      {"SLP3 0.5 0.25", 3, 0.5, 0.25},
  };
  for (const LineCase &c : cases) {
    SCOPED_TRACE(c.line);
    fresh_world();
    const host::Vessel &v = add_rig({"SLP 2 0.6 0.7", c.line});
    EXPECT_EQ(state_of(v, "SLP"), c.state);
    EXPECT_EQ(anim_state(v, rig::anim_slp), c.pos);
    EXPECT_EQ(anim_state(v, rig::anim_dish), c.dish);
    EXPECT_EQ(v.journal.count("ParseScenarioLineEx"), 0u);
  }
}

TEST_F(ScenarioLinesTest, IntegerLineKeepsItsValueWhenTheNextDoesNotParse) {
  const host::Vessel &v = add_rig({"REL 4", "rel x", "ANT 2"});
  EXPECT_EQ(saved(v, "REL"), "4");
  EXPECT_EQ(saved(v, "ANT"), "2 0.0000");  // the position keeps its class set-up value
}

TEST_F(ScenarioLinesTest, LoadingSetsEveryAnimationInKeyOrder) {
  const host::Vessel &v = add_rig({"ANT 3 0.75", "SLP 1 1 0.25"});
  const auto sets = v.journal.calls("SetAnimation");
  ASSERT_EQ(sets.size(), 3u);
  const std::pair<UINT, double> expected[] = {
      {rig::anim_slp, 1.0}, {rig::anim_dish, 0.25}, {rig::anim_ant, 0.75}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sets[i]->i(0), expected[i].first) << i;
    EXPECT_EQ(sets[i]->d(1), expected[i].second) << i;
  }
}

TEST_F(ScenarioLinesTest, HugePositionIsCutAtTheEndOfTheLineBuffer) {
  const host::Vessel &v = add_rig({"SLP 3 1e308 0"});
  const std::string values = saved(v, "SLP");
  EXPECT_EQ(values.size(), 255u);  // 256 characters with the terminator
  EXPECT_EQ(values.rfind("3 1000000000", 0), 0u) << values;
}

}  // namespace
}  // namespace vk::test
