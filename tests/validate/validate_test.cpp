// `vesselhost validate` over the ten modules, which pass every check, and over fixture modules
// with one fault each, which the check meant for that fault catches.
#include <nlohmann/json.hpp>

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
  static std::string fixture(const std::string &fault) {
    return std::string(VK_FIXTURE_ROOT) + "/Modules/validation_" + fault +
           vk::host::platform::module_suffix;
  }
};

class ModuleValidation : public Validate, public ::testing::WithParamInterface<const char *> {};

TEST_P(ModuleValidation, PassesEveryCheck) {
  int status = -1;
  json doc = results(std::string(GetParam()) + " --strictness " VK_MODULE_STRICTNESS, status);
  ASSERT_TRUE(doc.contains("results"));
  EXPECT_EQ(doc["results"].size(), 11u);
  for (const json &r : doc["results"])
    EXPECT_EQ(r["result"], "passed") << r["check"] << ": " << r.value("reason", "");
  EXPECT_EQ(status, 0);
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
  int status = -1;
  json doc = results(fixture("none"), status);
  ASSERT_TRUE(doc.contains("results"));
  EXPECT_EQ(doc["results"].size(), 11u);
  for (const json &r : doc["results"])
    EXPECT_EQ(r["result"], "passed") << r["check"] << ": " << r.value("reason", "");
  EXPECT_EQ(status, 0);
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
  json doc = results("Mine/none --only setup --strictness 1 --root '" + root.string() +
                         "' --root " + VK_FIXTURE_ROOT + " --root " + VK_ROOT,
                     status);
  ASSERT_EQ(doc["results"].size(), 1u);
  EXPECT_EQ(doc["results"][0]["module"], file.stem().string());
  EXPECT_EQ(doc["results"][0]["result"], "passed") << doc["results"][0].value("reason", "");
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

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FaultFound,
    ::testing::Values(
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
        Fault{"shift_consumed", "shift_keys", "failed", "Shift key held was consumed"}),
    [](const auto &info) { return std::string(info.param.fault); });

TEST_F(Validate, ACrashNamesTheSeedThatReplaysIt) {
  int status = -1;
  json doc = results(fixture("crash_on_line") + " --only garbage_state --seed 40", status);
  ASSERT_EQ(doc["results"].size(), 1u);
  const json &crash = doc["results"][0];
  ASSERT_EQ(crash["result"], "crashed");
  const std::uint64_t seed = crash["seed"];
  EXPECT_GE(seed, 40u);
  EXPECT_NE(crash["replay"].get<std::string>().find("--seed " + std::to_string(seed)),
            std::string::npos);
  // The seed alone, at the lowest strictness, crashes again; the seed before it does not.
  json replay = results(fixture("crash_on_line") + " --only garbage_state --strictness 1 " +
                            "--seed " + std::to_string(seed),
                        status);
  EXPECT_EQ(replay["results"][0]["result"], "crashed");
  EXPECT_EQ(replay["results"][0]["seed"], seed);
  if (seed > 40) {
    json before = results(fixture("crash_on_line") + " --only garbage_state --strictness 1 " +
                              "--seed " + std::to_string(seed - 1),
                          status);
    EXPECT_EQ(before["results"][0]["result"], "passed");
  }
}

TEST_F(Validate, ValidationGoesOnAfterACrash) {
  int status = -1;
  json doc = results(fixture("crash_on_line") + " " + fixture("none"), status);
  ASSERT_EQ(doc["results"].size(), 22u);
  int crashed = 0, passed = 0;
  for (const json &r : doc["results"]) {
    crashed += r["result"] == "crashed";
    passed += r["result"] == "passed";
  }
  EXPECT_EQ(crashed, 1);
  EXPECT_EQ(passed, 21);
  EXPECT_EQ(status, 1);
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
