// Campaigns flown through the command: the same table for any number of workers, every run
// ending in exactly one recorded way (a hang a timeout, a crash crashed and flown once more),
// an interrupted campaign resumed to the same table, and campaign-file errors that name the
// path and the line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/missions/campaign_fixture.h"

namespace vk::test {
namespace {

using Json = nlohmann::json;

class Campaign : public CampaignCommand {
 protected:
  std::string capsule(int runs, const std::string &settings = "", const std::string &tables = "") {
    // Seed 11 is fixed, so files with the same number of runs draw the same dispersions. The order
    // of the pieces counts: settings are top-level keys and have to stand before the first table,
    // while further tables go at the end. A second call in one test overwrites the file.
    write("capsule.toml", capsule_campaign(runs, 11, settings) + tables);
    return path("capsule.toml");
  }
};

// One seed, flown by one worker and by four, must give tables equal to the byte, and a rerun must
// reproduce a run's events exactly. A run's result may therefore depend on the campaign file and
// the run's own draws, but not on which worker flew it or when.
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
            "Capsule.RVEL.3,Capsule.RPOS.2,landed_longitude,landed_latitude,landed_t");
  // Collects the metric as text. 12 different entries rule out runs that all flew the same
  // undispersed entry, which would also make the two tables equal.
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
  // Run 5's seed, as stored with the flown run, has to turn up in the plan. It is read as unsigned
  // 64-bit so that a large seed keeps its digits.
  Json params = Json::parse(read("one/runs/00005/params.json"));
  EXPECT_TRUE(has(lines(plan.out), std::to_string(params["seed"].get<std::uint64_t>())));

  // Read before the rerun, which writes to the same file. The check that it is not empty matters
  // because two empty files would compare equal.
  const std::string events = read("one/runs/00005/events.jsonl");
  ASSERT_FALSE(events.empty());
  Result again = vesselhost("campaign rerun " + path("one") + " --run 5");
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(read("one/runs/00005/events.jsonl"), events);
  EXPECT_EQ(read("one/summary.csv"), table);
  // The rerun adds a line to the manifest, 12 + 1, but leaves the table as it was.
  EXPECT_EQ(manifest(path("one")).size(), 13u);
}

// The quantity and condition metrics: each run's own extremes, taken at every frame.
constexpr const char *kExtremeMetrics = R"(
[[metric]]
name = "peak_load"
quantity = "load_factor"
vessel = "Capsule"
take = "max"

[[metric]]
name = "least_altitude"
quantity = "altitude"
take = "min"

[[metric]]
name = "below_20km"
condition = "Capsule altitude < 20000"

[[metric]]
name = "above_1000km"
condition = "Capsule altitude > 1e6"

[[metric]]
name = "ghost_landed"
condition = "Ghost landed or Capsule altitude > 1e6"
)";

// The numbers of one telemetry column, of every row.
std::vector<double> column(const std::string &csv, const std::string &name) {
  // Splits each row at the commas and takes the first row as the header, where the index of name
  // is looked up. For an unknown name std::find gives header.size(), which no row of the header's
  // width reaches, so the result is empty. Rows too short for the column are passed over. The
  // column's cells must be numbers, or std::stod throws.
  std::vector<std::string> rows = lines(csv);
  std::vector<std::string> header;
  std::vector<double> out;
  for (const std::string &row : rows) {
    std::vector<std::string> fields;
    std::istringstream in(row);
    for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
    if (header.empty()) {
      header = fields;
      continue;
    }
    auto at = std::find(header.begin(), header.end(), name) - header.begin();
    if (static_cast<std::size_t>(at) < fields.size()) out.push_back(std::stod(fields[at]));
  }
  return out;
}

// Telemetry is only a witness here: the file with every frame gives the extremes by a plain
// search, and the metrics of all three campaigns are held against them.
TEST_F(Campaign, PeaksAreTakenAtEveryFrameWhateverTheTelemetryKeeps) {
  // The same three runs with telemetry at every frame, at every 100 s, and none.
  std::map<std::string, std::string> dirs;
  for (const char *settings : {"telemetry = 0\n", "telemetry = 100\n", ""}) {
    write("capsule.toml", capsule_campaign(3, 11, settings) + kExtremeMetrics);
    const std::string dir = path("kept " + std::to_string(dirs.size()));
    Result r = vesselhost("campaign run " + path("capsule.toml") + " --output '" + dir + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    dirs[settings] = dir;
  }
  const std::string every = dirs["telemetry = 0\n"], coarse = dirs["telemetry = 100\n"],
                    none = dirs[""];
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    char run[16];
    std::snprintf(run, sizeof run, "/runs/%05d/", i);
    const Json m = result(every, i)["metrics"];
    const std::vector<double> load = column(read(every + run + "telemetry.csv"), "load_factor_g");
    ASSERT_GT(load.size(), 10000u) << "a row every frame";
    const double peak = *std::max_element(load.begin(), load.end());
    EXPECT_NEAR(m["peak_load"].get<double>(), peak, 1e-9 * peak);
    const std::vector<double> altitude = column(read(every + run + "telemetry.csv"), "altitude_m");
    EXPECT_NEAR(m["least_altitude"].get<double>(),
                *std::min_element(altitude.begin(), altitude.end()), 1e-3);
    // Coarse telemetry misses the peak; the metric does not, nor without any telemetry.
    const std::vector<double> sampled =
        column(read(coarse + run + "telemetry.csv"), "load_factor_g");
    ASSERT_FALSE(sampled.empty());
    // The sampled maximum has to be more than a tenth below the peak. Otherwise the coarse file
    // would have caught the peak too, and equal metrics would prove nothing about where they come
    // from.
    EXPECT_LT(*std::max_element(sampled.begin(), sampled.end()), 0.9 * peak);
    EXPECT_EQ(result(coarse, i)["metrics"], m);
    EXPECT_EQ(result(none, i)["metrics"], m);
    EXPECT_FALSE(std::filesystem::exists(none + run + "telemetry.csv"));
    // Whether a condition held: 1 or 0, and none for one naming a vessel that never flew.
    EXPECT_EQ(m["below_20km"], 1);
    EXPECT_EQ(m["above_1000km"], 0);
    // The altitude half of the "or" can be evaluated, yet the missing vessel makes the whole
    // metric null instead of 0.
    EXPECT_TRUE(m["ghost_landed"].is_null()) << m.dump();
  }
  const std::vector<std::string> table = lines(read(none + "/summary.csv"));
  EXPECT_TRUE(has(table, ",landed_t,peak_load,least_altitude,below_20km,above_1000km,ghost_landed"))
      << table[0];
  EXPECT_TRUE(has(table, ",1,0,")) << table[1];
}

// Two faults with different treatment. Run 0 dies from a signal and gets a second attempt. Run 1
// would need 1e9 / 1e-6 = 1e15 frames and may take 1e12, so it meets the 4 s time limit first and
// is not tried again.
TEST_F(Campaign, AHangIsATimeoutACrashIsCrashedAndRetriedAndRerunFliesBothAgain) {
  // Run 0 crashes in its first frames; run 1 would fly for ever at this step.
  write("faults.toml", crasher_campaign("time_limit = 4\ngrace_time = 5\nuntil = 1e9\ndt = 1e-6\n"
                                        "max_frames = 1000000000000\n"));
  // A folder with a blank and a quote in its name: the printed commands quote it.
  const std::string dir = path("faults it's");
  Result run =
      shell("vesselhost campaign run " + path("faults.toml") + " --output \"" + dir + "\"");
  EXPECT_EQ(run.status, 1) << run.output;
  // Used after the campaign and again after the reruns, so both must leave the same records,
  // attempts included.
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
  Result status = shell("vesselhost campaign status \"" + dir + "\"");
  EXPECT_EQ(status.status, 0);
  EXPECT_TRUE(has(lines(status.out), "1 timeout, 1 crashed")) << status.out;
  // Each not-ok run's line ends with the command that flies it again, pasted as it is.
  std::vector<std::string> commands;
  // The search finds the colon before the command; adding 2 skips it and the blank, leaving the
  // bare command.
  for (const std::string &line : lines(status.out))
    if (auto at = line.find(": vesselhost "); at != std::string::npos)
      commands.push_back(line.substr(at + 2));
  ASSERT_EQ(commands.size(), 2u) << status.out;
  // A single quote cannot stand inside single quotes in a POSIX shell. The quoted text is closed,
  // the quote is written with a backslash, and the text is opened again: 'faults it'\''s'.
  EXPECT_EQ(commands[1], "vesselhost campaign rerun '" + path("faults it") + "'\\''s' --run 1");
  for (const std::string &command : commands) {
    Result rerun = shell(command);
    EXPECT_EQ(rerun.status, 1) << command << "\n" << rerun.output;
  }
  check("rerun");
  EXPECT_EQ(manifest(dir).size(), 4u);
}

TEST_F(Campaign, ARunThatFailsOrReachesMaxFramesIsRecordedSoWithItsExitStatusAndError) {
  // Run 0's script names a vessel that is not there when its line comes; run 1's comes after
  // the end and flies. A campaign stopped at its frame limit is max-frames, not failed.
  write("ghost.script", "at 1 focus Ghost\n");
  // In the first case the sweep moves the script line's time to 1 or 10 with the end at 5: at 1 it
  // is carried out and fails, at 10 it never comes due. Two sweep values make two runs; with
  // neither a sweep nor a runs key, the second case has one.
  const struct {
    const char *name, *file, *status_line;
  } cases[] = {
      {"ends",
       "scenario = \"Examples/Velkor-SRC.scn\"\nscript = \"ghost.script\"\nuntil = 5\n"
       "[[sweep]]\npath = \"script.1.time\"\nvalues = [1, 10]\n",
       ": 2 runs, 1 ok, 1 failed"},
      {"frames", "scenario = \"Examples/Velkor-SRC.scn\"\nuntil = 1300\nmax_frames = 5\n",
       ": 1 run, 1 max-frames"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    write(std::string(c.name) + ".toml", c.file);
    const std::string dir = path(c.name);
    Result run = vesselhost("campaign run " + path(std::string(c.name) + ".toml") + " --output " +
                            dir + " --workers 2");
    EXPECT_EQ(run.status, 1) << run.output;
    const Json first = result(dir, 0);
    // Both kinds of ending exit with 1, so it is the status, checked after the loop, that tells
    // failed from max-frames.
    EXPECT_EQ(first["exit_status"], 1) << first.dump();
    EXPECT_EQ(first["attempts"], 1);
    EXPECT_TRUE(first["signal"].is_null());
    Result status = vesselhost("campaign status " + dir);
    EXPECT_TRUE(has(lines(status.out), dir + c.status_line)) << status.out;
  }
  EXPECT_EQ(result(path("ends"), 0)["status"], "failed");
  EXPECT_EQ(result(path("ends"), 1)["status"], "ok");
  EXPECT_NE(read("ends/runs/00000/stderr.txt").find("no vessel named \"Ghost\""), std::string::npos)
      << read("ends/runs/00000/stderr.txt");
  EXPECT_EQ(result(path("frames"), 0)["status"], "max-frames");
}

TEST_F(Campaign, AnInterruptedCampaignResumedGivesTheSameTable) {
  // Both campaigns use this file, hence the same seed and draws; one is flown in one go by 4
  // workers, the other in two parts.
  const std::string file = capsule(24);
  ASSERT_EQ(
      vesselhost("campaign run " + file + " --output " + path("whole") + " --workers 4").status, 0);

  const std::string dir = path("parts");
  // Forked and executed directly, without a shell between, so that pid is the campaign's own
  // process, which gets the signal and whose exit status is read.
  pid_t pid = ::fork();
  if (pid == 0) {
    // putenv keeps a pointer into this string instead of a copy, so the string has to live until
    // execv.
    std::string root = std::string("VK_ROOT=") + VK_ROOT + ":" + VK_FIXTURE_ROOT;
    ::putenv(root.data());
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    std::string cli = Command::cli();
    std::vector<std::string> args = {cli,        "campaign", "run",       file,
                                     "--output", dir,        "--workers", "2"};
    // The pointers refer to the strings in args, which therefore must not change before execv.
    // execv needs the null pointer at the end.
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
  // WIFEXITED is false for a process killed by a signal, so this shows that the campaign caught
  // SIGINT and ended by itself.
  ASSERT_TRUE(WIFEXITED(status));
  // 130 is 128 + 2, the shell convention for a program stopped by SIGINT.
  EXPECT_EQ(WEXITSTATUS(status), 130);
  const std::size_t kept = manifest(dir).size();
  EXPECT_GE(kept, 2u);
  EXPECT_LT(kept, 24u) << "stopped before the end";
  std::vector<std::string> partial = lines(read("parts/summary.csv"));
  EXPECT_TRUE(has(partial, ",pending,"));

  Result resume = vesselhost("campaign resume " + dir);
  ASSERT_EQ(resume.status, 0) << resume.output;
  EXPECT_EQ(read("parts/summary.csv"), read("whole/summary.csv"));
  // One line for each run: a finished run flown again would have added another, as a rerun does.
  EXPECT_EQ(manifest(dir).size(), 24u) << "no run flown twice, none dropped";
}

TEST_F(Campaign, ErrorsInTheCampaignFileNameThePathAndTheLine) {
  const std::string head = "scenario = \"Examples/Velkor-SRC.scn\"\nruns = 3\n";
  struct Case {
    const char *body;
    // Looked for anywhere in the error output, so it may be just the start of a message, as with
    // "run 3 (seed", which stops before the seed's value.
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
      {"[[metric]]\nname = \"low\"\ncondition = \"Capsule altitude <\"\n",
       "campaign.toml:4: metric \"low\": condition: "},
      {"[[metric]]\nname = \"low\"\ncondition = \"Capsule altitude < 5 Capsule\"\n",
       "campaign.toml:4: metric \"low\": condition: expected \"and\" or \"or\", got "
       "\"Capsule\" (at its column 22)"},
      {"[[metric]]\nname = \"low\"\ncondition = \"Capsule landed\"\ntake = \"max\"\n",
       "campaign.toml:6: metric \"low\": take: is not for a condition's metric"},
      {"[[metric]]\nname = \"q\"\nquantity = \"altitud\"\n",
       "campaign.toml:5: metric \"q\": quantity: \"altitud\" is no numeric flight-data quantity"},
      {"[[metric]]\nname = \"q\"\nquantity = \"altitude\"\nevent = \"landed\"\n",
       "campaign.toml:3: metric \"q\": a metric reads one of"},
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
