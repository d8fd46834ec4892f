// `vesselhost validate` over the ten modules, which pass every check, and over fixture modules
// with one fault each, which the check meant for that fault catches.
#include <nlohmann/json.hpp>

#include <chrono>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#endif
#include <thread>

#include "tests/missions/command.h"

namespace {

using nlohmann::json;

class Validate : public vk::test::Command {
 protected:
  // The results of a validation run with --json, and its exit status.
  json results(const std::string &args, int &status) {
    Result r = vesselhost("validate --json " + args);
    status = r.status;
    std::size_t start = r.output.find('{');
    if (start == std::string::npos) {
      ADD_FAILURE() << "no JSON in the output of validate " << args << ":\n" << r.output;
      return json::object();
    }
    // Standard error follows (a crashed child's sanitizer report): the document ends at the
    // first closing brace in the first column.
    std::size_t end = r.output.find("\n}", start);
    json doc = json::parse(r.output.substr(start, end == std::string::npos ? end : end + 2 - start),
                           nullptr, false);
    if (doc.is_discarded()) ADD_FAILURE() << "unreadable JSON:\n" << r.output;
    return doc;
  }
  // The result of a validation run of one check, and its exit status.
  json one_result(const std::string &args, int &status) {
    json doc = results(args, status);
    if (!doc.contains("results") || doc["results"].size() != 1) {
      ADD_FAILURE() << "not one result from validate " << args << ":\n" << doc.dump(2);
      return json::object();
    }
    return doc["results"][0];
  }
  // Every check of the table passed, and the exit status says so.
  void expect_every_check_passed(const std::string &args) {
    int status = -1;
    json doc = results(args, status);
    ASSERT_TRUE(doc.contains("results"));
    EXPECT_EQ(doc["results"].size(), checks_listed());
    for (const json &r : doc["results"])
      EXPECT_EQ(r["result"], "passed") << r["check"] << ": " << r.value("reason", "");
    EXPECT_EQ(status, 0);
  }
  // How many checks the table holds: one to a line of --list.
  std::size_t checks_listed() {
    return vk::test::lines(vesselhost("validate --list").output).size();
  }
  // The program's file as the system names it in a process's command line.
  static std::string vesselhost_program() { return cli(); }
  static std::string fixture(const std::string &fault) {
    return std::string(VK_FIXTURE_ROOT) + "/Modules/validation_" + fault +
           vk::host::platform::module_suffix;
  }
};

class ModuleValidation : public Validate, public ::testing::WithParamInterface<const char *> {};

TEST_P(ModuleValidation, PassesEveryCheck) {
  expect_every_check_passed(std::string(GetParam()) + " --strictness " VK_MODULE_STRICTNESS);
}

INSTANTIATE_TEST_SUITE_P(TenModules, ModuleValidation,
                         ::testing::Values("Tavrin/tavrin_b", "Tavrin/tavrin_a", "Velkor/VELKOR",
                                           "Velkor/Velkor-SRC", "Hoskar/HK_Bus",
                                           "Hoskar/HK_Impactor", "R_LPX4/lpx4b", "R_LPX4/lpx4a",
                                           "Kerrin/kerrin_b", "Kerrin/kerrin_a"),
                         [](const auto &info) {
                           std::string name = info.param;
                           name = name.substr(name.find('/') + 1);
                           for (char &c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST_F(Validate, AModuleWithoutFaultsPassesEveryCheckGivenAsAFile) {
  expect_every_check_passed(fixture("none"));
}

TEST_F(Validate, AnInstallationInAFolderWithBlanksReachesEachChecksChild) {
  // A class of an installation root whose path has blanks, beside the fixtures' meshes: both
  // the root and the module's file are arguments of each check's child.
  std::filesystem::path root = path("my install");
  std::filesystem::create_directories(root / "Modules");
  std::filesystem::create_directories(root / "Config" / "Vessels" / "Mine");
  std::filesystem::path file = std::filesystem::path(fixture("none")).filename();
  std::filesystem::copy_file(fixture("none"), root / "Modules" / file);
  std::ofstream(root / "Config" / "Vessels" / "Mine" / "none.cfg")
      << "Module = " << file.stem().string() << "\n";
  int status = -1;
  json r = one_result("Mine/none --only setup --strictness 1 --root '" + root.string() +
                          "' --root " + VK_FIXTURE_ROOT + " --root " + VK_ROOT,
                      status);
  EXPECT_EQ(r["module"], file.stem().string());
  EXPECT_EQ(r["result"], "passed") << r.value("reason", "");
  EXPECT_EQ(status, 0);
}

struct Fault {
  const char *fault;   // the fixture module validation_<fault>.so
  const char *check;   // the check meant to find it
  const char *result;  // "failed" or "crashed"
  const char *reason;  // part of the reason given
};

class FaultFound : public Validate, public ::testing::WithParamInterface<Fault> {};

TEST_P(FaultFound, ByTheCheckMeantForIt) {
  const Fault &f = GetParam();
  int status = -1;
  json doc = results(fixture(f.fault) + " --only " + f.check + " --time-limit 10", status);
  ASSERT_TRUE(doc.contains("results"));
  ASSERT_EQ(doc["results"].size(), 1u);
  const json &r = doc["results"][0];
  EXPECT_EQ(r["check"], f.check);
  EXPECT_EQ(r["result"], f.result);
  EXPECT_NE(r.value("reason", "").find(f.reason), std::string::npos) << r.value("reason", "");
  if (std::string(f.result) == "failed") {
    EXPECT_FALSE(r.value("advice", "").empty());
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(doc["passed"], false);
}

// The fixtures, and the check that finds each one's fault.
const Fault kFaults[] = {
    Fault{"extra_export", "exports", "failed", "fixture_helper"},
    Fault{"bad_date", "exports", "failed", "\"2020-01-01\""},
    Fault{"unstable_version", "exports", "failed", "GetModuleVersion returned"},
    Fault{"constructor_logic", "lifetime_order", "failed", "constructor calls SetEmptyMass"},
    Fault{"leak", "create_destroy", "failed", "bytes per cycle"},
    Fault{"missing_mesh", "setup", "failed", "Fixture/no_such_mesh"},
    Fault{"group_outside", "setup", "failed", "moves group 7"},
    Fault{"no_resource", "setup", "failed", "has no propellant resource"},
    Fault{"forgetful", "state_round_trip", "failed", "FLAP"},
    Fault{"rerelease", "state_round_trip", "failed", "lost or duplicated"},
    Fault{"crash_on_line", "garbage_state", "crashed", ""},  // a signal, or a sanitizer
    Fault{"hang_on_nan", "garbage_state", "crashed", "did not finish within 10 s"},
    Fault{"hud_outside", "hud", "failed", "outside the"},
    Fault{"step_without_time", "zero_step", "failed", "frames of length 0"},
    Fault{"runaway", "time_acceleration", "failed", "time acceleration"},
    Fault{"shift_consumed", "shift_keys", "failed", "Shift key held was consumed"},
    // A report written into the channel by the module, not by the check.
    Fault{"forge", "exports", "failed", "without the check's token"},
    // A little per load: steady growth, where a cost paid once is not.
    Fault{"load_leak", "load_unload", "failed", "heap grew steadily"},
#ifndef _WIN32
    // Reported in well under the time limit, though a process it started lives on.
    Fault{"lingering_child", "setup", "failed", "still running when it ended"},
    Fault{"daemon", "setup", "failed", "still running when it ended"},
    // Its signal to its group reaches the check's child alone.
    Fault{"kill_group", "setup", "crashed", "signal 15"},
    // A helper that quits on its own as the crashed child ends is not left behind.
    Fault{"crash_with_helper", "setup", "crashed", "signal 4"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Fixtures, FaultFound, ::testing::ValuesIn(kFaults),
                         [](const auto &info) { return std::string(info.param.fault); });

TEST_F(Validate, ACrashNamesTheSeedThatReplaysIt) {
  int status = -1;
  auto from_seed = [&](std::uint64_t seed, const std::string &strictness) {
    return one_result(fixture("crash_on_line") + " --only garbage_state --seed " +
                          std::to_string(seed) + strictness,
                      status);
  };
  json crash = from_seed(40, "");
  ASSERT_EQ(crash["result"], "crashed") << crash.dump(2);
  const std::uint64_t seed = crash["seed"];
  EXPECT_GE(seed, 40u);
  EXPECT_NE(crash["replay"].get<std::string>().find("--seed " + std::to_string(seed)),
            std::string::npos);
  // The seed alone, at the lowest strictness, crashes again; the seed before it does not.
  json replay = from_seed(seed, " --strictness 1");
  EXPECT_EQ(replay["result"], "crashed");
  EXPECT_EQ(replay["seed"], seed);
  if (seed > 40) {
    EXPECT_EQ(from_seed(seed - 1, " --strictness 1")["result"], "passed");
  }
}

TEST_F(Validate, ValidationGoesOnAfterACrash) {
  int status = -1;
  json doc = results(fixture("crash_on_line") + " " + fixture("none"), status);
  // Each target is given every check of the table.
  const std::size_t checks = checks_listed();
  ASSERT_GE(checks, 10u);
  ASSERT_EQ(doc["results"].size(), 2 * checks);
  int crashed = 0, passed = 0;
  for (const json &r : doc["results"]) {
    crashed += r["result"] == "crashed";
    passed += r["result"] == "passed";
  }
  EXPECT_EQ(crashed, 1) << doc.dump(2);
  EXPECT_EQ(passed, static_cast<int>(2 * checks - 1));
  EXPECT_EQ(status, 1);
}

#ifndef _WIN32
// Every check (under Wine, the table's case does: starting each child costs far more there).
TEST_F(Validate, AForgedReportPassesNoCheck) {
  int status = -1;
  json doc = results(fixture("forge") + " --strictness 1", status);
  ASSERT_EQ(doc["results"].size(), 11u);
  for (const json &r : doc["results"]) EXPECT_EQ(r["result"], "failed") << r["check"];
  EXPECT_EQ(status, 1);
}

TEST_F(Validate, ADaemonStartedByTheModuleIsNamedAndEnded) {
  int status = -1;
  const std::string reason =
      one_result(fixture("daemon") + " --only setup", status).value("reason", "");
  std::size_t at = reason.find("pid ");
  ASSERT_NE(at, std::string::npos) << reason;
  const std::string pid = std::to_string(std::strtol(reason.c_str() + at + 4, nullptr, 10));
  EXPECT_NE(reason.find(pid + ": " + vesselhost_program()), std::string::npos) << reason;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  std::getline(stat, line);
  EXPECT_TRUE(line.empty() || line.find(") Z") != std::string::npos) << "still running: " << line;
}

TEST_F(Validate, AKilledValidatorLeavesItsRowsAndReportAndTheNextRemovesItsScratchRoot) {
  // The second module kills the validator in its first check: the first module's checks
  // are in the rows printed and in the report, and the scratch root is left behind.
  const std::string temp = path("temp");
  std::filesystem::create_directories(temp);
  auto scratch_roots = [&] {
    int n = 0;
    for (const auto &e : std::filesystem::directory_iterator(temp))
      n += e.path().filename().string().rfind("vesselhost-validate-", 0) == 0;
    return n;
  };
  Result killed = vesselhost("validate " + fixture("none") + " " + fixture("kill_parent") +
                                 " --strictness 1 --report " + path("report.json"),
                             "", {{"TMPDIR", temp}});
  EXPECT_EQ(killed.status, -1) << killed.output;
  EXPECT_EQ(std::count(killed.out.begin(), killed.out.end(), '\n') >= 11, true) << killed.out;
  EXPECT_NE(killed.out.find("passed   shift_keys"), std::string::npos) << killed.out;
  json report = json::parse(read("report.json"), nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << read("report.json");
  EXPECT_EQ(report["state"], "running");
  EXPECT_EQ(report["results"].size(), 11u);
  EXPECT_EQ(scratch_roots(), 1);
  // The next validator removes it, and its own at its end.
  Result next =
      vesselhost("validate " + fixture("none") + " --only exports", "", {{"TMPDIR", temp}});
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_EQ(scratch_roots(), 0);
}

TEST_F(Validate, SigintOrSigtermEndsTheRunningCheckWithTheSummaryOfThoseFinished) {
  // The first module's check passes; the second's hangs until the signal comes.
  const std::string temp = path("temp");
  std::filesystem::create_directories(temp);
  for (auto [sig, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    SCOPED_TRACE(sig);
    std::string cli = Command::cli(),
                root = std::string("VK_ROOT=") + VK_ROOT + ":" + VK_FIXTURE_ROOT,
                tmpdir = "TMPDIR=" + temp;
    std::vector<std::string> args = {cli,
                                     "validate",
                                     fixture("none"),
                                     fixture("hang_on_nan"),
                                     "--only",
                                     "garbage_state",
                                     "--strictness",
                                     "1",
                                     "--time-limit",
                                     "100"};
    std::vector<char *> argv, envp = {root.data(), tmpdir.data(), nullptr};
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    auto start = std::chrono::steady_clock::now();
    while (read("out").find("passed   garbage_state") == std::string::npos &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the hanging check
    kill(pid, sig);
    int raw = 0;
    waitpid(pid, &raw, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), status);
    EXPECT_NE(read("out").find("1 check: 1 passed, 0 failed, 0 skipped, 0 crashed"),
              std::string::npos)
        << read("out");
    EXPECT_NE(
        read("err").find(std::string("interrupted by ") + (sig == SIGINT ? "SIGINT" : "SIGTERM")),
        std::string::npos)
        << read("err");
    EXPECT_TRUE(std::filesystem::is_empty(temp)) << "the scratch root is left";
  }
}

TEST_F(Validate, AModuleWritingWithoutEndCostsTheValidatorABoundedMemory) {
  // 300 MiB to the module's standard output: the validator keeps the last MiB of it.
  Result r = vesselhost("validate " + fixture("flood") + " --only setup --json");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("were dropped"), std::string::npos) << r.out;
  EXPECT_LT(r.err.size(), 2u << 20);
  ASSERT_GT(r.peak_resident, 0);
  EXPECT_LT(r.peak_resident, 200LL << 20);
}

TEST_F(Validate, MemoryMappedPerVesselAndNeverUnmappedIsALeak) {
  int status = -1;
  json r = one_result(fixture("map_leak") + " --only create_destroy --strictness 1", status);
  EXPECT_EQ(r["result"], "failed");
  EXPECT_NE(r.value("reason", "").find("mapped memory grew steadily"), std::string::npos)
      << r.value("reason", "");
}
#endif

// The validator reads class files as the host does: one the host would refuse is an error naming
// its file and line before any check runs, whether named or found in the installation.
TEST_F(Validate, AClassFileTheHostCannotReadStopsValidationNamingItsLine) {
  std::filesystem::create_directories(path("Config/Vessels"));
  write("Config/Vessels/Broken.cfg", "Module = tavrin_b\nMass 12\n");
  for (const std::string target : {" Broken", ""}) {
    Result r = vesselhost("validate" + target + " --root " + path(""));
    EXPECT_EQ(r.status, 1) << target;
    EXPECT_NE(r.err.find("Broken.cfg:2"), std::string::npos) << target << ": " << r.err;
    EXPECT_NE(r.err.find("expected \"key = value\""), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("exports"), std::string::npos) << target << ": a check ran:\n" << r.out;
  }
}

TEST_F(Validate, ListPrintsTheTableAndBadArgumentsAreUsageErrors) {
  Result list = vesselhost("validate --list");
  EXPECT_EQ(list.status, 0);
  for (const char *id :
       {"exports", "lifetime_order", "create_destroy", "load_unload", "setup", "state_round_trip",
        "garbage_state", "hud", "zero_step", "time_acceleration", "shift_keys"})
    EXPECT_TRUE(vk::test::has(vk::test::lines(list.output), id)) << id;
  EXPECT_EQ(vesselhost("validate --only no_such_check").status, 2);
  EXPECT_EQ(vesselhost("validate --strictness 11").status, 2);
  Result unknown = vesselhost("validate Nowhere/no_class");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.output.find("unknown vessel class \"Nowhere/no_class\""), std::string::npos)
      << unknown.output;
}

}  // namespace
