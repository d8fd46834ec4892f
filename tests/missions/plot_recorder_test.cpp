// What a run's plot shows, read from the flight data: each animation marked once, at its first
// start, named by the mesh groups it moves as the timeline names them; a descent's load
// factor; the quantities asked for, a panel each.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <stdexcept>

#include "host/run/plot_recorder.h"
#include "tests/support/test_world.h"

namespace vk::test {
namespace {

using namespace vk::host;

class PlotRecorderWorld : public WorldTest {};

TEST_F(PlotRecorderWorld, AnimationsAreMarkedOnceByWhatTheyMove) {
  PlotRecorder recorder;
  world().on_event([&](const Event &e) { recorder.event(world(), e); });
  const Vessel &capsule = world().add_vessel("Capsule", "Velkor/Velkor-SRC");
  Body &earth = *world().find_body("Earth");
  // Down through the first parachute's height, up again and down once more: the first
  // parachute's animation starts twice, the second's once.
  for (double altitude : {10000.0, 25000.0, 10000.0, 2000.0}) {
    world().place_flying(capsule, earth, {earth.radius + altitude, 0, 0}, {0, 0, 0});
    for (int k = 0; k < 10; ++k) {
      world().step(0.1);
      recorder.frame(world());
    }
  }
  const auto file = std::filesystem::temp_directory_path() /
                    ("vk_plot_marks_" + std::to_string(getpid()) + ".svg");
  const PlotLayout l = recorder.write(file, "Capsule");
  std::filesystem::remove(file);
  const std::set<std::string> once(l.marks.begin(), l.marks.end());
  EXPECT_EQ(once.size(), l.marks.size()) << "a label drawn twice";
  EXPECT_EQ(once.count("first_chute"), 1u);
  for (const std::string &m : l.marks) EXPECT_NE(m.rfind("animation ", 0), 0u) << m;
  // From 25 km down to 2 km: a descent, with the load factor beside altitude and speed.
  EXPECT_TRUE(l.descent);
  EXPECT_EQ(l.panels.size(), 3u);
}

TEST_F(PlotRecorderWorld, ADescentPlotsTheLoadFactorTheAirGives) {
  host::WorldOptions options = test_options();
  options.motion = true;
  fresh_world(options);
  PlotRecorder recorder;
  const Vessel &capsule = world().add_vessel("Capsule", "Velkor/Velkor-SRC");
  Body &earth = *world().find_body("Earth");
  // Falling at 300 m/s through the air at 8 km, braked by it and its parachutes, down to
  // below half that height in five minutes.
  world().place_flying(capsule, earth, {earth.radius + 8000, 0, 0}, {-300, 0, 0});
  for (int k = 0; k < 600; ++k) {
    world().step(0.5);
    recorder.frame(world());
  }
  const auto file = std::filesystem::temp_directory_path() /
                    ("vk_plot_load_" + std::to_string(getpid()) + ".svg");
  const PlotLayout l = recorder.write(file, "Capsule");
  std::filesystem::remove(file);
  ASSERT_TRUE(l.descent);
  ASSERT_EQ(l.panels.size(), 3u);
  EXPECT_GT(l.panels[2].hi, 0.5) << "load factor axis " << l.panels[2].lo << " to "
                                 << l.panels[2].hi;
}

TEST_F(PlotRecorderWorld, ChosenQuantitiesArePlottedAPanelEach) {
  PlotRecorder recorder;
  EXPECT_THROW(recorder.plot_columns({"altitude", "no_such_thing"}), std::invalid_argument);
  recorder.plot_columns({"altitude", "anim_first_chute", "pitch"});
  const Vessel &capsule = world().add_vessel("Capsule", "Velkor/Velkor-SRC");
  Body &earth = *world().find_body("Earth");
  world().place_flying(capsule, earth, {earth.radius + 10000, 0, 0}, {0, 0, 0});
  for (int k = 0; k < 10; ++k) {
    world().step(0.1);
    recorder.frame(world());
  }
  const auto file = std::filesystem::temp_directory_path() /
                    ("vk_plot_columns_" + std::to_string(getpid()) + ".svg");
  const PlotLayout l = recorder.write(file, "Capsule");
  std::filesystem::remove(file);
  ASSERT_EQ(l.panels.size(), 3u);
  EXPECT_LT(l.panels[0].lo, 10000);  // the altitude, falling from 10 km
  EXPECT_GT(l.panels[0].hi, 9000);
  // The first parachute's animation moves most of its way as it opens in that second.
  EXPECT_GT(l.panels[1].hi - l.panels[1].lo, 0.5);
  EXPECT_FALSE(l.descent);
}

}  // namespace
}  // namespace vk::test
