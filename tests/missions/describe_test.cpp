// `vesselhost list` and `vesselhost describe`: what the installation holds and what a class
// hands the host, found by loading the modules and pressing their keys.
#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "tests/missions/command.h"

namespace vk::test {
namespace {

class Describe : public Command {
 protected:
  nlohmann::json json(const std::string &args) {
    Result r = vesselhost(args + " --json");
    EXPECT_EQ(r.status, 0) << r.output;
    return nlohmann::json::parse(r.out);
  }
};

TEST_F(Describe, ListNamesEveryClassWithItsModuleTheBodiesAndTheScenarios) {
  nlohmann::json list = json("list");
  std::map<std::string, nlohmann::json> classes;
  for (const auto &c : list["classes"]) classes[c["class"]] = c;
  ASSERT_TRUE(classes.count("Hoskar/HK_Bus"));
  EXPECT_EQ(classes["Hoskar/HK_Bus"]["module"]["name"], "HK_Bus");
  EXPECT_EQ(classes["Hoskar/HK_Bus"]["module"]["date"], "Sep 23 2010");
  EXPECT_EQ(classes["Velkor/VELKOR"]["module"]["name"], "velkor_bus");
  EXPECT_TRUE(classes["Rocket/plain_rocket"]["module"].is_null());  // module-less
  EXPECT_TRUE(classes.count("Fixture/fixture_vessel"));             // every root is listed
  // Each body with the kind of its motion: the published models' (none in the Windows build,
  // which flies every body on its circular orbit) or its circular orbit.
#ifdef _WIN32
  const std::string earth_source = "";
#else
  const std::string earth_source = "Earth";
#endif
  std::vector<std::string> bodies;
  for (const auto &b : list["bodies"]) bodies.push_back(b["name"]);
  EXPECT_EQ(bodies, (std::vector<std::string>{"Sun", "Earth", "Moon", "Kerrin-A", "Kerrin-B"}));
  EXPECT_EQ(list["bodies"][1]["ephemeris"], earth_source);
  EXPECT_EQ(list["bodies"][3]["ephemeris"], "");
  // The Earth's oblateness with the radius it is referred to; the nuclei are point masses.
  EXPECT_EQ(list["bodies"][1]["j2"], 1.08263e-3);
  EXPECT_EQ(list["bodies"][1]["j2_radius"], 6378137);
  EXPECT_EQ(list["bodies"][3]["j2"], 0);
  bool example = false, demo = false;
  for (const auto &s : list["scenarios"]) example = example || s["file"] == "Examples/HK_Bus.scn";
  for (const auto &m : list["demo_missions"]) demo = demo || m["scenario"] == "Demo/impactor.scn";
  EXPECT_TRUE(example && demo);
  Result text = vesselhost("list");
  EXPECT_TRUE(has(lines(text.out), "Rocket/plain_rocket      module-less")) << text.out;
  EXPECT_TRUE(has(lines(text.out), "atmosphere, J2 0.00108263 at 6378.137 km")) << text.out;
  // A build without the models says once that it flies the ephemeris bodies as circular ones.
  if (earth_source.empty()) {
    EXPECT_NE(text.ephemeris_warning.find(
                  "Sol.cfg: this build has no ephemeris: Sun, Earth, Moon fly their entries' "
                  "circular orbits and rotation instead\n"),
              std::string::npos)
        << text.ephemeris_warning;
    EXPECT_EQ(text.ephemeris_warning.rfind("warning: ", 0), 0u) << text.ephemeris_warning;
    EXPECT_EQ(text.err.find("ephemeris"), std::string::npos) << text.err;  // said once
  } else {
    EXPECT_EQ(text.ephemeris_warning, "");
    EXPECT_EQ(text.err.find("ephemeris"), std::string::npos) << text.err;
  }
  EXPECT_NE(text.out.find("Kerrin-A   radius 3.0 km, mass 1e+13 kg, circular orbit about Sun"),
            std::string::npos)
      << text.out;
  if (!earth_source.empty()) {
    EXPECT_NE(text.out.find("Earth      radius 6371.0 km, mass 5.972e+24 kg, from the ephemeris "
                            "(Earth), atmosphere"),
              std::string::npos)
        << text.out;
  }
}

TEST_F(Describe, KeysAreFoundByPressingThemAndReleasesNameTheirCraft) {
  struct Case {
    const char *class_name;
    std::vector<std::string> keys;  // consumed, in the order pressed
    const char *release_key, *released_class, *name_rule;
  } cases[] = {
      {"Hoskar/HK_Bus", {"G", "J", "K"}, "J", "Hoskar/HK_Impactor", "HK-Impactor"},
      {"Velkor/VELKOR", {"G", "J", "K"}, "J", "Velkor/Velkor-SRC", "NAME-SRC"},
      {"Tavrin/tavrin_b", {"G", "J", "K"}, "J", "Tavrin/tavrin_a", "Tavrin-A"},
      {"R_LPX4/lpx4a", {"B", "G", "K", "V"}, nullptr, nullptr, nullptr},
      {"Kerrin/kerrin_b", {}, nullptr, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.class_name);
    nlohmann::json d = json(std::string("describe ") + c.class_name);
    EXPECT_EQ(d["class"], c.class_name);
    std::vector<std::string> keys;
    for (const auto &k : d["keys"]) {
      keys.push_back(k["key"]);
      if (c.release_key && k["key"] == c.release_key) {
        ASSERT_EQ(k["released"].size(), 1u);
        EXPECT_EQ(k["released"][0]["class"], c.released_class);
        EXPECT_EQ(k["released"][0]["name_rule"], c.name_rule);
      } else {
        EXPECT_TRUE(k["released"].empty()) << k;
      }
    }
    // The modules leave every key alone while Shift is held.
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, c.keys);
  }
}

TEST_F(Describe, TheBusHandsOverItsMakeUpLinesAndHud) {
  nlohmann::json d = json("describe Hoskar/HK_Bus");
  EXPECT_EQ(d["module"]["name"], "HK_Bus");
  EXPECT_EQ(d["mass"]["empty"], 887);  // carrying the impactor
  EXPECT_EQ(d["meshes"].size(), 2u);
  EXPECT_EQ(d["thrusters"], 34);
  EXPECT_EQ(d["thruster_groups"].size(), 12u);
  ASSERT_EQ(d["animations"].size(), 3u);
  EXPECT_EQ(d["animations"][2]["groups"], "panel_wing_a, panel_wing_b");
  EXPECT_EQ(d["scenario_lines"],
            (nlohmann::json{"CONFIGURATION 0", "ANT 0 0.0000 0.0000", "SOLP 1 1.0000"}));
  EXPECT_EQ(d["hud"].back(), "J = Jettison Impactor");
  for (const auto &k : d["keys"])
    if (k["key"] == "G") {
      EXPECT_EQ(k["animations"][0]["animation"], 2);
    }
}

TEST_F(Describe, AnUnknownClassListsTheValidOnesNearestFirst) {
  Result r = vesselhost("describe Hoskar/HK_Bsu");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("unknown vessel class \"Hoskar/HK_Bsu\": no class file "
                       "Config/Vessels/Hoskar/HK_Bsu.cfg (valid: "
                       "Hoskar/HK_Bus, "),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace vk::test

namespace vk::test {
namespace {

class ManualExamples : public Command {};

// Each vessel page of the manual flies an example scenario with its script.
TEST_F(ManualExamples, EveryExampleFliesWithoutWarningsOrDiagnostics) {
  std::filesystem::path dir = std::filesystem::path(VK_ROOT) / "Scenarios" / "Examples";
  std::vector<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".scn") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names.size(), 11u);  // one per vessel class of the installation
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    // The Velkor-SRC and plain_rocket scripts end with a save to /dev/null after the flight.
    Result r = vesselhost("run Examples/" + name + ".scn --script Examples/" + name +
                          ".script --strict --no-progress --only diagnostic,warning,summary");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(has(lines(r.out), " diagnostic ")) << r.out;
    EXPECT_TRUE(has(lines(r.out), " summary ")) << r.out;
  }
}

}  // namespace
}  // namespace vk::test
