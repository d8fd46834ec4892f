// The demo missions flown by vesselhost with their scripts, checked on their events and on
// the scenario they save; and the demo itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "host/run/mission.h"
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

TEST_F(Command, EachDemoMissionFliesToItsEndAndSavesWhatItDid) {
  ASSERT_FALSE(host::missions().empty());
  for (const host::MissionEntry &m : host::missions()) {
    SCOPED_TRACE(m.name);
    const std::string &name = m.name;
    Result r = vesselhost("run " + m.scenario() + " --script " + m.script() + " --events " +
                          path(name + ".jsonl") + " --save " + path(name + ".scn"));
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::string> events = lines(read(name + ".jsonl"));
    EXPECT_FALSE(has(events, "\"type\":\"diagnostic\""));
    // A vessel's first event is its creation: what its set-up went through is not a change.
    std::set<std::string> seen;
    const std::regex vessel_of("\"type\":\"([a-z_]+)\",\"vessel\":\"([^\"]+)\"");
    for (const std::string &e : events) {
      std::smatch m;
      if (!std::regex_search(e, m, vessel_of) || !seen.insert(m[2].str()).second) continue;
      EXPECT_EQ(m[1].str(), "created") << e;
    }
    for (const std::string &e : m.events) EXPECT_TRUE(has(events, e)) << e;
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
  Result r = vesselhost("demo");
  EXPECT_EQ(r.status, 0) << r.output;
  std::vector<std::string> out = lines(r.output);
  std::size_t n = host::missions().size();
  EXPECT_TRUE(
      has(out, std::to_string(n) + " of " + std::to_string(n) + " missions reached their end"))
      << r.output;
  for (const host::MissionEntry &m : host::missions()) {
    EXPECT_TRUE(has(out, "-- " + m.title + " reached its end:")) << m.title;
    for (const std::string &goal : m.goals) EXPECT_TRUE(has(out, goal)) << goal;
  }
  EXPECT_FALSE(has(out, "   ! ")) << r.output;
  // Every speed a report gives says what it is measured against, and every place is written
  // as the events write it: unsigned degrees north or south, east or west.
  const std::regex speed("[0-9.]+ k?m/s(?=(.{0,16}))");
  const std::regex signed_place("-[0-9.]+ deg [NSEW]");
  for (const std::string &l : out) {
    EXPECT_FALSE(std::regex_search(l, signed_place)) << l;
    if (l.rfind("   + ", 0) != 0) continue;
    for (auto it = std::sregex_iterator(l.begin(), l.end(), speed); it != std::sregex_iterator();
         ++it) {
      const std::string after = (*it)[1].str();
      bool told = false;
      for (const char *frame : {" over the ground", " inertial", " relative to", " down", " along"})
        told = told || after.rfind(frame, 0) == 0;
      EXPECT_TRUE(told) << it->str() << " in: " << l;
    }
  }
}

}  // namespace
}  // namespace vk::test
