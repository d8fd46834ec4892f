// HUD text on Windows: the module's SetTextColor and TextOutA are gdi32's own, drawing on the
// memory device context the host passes; the host records the rows on their way there. What
// GDI drew and what the host recorded must agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_world.h"

namespace vk::test {
namespace {

constexpr std::uint32_t kHudColour = 0x7DFF7D;
// Generous bounds of one row of the system font: the glyphs of a row lie in this box.
constexpr int kRowHeight = 24;
constexpr int kCharWidth = 16;

struct Screen {
  int w, h;
};

class GdiHud : public WorldTest {};

TEST_F(GdiHud, EveryDrawnPixelBelongsToARecordedRowAndEveryRowWasDrawn) {
  const char *const classes[] = {"Tavrin/tavrin_b", "Tavrin/tavrin_a", "Velkor/VELKOR",
                                 "Hoskar/HK_Bus"};
  const Screen screens[] = {{1280, 1024}, {1920, 1080}, {800, 600}};
  int n = 0;
  for (const char *cls : classes) {
    const host::Vessel &v = world().add_vessel("V-" + std::to_string(++n), cls);
    for (const Screen &s : screens) {
      SCOPED_TRACE(std::string(cls) + " " + std::to_string(s.w) + "x" + std::to_string(s.h));
      const std::size_t calls_before = v.journal.count("TextOutA");
      std::vector<std::uint32_t> pixels;
      const std::vector<host::HudText> rows = world().draw_hud(v, s.w, s.h, &pixels);
      ASSERT_EQ(pixels.size(), static_cast<std::size_t>(s.w) * s.h) << "GDI drew no bitmap";
      ASSERT_FALSE(rows.empty());
      EXPECT_EQ(v.journal.count("TextOutA") - calls_before, rows.size());

      auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * s.w + x]; };
      auto in_row = [&](int x, int y, const host::HudText &r) {
        return x >= r.x && x < r.x + kCharWidth * static_cast<int>(r.text.size()) && y >= r.y &&
               y < r.y + kRowHeight;
      };
      for (const host::HudText &r : rows) {
        EXPECT_EQ(r.colour, kHudColour) << r.text;
        bool found = false;  // a pixel of the HUD colour in the row's first character
        for (int y = std::max(r.y, 0); y < std::min(r.y + kRowHeight, s.h) && !found; ++y)
          for (int x = std::max(r.x, 0); x < std::min(r.x + kCharWidth, s.w) && !found; ++x)
            found = at(x, y) == kHudColour;
        EXPECT_TRUE(found) << "nothing drawn where \"" << r.text << "\" starts at " << r.x << ","
                           << r.y;
      }
      int stray = 0, coloured = 0;
      for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
          if (at(x, y) == 0) continue;
          ++coloured;
          bool owned = false;
          for (const host::HudText &r : rows) owned = owned || in_row(x, y, r);
          if (!owned) ++stray;
        }
      EXPECT_GT(coloured, 0);
      EXPECT_EQ(stray, 0) << "pixels drawn outside every recorded row";
    }
  }
}

TEST_F(GdiHud, GdiDrawsInTheColourTheModuleSets) {
  const host::Vessel &v =
      world().add_vessel("F1", "Fixture/fixture_vessel");  // green, at the centre
  std::vector<std::uint32_t> pixels;
  const std::vector<host::HudText> rows = world().draw_hud(v, 640, 480, &pixels);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(pixels.size(), 640u * 480u);
  // Glyph pixels are pure green or, at smoothed edges, darker green: never red or blue.
  int green = 0, foreign = 0;
  for (std::uint32_t p : pixels) {
    if (p == 0x00FF00) ++green;
    if (p & 0xFF00FF) ++foreign;
  }
  EXPECT_GT(green, 0);
  EXPECT_EQ(foreign, 0);
  bool at_centre = false;
  for (int y = 240; y < 240 + kRowHeight; ++y)
    for (int x = 320; x < 320 + kCharWidth; ++x)
      at_centre = at_centre || pixels[y * 640 + x] == 0x00FF00;
  EXPECT_TRUE(at_centre);
}

TEST_F(GdiHud, AHudLargerThanAnyScreenIsRecordedWithoutABitmap) {
  const host::Vessel &v = world().add_vessel("P", "Tavrin/tavrin_b");
  std::vector<std::uint32_t> pixels{1};
  const std::vector<host::HudText> rows = world().draw_hud(v, 100000, 100000, &pixels);
  EXPECT_FALSE(rows.empty());
  EXPECT_TRUE(pixels.empty());
}

}  // namespace
}  // namespace vk::test
