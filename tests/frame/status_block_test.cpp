// The rig's head-up status block: remaining dV and three hint rows (K while the arm is
// stowed, G while the antenna is stowed, J until a craft is released).
#include <gtest/gtest.h>

#include "tests/frame/rig_test.h"

namespace vk::test {
namespace {

using StatusBlockTest = RigTest;

// 2500 m/s * ln((100 kg + 20 kg) / 100 kg)
constexpr const char *kFullDv = "Remaining dV 455.80 m/s";

TEST_F(StatusBlockTest, RowsLieOnTheColumnAndLinesOfEachScreenSize) {
  struct Screen {
    int w, h;
    int x;
    int lines[4];
  };
  const Screen screens[] = {
      {1024, 768, 11, {151, 167, 183, 199}},    // s just below 1: every line one less
      {1280, 1024, 11, {202, 223, 245, 266}},   // ratio 0.8
      {1920, 1080, 311, {112, 135, 157, 180}},  // wide: shifted right 300 and up 101
  };
  const host::Vessel &v = add_rig();
  for (const Screen &s : screens) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    const std::vector<host::HudText> texts = world().draw_hud(v, s.w, s.h);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, kFullDv);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(texts[i + 1].text, rig::hud_texts[i]);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(texts[i].x, s.x) << i;
      EXPECT_EQ(texts[i].y, s.lines[i]) << i;
      EXPECT_EQ(texts[i].colour, 0x7DFF7Du) << i;
    }
  }
}

TEST_F(StatusBlockTest, HiddenRowLeavesItsLineEmpty) {
  const host::Vessel &v = add_rig({"ANT 3 0.5"});  // antenna moving: no G row
  const std::vector<host::HudText> texts = world().draw_hud(v, 1280, 1024);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1].text, rig::hud_texts[0]);
  EXPECT_EQ(texts[1].y, 223);
  EXPECT_EQ(texts[2].text, rig::hud_texts[2]);
  EXPECT_EQ(texts[2].y, 266);
}

TEST_F(StatusBlockTest, ColourIsSetBeforeTheMassesAreReadEmptyMassFirst) {
  const host::Vessel &v = add_rig();
  const std::size_t mark = v.journal.all().size();
  world().draw_hud(v, 1280, 1024);
  std::vector<std::string> ops;
  for (std::size_t i = mark; i < v.journal.all().size(); ++i) {
    const std::string &op = v.journal.all()[i].op;
    if (op == "SetTextColor" || op == "GetEmptyMass" || op == "GetPropellantMass" ||
        op == "TextOutA")
      ops.push_back(op);
  }
  const std::vector<std::string> expected = {"SetTextColor", "GetEmptyMass", "GetPropellantMass",
                                             "TextOutA",     "TextOutA",     "TextOutA",
                                             "TextOutA"};
  EXPECT_EQ(ops, expected);
}

TEST_F(StatusBlockTest, RemainingDvFollowsTheTank) {
  const host::Vessel &v = add_rig();
  EXPECT_EQ(world().draw_hud(v, 1280, 1024).at(0).text, kFullDv);
  vk::test::writable(v).propellants[0].mass = 0;
  EXPECT_EQ(world().draw_hud(v, 1280, 1024).at(0).text, "Remaining dV 0.00 m/s");
  vk::test::writable(v).propellants[0].mass = rig::tank_max;  // 2500 * ln(1.5)
  EXPECT_EQ(world().draw_hud(v, 1280, 1024).at(0).text, "Remaining dV 1013.66 m/s");
}

}  // namespace
}  // namespace vk::test
