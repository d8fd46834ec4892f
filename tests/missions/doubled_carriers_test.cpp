// Every demo mission flown with each of its vessels doubled, the copies keyed as the
// originals are: carriers of one kind each release a craft of one name, which the host gives
// a free name, so that the scenario it saves loads again and saves the same.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "host/base/files.h"
#include "host/run/mission.h"
#include "host/run/script.h"
#include "tests/support/test_world.h"

namespace vk::host {
namespace {

constexpr const char *kCopy = "-copy";

// The scenario with a copy of each ship block after it; the names of the originals.
std::string doubled(const std::string &text, std::set<std::string> &names) {
  std::istringstream in(text);
  std::string out, block, line;
  bool ships = false;
  while (std::getline(in, line)) {
    std::string t = line.substr(line.find_first_not_of(" \t") == std::string::npos
                                    ? line.size()
                                    : line.find_first_not_of(" \t"));
    if (t == "BEGIN_SHIPS") ships = true;
    if (!ships || t == "BEGIN_SHIPS" || t == "END_SHIPS") {
      out += line + "\n";
      continue;
    }
    block += line + "\n";
    if (t != "END") continue;
    std::string name = block.substr(0, block.find(':'));
    names.insert(name);
    out += block + name + kCopy + block.substr(block.find(':'));
    block.clear();
  }
  return out;
}

// The script with each key and thrust action for an original repeated for its copy.
std::string doubled_script(const std::string &text, const std::set<std::string> &names) {
  static const std::regex action(R"(^(\s*at\s+\S+\s+(?:key|thrust)\s+)(\S+)(.*)$)");
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    out += line + "\n";
    std::smatch m;
    if (std::regex_match(line, m, action) && names.count(m[2]))
      out += m[1].str() + m[2].str() + kCopy + m[3].str() + "\n";
  }
  return out;
}

class DoubledCarriers : public test::WorldTest {};

TEST_F(DoubledCarriers, EverySaveOfEveryDemoMissionLoadsAgain) {
  WorldOptions options = test::test_options();
  options.motion = true;
  int renamed = 0;
  for (const MissionEntry &entry : missions()) {
    SCOPED_TRACE(entry.name);
    World &w = fresh_world(options);
    w.on_event([&](const Event &e) { renamed += e.type == "renamed"; });
    std::set<std::string> names;
    std::string scenario =
        doubled(read_input_file(w.find_file("Scenarios/" + entry.scenario()), "scenario"), names);
    Script script = parse_script(
        doubled_script(read_input_file(w.find_file("Scenarios/" + entry.script()), "script"),
                       names),
        entry.script());
    w.load_scenario_text(scenario, entry.scenario());
    ScriptRunner runner(std::move(script));
    fly_script(w, runner, runner.last_time(), 0.1);
    std::set<std::string> seen;
    for (const Vessel *v : w.vessels()) EXPECT_TRUE(seen.insert(v->name).second) << v->name;
    const std::string saved = w.scenario_text();
    w.clear_diagnostics();

    fresh_world(options).load_scenario_text(saved, "saved.scn");
    EXPECT_EQ(world().scenario_text(), saved);
    world().clear_diagnostics();
  }
  // The probes' and the impactor's carriers release craft of fixed names.
  EXPECT_GE(renamed, 2);
}

}  // namespace
}  // namespace vk::host
