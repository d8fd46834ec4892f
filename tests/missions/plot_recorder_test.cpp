// What a run's plot marks: each animation once, at its first start, named by the mesh groups
// it moves as the timeline names them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "host/run/plot_recorder.h"
#include "tests/support/test_world.h"

namespace vk::test {
namespace {

using namespace vk::host;

class PlotRecorderWorld : public WorldTest {};

TEST_F(PlotRecorderWorld, AnimationsAreMarkedOnceByWhatTheyMove) {
  PlotRecorder recorder;
  world().on_event([&](const Event &e) { recorder.event(world(), e); });
  Vessel &capsule = world().add_vessel("Capsule", "Velkor/Velkor-SRC");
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
}

}  // namespace
}  // namespace vk::test
