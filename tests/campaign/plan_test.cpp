// A campaign's plan: what each dispersion draws and where it puts it, the sweeps' grid, and
// seeds that depend on the run's index alone. The mission is a small scenario and script
// beside the campaign file; every drawn text is accepted, so that the draws alone are seen.
#include "host/campaign/plan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/campaign/campaign_file.h"
#include "host/campaign/mission_inputs.h"

namespace vk::host::campaign {
namespace {

namespace fs = std::filesystem;

constexpr const char *kScenario = R"(BEGIN_SHIPS
Probe:Velkor/Velkor-SRC
  STATUS Orbiting Earth
  RPOS 7000000 0 0
  RVEL 100 3000 7000
  AROT 10 20 30
  PRPLEVEL 0:1 1:0.5
  CHUTE 0 0.0000
END
END_SHIPS
)";

// Script paths count lines from 1 and include the comment: script.2 is the warp at 5, script.3 the
// thrust of 0.5.
constexpr const char *kScript = R"(# the probe's script
at 5     warp 10
at 20    thrust Probe main 0.5   # half thrust
)";

class CampaignPlan : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's files.
    dir_ = fs::temp_directory_path() / ("vk_plan_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    write("mission.scn", kScenario);
    write("mission.script", kScript);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string &name, const std::string &text) {
    // Binary mode keeps the line ends as given, and the temporary stream closes at the end of the
    // statement, so the file is complete before a plan reads it.
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

  // The plan of a campaign of the mission: `body` follows the file's head.
  Plan plan(long runs, const std::string &body, int seed = 3) {
    // The head must come first: in TOML a key written after a [[table]] header would belong to
    // that table.
    const std::string text =
        "scenario = \"mission.scn\"\nscript = \"mission.script\"\nruns = " + std::to_string(runs) +
        "\nseed = " + std::to_string(seed) + "\n" + body;
    CampaignFile c = parse_campaign_text(text, dir_ / "campaign.toml",
                                         [&](const std::string &name) { return dir_ / name; });
    return make_plan(c, [](const std::string &, const std::string &) { return Refusal{}; });
  }

  // A parameter of every run, by name.
  static std::vector<double> column(const Plan &p, const std::string &name) {
    auto at = std::find(p.parameter_names.begin(), p.parameter_names.end(), name);
    // An ASSERT cannot be used in a function that returns a value, so the failure is noted here
    // and the return below keeps the missing index from being used.
    EXPECT_NE(at, p.parameter_names.end()) << name;
    std::vector<double> out;
    if (at == p.parameter_names.end()) return out;
    for (const PlannedRun &r : p.runs) out.push_back(r.parameters[at - p.parameter_names.begin()]);
    return out;
  }

  // The numbers a path names in a run's drawn scenario and script.
  static std::vector<double> flown(const PlannedRun &r, const std::string &path) {
    // Reads the numbers back from the drawn text, so that the reported parameters are compared
    // with what the run would really fly.
    return MissionInputs(r.scenario, r.script).get(parse_path(path));
  }

  fs::path dir_;
};

double mean(const std::vector<double> &v) {
  return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// The sample deviation, divided by n - 1, so it needs at least two values: {1, 3} has mean 2 and
// gives the square root of 2.
double deviation(const std::vector<double> &v) {
  const double m = mean(v);
  double s = 0;
  for (double x : v) s += (x - m) * (x - m);
  return std::sqrt(s / static_cast<double>(v.size() - 1));
}

// A final line end adds no empty entry, so kScenario gives 10 lines, 0 to 9.
std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST_F(CampaignPlan, EachDistributionDrawsItsShapeIntoTheLineItNames) {
  const Plan p = plan(4000, R"(
[[dispersion]]
path = "Probe.RPOS.1"
distribution = "normal"
mean = 5
sigma = 2

[[dispersion]]
path = "Probe.RPOS.2"
distribution = "truncated_normal"
sigma = 1
low = -1
high = 0.5

[[dispersion]]
path = "Probe.RPOS.3"
distribution = "uniform"
low = -3
high = 7

[[dispersion]]
path = "Probe.CHUTE.1"
distribution = "discrete"
values = [0, 1, 3]
weights = [1, 0, 3]

[[dispersion]]
path = "Probe.PRPLEVEL.1"
distribution = "uniform"
low = -0.5
high = 0

[[dispersion]]
path = "Probe.AROT"
distribution = "normal"
sigma = [0, 0, 1]

[[dispersion]]
path = "script.3.value"
distribution = "uniform"
low = 0
high = 0.5

[[dispersion]]
path = "script.2.time"
distribution = "uniform"
low = -1
high = 1
)");
  // Fatal on a mismatch, since run 3999 is indexed below.
  ASSERT_EQ(p.runs.size(), 4000u);
  // Names follow the order of the dispersions, and a whole-line path takes one place for each
  // number. That puts CHUTE at 3, PRPLEVEL at 4, the script's value at 8 and its time at 9 in the
  // parameters used below.
  EXPECT_EQ(p.parameter_names, (std::vector<std::string>{
                                   "Probe.RPOS.1", "Probe.RPOS.2", "Probe.RPOS.3", "Probe.CHUTE.1",
                                   "Probe.PRPLEVEL.1", "Probe.AROT.1", "Probe.AROT.2",
                                   "Probe.AROT.3", "script.3.value", "script.2.time"}));
  // Each parameter holds the value flown: the scenario's plus the offset drawn.
  std::vector<double> normal = column(p, "Probe.RPOS.1"), truncated = column(p, "Probe.RPOS.2"),
                      uniform = column(p, "Probe.RPOS.3");
  for (double &x : normal) x -= 7000000;
  // With 4000 draws of sigma 2 the mean's standard error is about 0.03, so the tolerance leaves
  // more than four of them; the other statistical bounds are similarly wide.
  EXPECT_NEAR(mean(normal), 5, 0.15);
  EXPECT_NEAR(deviation(normal), 2, 0.1);
  const auto [lo, hi] = std::minmax_element(truncated.begin(), truncated.end());
  EXPECT_GE(*lo, -1);
  EXPECT_LE(*hi, 0.5);
  // With a mean of 0, about 36 of the 4000 draws should fall within 0.02 of the low end and about
  // 53 within 0.02 of the high one.
  EXPECT_LT(*lo, -0.98) << "the draws reach the low end";
  EXPECT_GT(*hi, 0.48) << "and the high end";
  const auto [ulo, uhi] = std::minmax_element(uniform.begin(), uniform.end());
  EXPECT_GE(*ulo, -3);
  EXPECT_LT(*uhi, 7);
  EXPECT_NEAR(mean(uniform), 2, 0.2);
  // Discrete: the values themselves, by weight; a weight of 0 is never drawn.
  std::map<double, long> chute;
  for (double v : column(p, "Probe.CHUTE.1")) ++chute[v];
  // count() does not insert, whereas chute[1] would create the entry being tested for.
  EXPECT_EQ(chute.count(1), 0u);
  EXPECT_EQ(chute[0] + chute[3], 4000);
  EXPECT_NEAR(static_cast<double>(chute[3]) / 4000, 0.75, 0.03);
  // Here the 1 names the resource in "1:0.5", not a position in the line. Its 0.5 plus an offset
  // from -0.5 to 0 stays within 0 to 0.5.
  for (double v : column(p, "Probe.PRPLEVEL.1")) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 0.5);
  }
  // A whole line's numbers each drawn with their own sigma: a sigma of 0 keeps the number.
  for (double v : column(p, "Probe.AROT.1")) EXPECT_EQ(v, 10);
  EXPECT_NEAR(deviation(column(p, "Probe.AROT.3")), 1, 0.05);

  const std::vector<std::string> scenario = lines(kScenario), script = lines(kScript);
  for (const PlannedRun &r : {p.runs[0], p.runs[1], p.runs[3999]}) {
    SCOPED_TRACE("run " + std::to_string(r.index));
    // Exact equality: the numbers written into the text must read back as the very same doubles.
    EXPECT_EQ(flown(r, "Probe.RPOS"),
              (std::vector<double>{r.parameters[0], r.parameters[1], r.parameters[2]}));
    EXPECT_EQ(flown(r, "Probe.CHUTE.1"), std::vector<double>{r.parameters[3]});
    EXPECT_EQ(flown(r, "Probe.PRPLEVEL.1"), std::vector<double>{r.parameters[4]});
    EXPECT_EQ(flown(r, "Probe.PRPLEVEL.0"), std::vector<double>{1}) << "the other resource kept";
    EXPECT_EQ(flown(r, "script.3.value"), std::vector<double>{r.parameters[8]});
    EXPECT_EQ(flown(r, "script.2.time"), std::vector<double>{r.parameters[9]});
    // Only the numbers change: every other line, and the rest of each line, stay as written.
    const std::vector<std::string> drawn = lines(r.scenario);
    ASSERT_EQ(drawn.size(), scenario.size());
    for (std::size_t i = 0; i < drawn.size(); ++i)
      if (i != 3 && i != 5 && i != 6 && i != 7) {
        EXPECT_EQ(drawn[i], scenario[i]);
      }
    EXPECT_EQ(drawn[7].substr(0, 8), "  CHUTE ");
    EXPECT_EQ(drawn[7].substr(drawn[7].size() - 7), " 0.0000");
    const std::vector<std::string> drawn_script = lines(r.script);
    ASSERT_EQ(drawn_script.size(), script.size());
    EXPECT_EQ(drawn_script[0], script[0]);
    // Looks from the spaces before the # onward, so the gap and the remark must both survive a
    // thrust value of another length.
    EXPECT_EQ(drawn_script[2].substr(drawn_script[2].find("   # ")), "   # half thrust");
  }
}

TEST_F(CampaignPlan, ALocalFrameOffsetsAlongRadialAlongTrackAndCrossTrack) {
  const Plan p = plan(20, R"(
[[dispersion]]
path = "Probe.RVEL"
distribution = "normal"
sigma = [10, 20, 30]
frame = "local"
)");
  EXPECT_EQ(p.parameter_names, (std::vector<std::string>{"Probe.RVEL.radial", "Probe.RVEL.along",
                                                         "Probe.RVEL.cross"}));
  // Position on +x; the velocity's part across the radial is its direction of motion ahead.
  const std::array<double, 3> v = {100, 3000, 7000};
  // Speed across the radial, about 7615.8, which scales the two transverse axes to unit length.
  const double t = std::hypot(3000.0, 7000.0);
  const std::array<std::array<double, 3>, 3> axes = {{
      {1, 0, 0},                // radial
      {0, 3000 / t, 7000 / t},  // along-track
      {0, -7000 / t, 3000 / t}  // cross-track: r x v
  }};
  for (const PlannedRun &r : p.runs) {
    std::vector<double> got = flown(r, "Probe.RVEL");
    ASSERT_EQ(got.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      double want = v[k];
      // In the local frame the parameters are the offsets themselves, not the values flown.
      // Offsets of 10, 20 and 30 would turn (100, 3000, 7000) into about (110, 2980.3, 7030.2).
      for (std::size_t a = 0; a < 3; ++a) want += r.parameters[a] * axes[a][k];
      EXPECT_NEAR(got[k], want, 1e-6) << "run " << r.index << " component " << k;
    }
  }
  // Twenty runs are too few for a close estimate, so only the order is checked: sigma 30 must
  // scatter more than sigma 10.
  EXPECT_GT(deviation(column(p, "Probe.RVEL.cross")), deviation(column(p, "Probe.RVEL.radial")));
}

TEST_F(CampaignPlan, SweepsCrossAsAGridTheFirstSlowestAndEachRunDrawsItsOwn) {
  const Plan p = plan(2, R"(
[[sweep]]
path = "Probe.RPOS.1"
values = [6500000, 6600000]

[[sweep]]
path = "script.2.time"
from = 1
to = 3
count = 3

[[dispersion]]
path = "Probe.RVEL.1"
distribution = "normal"
sigma = 1
)");
  ASSERT_EQ(p.runs.size(), 12u);  // 2 x 3 points, 2 runs each
  std::set<double> drawn;
  for (const PlannedRun &r : p.runs) {
    // Runs of one grid point are consecutive. Run 7 is point 3, where 3 / 3 = 1 picks the second
    // position and 3 % 3 = 0 the first time, 1.
    const long point = r.index / 2;
    EXPECT_EQ(r.parameters[0], point / 3 == 0 ? 6500000 : 6600000) << r.index;
    EXPECT_EQ(r.parameters[1], 1 + point % 3) << r.index;
    // A swept value replaces the number in the file, where a dispersion adds to it: the time flown
    // is 1 to 3, not 5 plus that.
    EXPECT_EQ(flown(r, "Probe.RPOS.1"), std::vector<double>{r.parameters[0]});
    EXPECT_EQ(flown(r, "script.2.time"), std::vector<double>{r.parameters[1]});
    drawn.insert(r.parameters[2]);
  }
  // Twelve different draws show that runs share none, neither within a grid point nor between
  // points.
  EXPECT_EQ(drawn.size(), 12u);
}

TEST_F(CampaignPlan, ARunsSeedAndDrawsDependOnTheCampaignSeedAndItsIndexAlone) {
  const std::string body =
      "[[dispersion]]\npath = \"Probe.RVEL\"\ndistribution = \"normal\"\nsigma = 1\n";
  // Same campaign seed with 10 and 50 runs, then the seed changed from 3 to 4 with the same body.
  const Plan few = plan(10, body), many = plan(50, body), other = plan(10, body, 4);
  std::set<std::uint64_t> seeds;
  for (std::size_t i = 0; i < 10; ++i) {
    // Compared exactly, so lengthening a campaign must leave its earlier runs reproducible down to
    // the text.
    EXPECT_EQ(few.runs[i].seed, many.runs[i].seed);
    EXPECT_EQ(few.runs[i].parameters, many.runs[i].parameters);
    EXPECT_EQ(few.runs[i].scenario, many.runs[i].scenario);
    EXPECT_NE(few.runs[i].seed, other.runs[i].seed);
  }
  for (const PlannedRun &r : many.runs) seeds.insert(r.seed);
  // A set drops duplicates, so a size of 50 means no two runs share a seed.
  EXPECT_EQ(seeds.size(), 50u);
}

}  // namespace
}  // namespace vk::host::campaign
