// Campaigns flown through the command: the same table for any number of workers, every run
// ending in exactly one recorded way (a hang a timeout, a crash crashed and flown once more),
// an interrupted campaign resumed to the same table, and campaign-file errors that name the
// path and the line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/missions/command.h"

namespace vk::test {
namespace {

using Json = nlohmann::json;

// The capsule on its own, its entry state dispersed: the landing point moves with it.
constexpr const char *kCapsuleCampaign = R"(scenario = "Examples/Velkor-SRC.scn"
runs = RUNS
seed = 11
time_limit = 120
until = 1300

[[dispersion]]
path = "Capsule.RVEL"
distribution = "normal"
sigma = [20, 40, 5]

[[dispersion]]
path = "Capsule.RPOS.2"
distribution = "uniform"
low = -2000
high = 2000

[[metric]]
name = "landed_longitude"
event = "landed"
vessel = "Capsule"
field = "longitude"

[[metric]]
name = "landed_t"
event = "landed"
field = "t"
)";

class Campaign : public Command {
 protected:
  std::string capsule(int runs) {
    std::string text = kCapsuleCampaign;
    text.replace(text.find("RUNS"), 4, std::to_string(runs));
    write("capsule.toml", text);
    return path("capsule.toml");
  }
  Json result(const std::string &dir, int index) {
    char name[16];
    std::snprintf(name, sizeof name, "%05d", index);
    return Json::parse(read(dir + "/runs/" + name + "/result.json"));
  }
  std::vector<std::string> manifest(const std::string &dir) {
    return lines(read(dir + "/manifest.jsonl"));
  }
};

TEST_F(Campaign, TheTableIsTheSameForOneAndFourWorkersAndARerunFliesByteForByte) {
  const std::string file = capsule(12);
  Result one = vesselhost("campaign run " + file + " --output " + path("one") + " --workers 1");
  ASSERT_EQ(one.status, 0) << one.output;
  Result four = vesselhost("campaign run " + file + " --output " + path("four") + " --workers 4");
  ASSERT_EQ(four.status, 0) << four.output;
  const std::string table = read("one/summary.csv");
  EXPECT_EQ(table, read("four/summary.csv"));
  std::vector<std::string> rows = lines(table);
  ASSERT_EQ(rows.size(), 13u);
  EXPECT_EQ(rows[0],
            "index,seed,status,exit_status,signal,attempts,Capsule.RVEL.1,Capsule.RVEL.2,"
            "Capsule.RVEL.3,Capsule.RPOS.2,landed_longitude,landed_t");
  std::set<std::string> longitudes;
  for (int i = 0; i < 12; ++i) {
    Json r = result(path("one"), i);
    EXPECT_EQ(r["status"], "ok");
    EXPECT_EQ(r["attempts"], 1);
    ASSERT_TRUE(r["metrics"]["landed_longitude"].is_number()) << r.dump();
    longitudes.insert(r["metrics"]["landed_longitude"].dump());
  }
  EXPECT_EQ(longitudes.size(), 12u) << "every run's draws move the landing point";
  EXPECT_EQ(manifest(path("one")).size(), 12u);

  // The plan prints the same draws as the runs flew, and flies nothing.
  Result plan = vesselhost("campaign plan " + file);
  ASSERT_EQ(plan.status, 0) << plan.output;
  EXPECT_EQ(lines(plan.out).size(), 13u);
  Json params = Json::parse(read("one/runs/00005/params.json"));
  EXPECT_TRUE(has(lines(plan.out), std::to_string(params["seed"].get<std::uint64_t>())));

  const std::string events = read("one/runs/00005/events.jsonl");
  ASSERT_FALSE(events.empty());
  Result again = vesselhost("campaign rerun " + path("one") + " --run 5");
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(read("one/runs/00005/events.jsonl"), events);
  EXPECT_EQ(read("one/summary.csv"), table);
  EXPECT_EQ(manifest(path("one")).size(), 13u);
}

TEST_F(Campaign, AHangIsATimeoutACrashIsCrashedAndRetriedAndRerunFliesBothAgain) {
  // Run 0 crashes in its first frames; run 1 would fly for ever at this step.
  write("faults.toml", R"(scenario = "fixture_crasher.scn"
time_limit = 4
grace_time = 5
until = 1e9
dt = 1e-6
max_frames = 1000000000000

[[sweep]]
path = "Crasher.CRASH_AT.1"
values = [0.00001, -1]
)");
  const std::string dir = path("faults");
  Result run = vesselhost("campaign run " + path("faults.toml") + " --output " + dir);
  EXPECT_EQ(run.status, 1) << run.output;
  auto check = [&](const char *when) {
    SCOPED_TRACE(when);
    Json crashed = result(dir, 0), hung = result(dir, 1);
    EXPECT_EQ(crashed["status"], "crashed") << crashed.dump();
    EXPECT_EQ(crashed["attempts"], 2);
    EXPECT_EQ(crashed["signal"], "SIGILL") << crashed.dump();
    EXPECT_TRUE(crashed["exit_status"].is_null());
    EXPECT_EQ(hung["status"], "timeout") << hung.dump();
    EXPECT_EQ(hung["attempts"], 1);
  };
  check("run");
  EXPECT_EQ(manifest(dir).size(), 2u);
  Result status = vesselhost("campaign status " + dir);
  EXPECT_EQ(status.status, 0);
  EXPECT_TRUE(has(lines(status.out), "1 timeout, 1 crashed")) << status.out;
  EXPECT_TRUE(has(lines(status.out), "vesselhost campaign rerun " + dir + " --run 1"))
      << status.out;

  Result rerun = vesselhost("campaign rerun " + dir + " --run 0,1");
  EXPECT_EQ(rerun.status, 1) << rerun.output;
  check("rerun");
  EXPECT_EQ(manifest(dir).size(), 4u);
}

TEST_F(Campaign, AnInterruptedCampaignResumedGivesTheSameTable) {
  const std::string file = capsule(24);
  ASSERT_EQ(
      vesselhost("campaign run " + file + " --output " + path("whole") + " --workers 4").status, 0);

  const std::string dir = path("parts");
  pid_t pid = ::fork();
  if (pid == 0) {
    std::string root = std::string("VK_ROOT=") + VK_ROOT + ":" + VK_FIXTURE_ROOT;
    ::putenv(root.data());
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    std::string cli = Command::cli();
    std::vector<std::string> args = {cli,        "campaign", "run",       file,
                                     "--output", dir,        "--workers", "2"};
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // Once two runs have ended, interrupt the campaign: it stops the runs it is flying, which
  // stay pending, and starts no more.
  for (int i = 0; i < 6000 && manifest(dir).size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  const std::size_t kept = manifest(dir).size();
  EXPECT_GE(kept, 2u);
  EXPECT_LT(kept, 24u) << "stopped before the end";
  std::vector<std::string> partial = lines(read("parts/summary.csv"));
  EXPECT_TRUE(has(partial, ",pending,"));

  Result resume = vesselhost("campaign resume " + dir);
  ASSERT_EQ(resume.status, 0) << resume.output;
  EXPECT_EQ(read("parts/summary.csv"), read("whole/summary.csv"));
  EXPECT_EQ(manifest(dir).size(), 24u) << "no run flown twice, none dropped";
}

TEST_F(Campaign, ErrorsInTheCampaignFileNameThePathAndTheLine) {
  const std::string head = "scenario = \"Examples/Velkor-SRC.scn\"\nruns = 3\n";
  struct Case {
    const char *body;
    const char *error;
  } cases[] = {
      {"[[dispersion]]\npath = \"Lander.RVEL\"\ndistribution = \"normal\"\nsigma = 1\n",
       "campaign.toml:4: dispersion \"Lander.RVEL\": matches nothing: the scenario has no vessel "
       "\"Lander\""},
      {"[[dispersion]]\ndistribution = \"normal\"\npath = \"Capsule.RVEL.4\"\nsigma = 1\n",
       "campaign.toml:5: dispersion \"Capsule.RVEL.4\": matches nothing: the scenario's line 19 "
       "(RVEL -300 0 0) has no field 4"},
      {"[[dispersion]]\npath = \"Capsule.THRUST\"\ndistribution = \"uniform\"\nlow = 0\nhigh = 1\n",
       "campaign.toml:4: dispersion \"Capsule.THRUST\": matches nothing: the scenario's Capsule "
       "has no THRUST line"},
      {"[[sweep]]\npath = \"Capsule.RPOS.1\"\nvalues = [6411000, 6000000]\n",
       "campaign.toml:4: sweep \"Capsule.RPOS.1\": run 3 (seed"},
      {"[[dispersion]]\npath = \"Capsule.RVEL\"\ndistribution = \"normal\"\nsigma = [1, 2]\n",
       "campaign.toml:4: dispersion \"Capsule.RVEL\": gives 2 numbers for a path of 3"},
      {"[[dispersion]]\npath = \"Capsule.RVEL.1\"\ndistribution = \"gaussian\"\nsigma = 1\n",
       "campaign.toml:5: dispersion \"Capsule.RVEL.1\": distribution: must be normal"},
      {"[[dispersion]]\npath = \"Capsule.RVEL\"\ndistribution = \"normal\"\nsigma = 1\n"
       "frame = \"local\"\n",
       "campaign.toml:4: dispersion \"Capsule.RVEL\": the scenario's Capsule has no local frame"},
      {"[[sweep]]\npath = \"Capsule.RVEL\"\nvalues = [1, 2]\n",
       "campaign.toml:4: sweep \"Capsule.RVEL\": path: a sweep sets one number"},
      {"seeed = 4\n", "campaign.toml:3: unknown key \"seeed\""},
      {"[[metric]]\nname = \"x\"\nevent = \"landed\"\n[[metric]]\nname = \"x\"\nevent = "
       "\"summary\"\n",
       "campaign.toml:7: metric \"x\": a second metric of this name"},
      {"[[dispersion]]\npath = \"Capsule.RVEL.1\"\n distribution = \"normal\"\nsigma = \n",
       "campaign.toml:6: "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    write("campaign.toml", head + c.body);
    Result r = vesselhost("campaign plan " + path("campaign.toml"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << "no table for a refused plan";
  }
}

}  // namespace
}  // namespace vk::test
