// Frames of any length the command accepts give a physical flight: in air, where the drag and
// the air's moments are stiff, and far from the bodies, where the reference body's own orbit
// is shorter than a frame.
#include <cmath>
#include <regex>

#include "tests/missions/command.h"

namespace vk::test {
namespace {

class LongFrames : public Command {
 protected:
  // The largest number of a field in the events of one type, -1 for none.
  static double largest(const std::string &events, const std::string &type,
                        const std::string &field) {
    double most = -1;
    const std::regex number("\"" + field + "\":([-+0-9.eE]+|null)");
    for (const std::string &l : lines(events)) {
      if (l.find("\"type\":\"" + type + "\"") == std::string::npos) continue;
      std::smatch m;
      if (std::regex_search(l, m, number)) most = std::fmax(most, std::atof(m[1].str().c_str()));
    }
    return most;
  }
  // The size of a vector line (RPOS, RVEL) of the first vessel in a saved scenario.
  static double saved_length(const std::string &scenario, const std::string &key) {
    std::smatch m;
    const std::regex line("\\n\\s*" + key + " (\\S+) (\\S+) (\\S+)");
    if (!std::regex_search(scenario, m, line)) return NAN;
    return std::hypot(std::atof(m[1].str().c_str()), std::atof(m[2].str().c_str()),
                      std::atof(m[3].str().c_str()));
  }
};

constexpr const char *kCapsuleAtRest =
    "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 55460\nEND_ENVIRONMENT\n"
    "BEGIN_SHIPS\nCapsule:Velkor/Velkor-SRC\n  STATUS Orbiting Earth\n"
    "  ENTRY Ground 1000 0 0 0 0 0\n  AROT 0 0 0\n  DRG 0 0.0000\n  MAIN 1 1.0000\n"
    "  CHUTE 0 0.0000\nEND\nEND_SHIPS\n";
constexpr const char *kRocketFalling =
    "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 55460\nEND_ENVIRONMENT\n"
    "BEGIN_SHIPS\nRocket:Rocket/plain_rocket\n  STATUS Orbiting Earth\n"
    "  ENTRY Ground 40000 -80.6 28.5 300 -90 0\n  AROT 0 0 0\nEND\nEND_SHIPS\n";

// Whatever the frame, the vessel meets the ground no faster than a fall without air from where
// it starts (the air only slows it) and the run ends well.
TEST_F(LongFrames, AFallThroughAirMeetsTheGroundAtAPhysicalSpeed) {
  const std::string examples = std::string(VK_ROOT) + "/Scenarios/Examples/";
  struct Case {
    const char *name;
    std::string scenario;  // a file, or the text of one
    const char *args;
    double fastest;  // m/s: from its height and speed with gravity alone
  } cases[] = {
      {"capsule at rest 1 km up, 10 s frames", kCapsuleAtRest, "--dt 10 --until 400", 141},
      {"capsule at rest 1 km up, 20 s frames", kCapsuleAtRest, "--dt 20 --until 400", 141},
      {"capsule at rest 1 km up, 100 s frames", kCapsuleAtRest, "--dt 100 --until 400", 141},
      {"capsule from 40 km at warp 1000", examples + "Velkor-SRC.scn", "--until 1200 --warp", 936},
      {"plain rocket from 40 km at warp 1000", kRocketFalling, "--until 1200 --warp", 936},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string scenario = c.scenario;
    if (scenario.find('\n') != std::string::npos) {
      write("fall.scn", scenario);
      scenario = path("fall.scn");
    }
    std::string args = c.args;
    if (args.ends_with("--warp")) {
      write("warp.script", "at 0 warp 1000\n");
      args.replace(args.size() - 6, 6, "--script " + path("warp.script"));
    }
    const Result r = vesselhost("run " + scenario + " " + args + " --no-progress --events " +
                                path("events.jsonl"));
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string events = read("events.jsonl");
    const double speed =
        std::fmax(largest(events, "landed", "speed"), largest(events, "impact", "speed"));
    EXPECT_GT(speed, 0) << events;
    EXPECT_LE(speed, c.fastest) << events;
  }
}

// Frames that span several of the bodies' orbits (the Moon's about the Earth, the Earth's
// about the Sun): a vessel at rest 1e14 m from the Sun, in frames of 1e8 s, falls toward it at
// 13 m/s after 1e9 s, and stays about 1e14 m from whichever body it is taken relative to,
// moving no faster than the bodies do about the Sun; the probes, at rest beyond the Moon, in
// frames of 1e9 s, drift off with the Earth's speed about the Sun at most. Before, the first
// ended at 580 km/s and 4.8e14 m, the second beyond 1e15 m.
TEST_F(LongFrames, FramesLongerThanTheBodiesOrbitsKeepTheMotionPhysical) {
  write("far.scn",
        "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 55460\nEND_ENVIRONMENT\n"
        "BEGIN_SHIPS\nFar:Rocket/plain_rocket\n  STATUS Orbiting Sun\n  RPOS -1e14 0 0\n"
        "  RVEL 0 0 0\n  AROT 0 0 0\nEND\nEND_SHIPS\n");
  write("far.script", "at 0 warp 100000\n");
  Result r = vesselhost("run " + path("far.scn") + " --script " + path("far.script") +
                        " --dt 1000 --until 1e9 --no-progress --save " + path("far_end.scn"));
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string far = read("far_end.scn");
  EXPECT_NEAR(saved_length(far, "RPOS"), 1e14, 1e12) << far;
  EXPECT_LT(saved_length(far, "RVEL"), 6e4) << far;

  write("probes.script", "at 0 warp 1000000\n");
  r = vesselhost("run " + std::string(VK_ROOT) + "/Scenarios/Demo/probes.scn --script " +
                 path("probes.script") + " --dt 1000 --until 1e9 --no-progress --save " +
                 path("probes_end.scn"));
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string probes = read("probes_end.scn");
  EXPECT_LT(saved_length(probes, "RPOS"), 3e11) << probes;
  EXPECT_LT(saved_length(probes, "RVEL"), 6e4) << probes;
}

}  // namespace
}  // namespace vk::test
