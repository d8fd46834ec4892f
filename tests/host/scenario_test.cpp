// Scenario files: reading, writing back, and errors that name the file and line.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/checks.h"
#include "tests/support/test_world.h"

using namespace vk::host;
using vk::test::expect_input_error;

namespace {

std::string read(const std::filesystem::path &p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::filesystem::path fixture_scenario() {
  return std::filesystem::path(VK_FIXTURE_ROOT) / "Scenarios" / "fixture_flight.scn";
}

class Scenario : public vk::test::WorldTest {};

}  // namespace

TEST_F(Scenario, ReadAndWrittenAgainIsTheSameText) {
  world().load_scenario(fixture_scenario());
  EXPECT_EQ(world().scenario_text(), read(fixture_scenario()));
  Vessel &f1 = world().vessel("F1");
  EXPECT_EQ(f1.propellants[0].mass, 12.5);
  EXPECT_FALSE(f1.state.landed);
  EXPECT_TRUE(world().vessel("F2").state.landed);
  EXPECT_EQ(world().focus(), &f1);
}

TEST_F(Scenario, SavedWorldLoadsIntoTheSameState) {
  world().load_scenario(fixture_scenario());
  world().press_key(world().vessel("F1"), OAPI_KEY_J);
  for (int i = 0; i < 20; ++i) world().step(0.5);
  std::string first = world().scenario_text();
  fresh_world().load_scenario_text(first, "saved.scn");
  EXPECT_EQ(world().vessels().size(), 3u);
  EXPECT_EQ(world().scenario_text(), first);
}

TEST_F(Scenario, UnknownVesselLinesAreKeptAndWrittenBack) {
  Vessel &v = world().add_vessel("A", "Fixture/fixture_vessel", {"PLD 1", "SPAWNS 2", "XYZ a b"});
  std::vector<std::string> lines = world().save_vessel_lines(v);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "PLD 1");
  EXPECT_EQ(lines[lines.size() - 2], "XYZ a b");
  EXPECT_EQ(lines.back(), "SPAWNS 2");
}

TEST_F(Scenario, MalformedScenarioNamesFileAndLine) {
  struct Case {
    const char *text;
    int line;
    const char *words;
  } cases[] = {
      {"BEGIN_SHIPS\nA:Fixture/fixture_vessel\n  STATUS Orbiting Nowhere\nEND\nEND_SHIPS\n", 3,
       "unknown body"},
      {"BEGIN_SHIPS\nA:Fixture/fixture_vessel\n  RPOS 1 2\nEND\nEND_SHIPS\n", 3, "RPOS"},
      {"BEGIN_SHIPS\nA:Fixture/fixture_vessel\n  PRPLEVEL 3:0.5\nEND\nEND_SHIPS\n", 3,
       "does not exist"},
      {"BEGIN_SHIPS\nA:Fixture/no_class\nEND\nEND_SHIPS\n", 2, "unknown vessel class"},
      {"BEGIN_SHIPS\nnot a ship line\nEND_SHIPS\n", 2, "NAME:CLASS"},
      {"BEGIN_SHIPS\nA:Fixture/fixture_vessel\n", 2, "without END"},
      {"\n\nstray\n", 3, "outside a block"},
      {"BEGIN_FOCUS\n  Ship Z\nEND_FOCUS\nBEGIN_SHIPS\nEND_SHIPS\n", 2, "does not exist"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    fresh_world();
    expect_input_error([&] { world().load_scenario_text(c.text, "bad.scn"); }, "bad.scn", c.line,
                       c.words);
  }
}

TEST(VesselhostCommand, RunsAScenarioAndSavesIt) {
  auto dir = std::filesystem::temp_directory_path() / ("vk_cli_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto saved = dir / "out.scn";
  std::string roots = std::string("VK_ROOT=") + VK_ROOT + ":" + VK_FIXTURE_ROOT + " ";
  std::string cmd = roots + VK_HOST_CLI + " run fixture_flight.scn --until 2 --dt 0.5 --save " +
                    saved.string() + " > " + (dir / "log").string() + " 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << read(dir / "log");
  std::string text = read(saved);
  EXPECT_NE(text.find("Date MJD 51544.500023"), std::string::npos) << text;
  EXPECT_NE(text.find("F1:Fixture/fixture_vessel"), std::string::npos);

  // A failing run leaves no file behind and names the line.
  std::ofstream(dir / "bad.scn")
      << "BEGIN_SHIPS\nA:Fixture/fixture_vessel\n  RPOS x\nEND\nEND_SHIPS\n";
  auto not_saved = dir / "never.scn";
  cmd = roots + VK_HOST_CLI + " run " + (dir / "bad.scn").string() + " --save " +
        not_saved.string() + " > " + (dir / "log").string() + " 2>&1";
  EXPECT_NE(std::system(cmd.c_str()), 0);
  EXPECT_NE(read(dir / "log").find("bad.scn:3:"), std::string::npos) << read(dir / "log");
  EXPECT_FALSE(std::filesystem::exists(not_saved));
  std::filesystem::remove_all(dir);
}

TEST_F(Scenario, GarbledScenariosEndInAnErrorOrAWorldNeverACrash) {
  const std::string good = read(fixture_scenario());
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto next = [&] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  const char alphabet[] = " \n:0123456789.-eENDBEGIN_SHIPSTATUSLandedOrbitingEarthRPOSPRPLEVEL\t";
  int errors = 0, loaded = 0;
  for (int round = 0; round < 400; ++round) {
    std::string text = good;
    for (int edits = 1 + static_cast<int>(next() % 8); edits > 0; --edits) {
      std::size_t at = next() % (text.size() + 1);
      switch (next() % 3) {
        case 0:
          text.insert(at, 1, alphabet[next() % (sizeof alphabet - 1)]);
          break;
        case 1:
          if (at < text.size()) text.erase(at, 1 + next() % 12);
          break;
        default:
          if (at < text.size()) text[at] = static_cast<char>(next() % 256);
      }
    }
    fresh_world();
    try {
      world().load_scenario_text(text, "garbled.scn");
      world().step(0.1);
      (void)world().scenario_text();
      ++loaded;
    } catch (const InputError &e) {
      EXPECT_EQ(e.file, "garbled.scn");
      ++errors;
    }
    world().clear_diagnostics();
  }
  EXPECT_GT(errors, 0);
  EXPECT_GT(loaded, 0);
}

TEST_F(Scenario, ReloadedScenarioFindsTheBodiesWhereTheyWere) {
  auto options = vk::test::test_options();
  options.motion = true;  // the Earth on its orbit as well as turning
  fresh_world(options).load_scenario(fixture_scenario());
  world().run_until(5000, 10);
  const Body before = *world().find_body("Earth");
  VECTOR3 pad_before;
  world().vessel("F2").object->GetGlobalPos(pad_before);
  std::string saved = world().scenario_text();

  fresh_world(options).load_scenario_text(saved, "saved.scn");
  const Body &after = *world().find_body("Earth");
  EXPECT_NEAR(after.rotation, before.rotation, 1e-9);
  EXPECT_LT(length(after.pos - before.pos), 1.0);  // metres, on an orbit of 150 million km
  VECTOR3 pad_after;
  world().vessel("F2").object->GetGlobalPos(pad_after);
  EXPECT_LT(length(pad_after - pad_before), 1.0);
}
