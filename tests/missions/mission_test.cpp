// The demo missions flown by vesselhost with their scripts, checked on their events and on
// the scenario they save; and the demo itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/missions/command.h"

namespace vk::test {
namespace {

// The lines of a vessel's block in a saved scenario.
std::vector<std::string> block(const std::string &scenario, const std::string &name) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string &l : lines(scenario)) {
    if (!in && l.rfind(name + ":", 0) == 0)
      in = true;
    else if (in && l == "END")
      break;
    else if (in)
      out.push_back(l.substr(l.find_first_not_of(' ')));
  }
  return out;
}

bool modules_built(std::initializer_list<const char *> modules) {
  for (const char *m : modules)
    if (!std::filesystem::exists(std::filesystem::path(VK_ROOT) / "Modules" /
                                 (std::string(m) + ".so")))
      return false;
  return true;
}

struct Mission {
  const char *name;  // Demo/<name>.scn and Demo/<name>.script
  std::initializer_list<const char *> modules;
  std::initializer_list<const char *> events;  // parts of event lines, each found
  std::initializer_list<std::pair<const char *, const char *>> saved;  // vessel, line
};

const Mission kMissions[] = {
    {"probes",
     {"tavrin_b", "tavrin_a"},
     {"{\"t\":2,\"type\":\"key\",\"vessel\":\"Tavrin-B\",\"detail\":\"not consumed\",\"key\":34",
      "{\"t\":25,\"type\":\"created\",\"vessel\":\"Tavrin-A\"",
      "{\"t\":25.1,\"type\":\"mesh_removed\",\"vessel\":\"Tavrin-B\",\"detail\":\"mesh 1 "
      "\\\"tavrin/tavrin_a\\\" removed\"",
      "{\"t\":25.1,\"type\":\"hud\",\"vessel\":\"Tavrin-B\",\"detail\":\"Remaining dV 246.23 m/s\"",
      "{\"t\":29,\"type\":\"key\",\"vessel\":\"Tavrin-A\",\"detail\":\"not consumed\",\"key\":36"},
     {{"Tavrin-B", "PLD 1"},
      {"Tavrin-B", "SLP 1 1.0000"},
      {"Tavrin-B", "ANT 1 1.0000"},
      {"Tavrin-A", "SLP 1 1.0000"},
      {"Tavrin-A", "ANT 1 1.0000"}}},
    {"sample_return",
     {"velkor_bus", "velkor_src"},
     {"{\"t\":90,\"type\":\"created\",\"vessel\":\"VELKOR-SRC\"",
      "\"type\":\"animation_start\",\"vessel\":\"VELKOR-SRC\",\"detail\":\"animation 1 moving from "
      "1",
      "\"type\":\"animation_start\",\"vessel\":\"VELKOR-SRC\",\"detail\":\"animation 0 moving from "
      "0",
      "\"type\":\"landed\",\"vessel\":\"VELKOR-SRC\",\"detail\":\"landed on Earth, "},
     {{"VELKOR", "CONFIGURATION 1"},
      {"VELKOR", "SRC 0 0.0000"},
      {"VELKOR", "SOLP 0 0.0000"},
      {"VELKOR", "STATUS Orbiting Earth"},
      {"VELKOR-SRC", "STATUS Landed Earth"},
      {"VELKOR-SRC", "DRG 1 1.0000"},
      {"VELKOR-SRC", "MAIN 0 0.0000"},
      {"VELKOR-SRC", "CHUTE 1 1.0000"}}},
    {"impactor",
     {"HK_Bus", "HK_Impactor"},
     {"{\"t\":5,\"type\":\"created\",\"vessel\":\"HK-Impactor\"",
      "\"type\":\"impact\",\"vessel\":\"HK-Impactor\",\"detail\":\"struck Kerrin-B at ",
      "\"type\":\"stream\",\"vessel\":\"HK-Impactor\",\"detail\":\"stream 0 on\""},
     {{"HK-Bus", "CONFIGURATION 1"},
      {"HK-Bus", "SOLP 0 0.0000"},
      {"HK-Impactor", "STATUS Landed Kerrin-B"},
      {"HK-Impactor", "PRPLEVEL 0:0.7"}}},  // the steering burn took its share of the 8 kg
    {"launch_site",
     {"lpx4b", "lpx4a"},
     {"{\"t\":105.1,\"type\":\"stream\",\"vessel\":\"LPX4-B\",\"detail\":\"stream 1 on\"",
      "{\"t\":108.1,\"type\":\"liftoff\",\"vessel\":\"Rocket-B\"",
      "{\"t\":108.1,\"type\":\"animation_start\",\"vessel\":\"LPX4-B\",\"detail\":\"animation 0 "
      "moving from 0",
      "{\"t\":108.1,\"type\":\"stream\",\"vessel\":\"LPX4-B\",\"detail\":\"stream 0 off\"",
      "{\"t\":123.1,\"type\":\"liftoff\",\"vessel\":\"Rocket-A\"",
      "\"type\":\"impact\",\"vessel\":\"Rocket-B\",\"detail\":\"struck Earth at ",
      "\"type\":\"light\",\"vessel\":\"LPX4-A\",\"detail\":\"light 2 on\"",
      "\"type\":\"light\",\"vessel\":\"LPX4-A\",\"detail\":\"light 2 off\""},
     {{"LPX4-B", "UMB 1 1.0000"},
      {"LPX4-B", "TOWER 1 1.0000"},
      {"LPX4-A", "UMB 1 1.0000"},
      {"LPX4-A", "TOWER 1 1.0000"},
      {"Rocket-B", "STATUS Landed Earth"},
      {"Rocket-B", "PRPLEVEL 0:0"}}},
    {"comets",
     {"kerrin_b", "kerrin_a"},
     {"{\"t\":0.1,\"type\":\"stream\",\"vessel\":\"Jets-A\",\"detail\":\"stream 0 on\"",
      "{\"t\":1020.01,\"type\":\"stream\",\"vessel\":\"Jets-B\",\"detail\":\"stream 1 off\"",
      "{\"t\":60011.1,\"type\":\"stream\",\"vessel\":\"Jets-A\",\"detail\":\"stream 1 on\""},
     {{"Jets-A", "STATUS Landed Kerrin-A"},
      {"Jets-B", "STATUS Landed Kerrin-B"},
      {"Jets-B", "PRPLEVEL 0:1"}}},
};

TEST_F(Command, EachDemoMissionFliesToItsEndAndSavesWhatItDid) {
  for (const Mission &m : kMissions) {
    SCOPED_TRACE(m.name);
    if (!modules_built(m.modules)) continue;
    std::string name = m.name;
    Result r = vesselhost("run Demo/" + name + ".scn --script Demo/" + name + ".script --events " +
                          path(name + ".jsonl") + " --save " + path(name + ".scn"));
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::string> events = lines(read(name + ".jsonl"));
    EXPECT_FALSE(has(events, "\"type\":\"diagnostic\""));
    for (const char *e : m.events) EXPECT_TRUE(has(events, e)) << e;
    std::string saved = read(name + ".scn");
    for (const auto &[vessel, line] : m.saved) {
      std::vector<std::string> b = block(saved, vessel);
      bool found = false;
      for (const std::string &l : b) found = found || l.rfind(line, 0) == 0;
      EXPECT_TRUE(found) << vessel << ": " << line << "\n" << saved;
    }
    // The saved scenario reads back to the same state.
    ASSERT_EQ(
        vesselhost("run " + path(name + ".scn") + " --until 0 --save " + path("again.scn")).status,
        0);
    EXPECT_EQ(read("again.scn"), saved);
  }
}

TEST_F(Command, DemoFliesEveryMissionToItsEnd) {
  if (!modules_built({"tavrin_b", "tavrin_a", "velkor_bus", "velkor_src", "HK_Bus", "HK_Impactor",
                      "lpx4b", "lpx4a", "kerrin_b", "kerrin_a"}))
    GTEST_SKIP() << "the demo needs every module";
  Result r = vesselhost("demo");
  EXPECT_EQ(r.status, 0) << r.output;
  std::vector<std::string> out = lines(r.output);
  EXPECT_TRUE(has(out, "5 of 5 missions reached their end")) << r.output;
  EXPECT_FALSE(has(out, "   ! ")) << r.output;
  for (const char *goal :
       {"probe A released at 25.0 s", "Tavrin-A: wings, boom, antennas and lens covers out",
        "first parachute opened at 20.0 km, second at 3.0 km", "second parachute laid down",
        "impactor struck Kerrin-B", "plume started at 340 s and burnt out 10 s later",
        "Rocket-B lifted off at 108.1 s", "LPX4-A: umbilical swung away at 123.1 s",
        "LPX4-B: floodlights on at", "Jets-B: standing on Kerrin-B"})
    EXPECT_TRUE(has(out, goal)) << goal;
}

}  // namespace
}  // namespace vk::test
