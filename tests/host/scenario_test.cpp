// Scenario files: reading, writing back, and errors that name the file and line.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/platform/platform.h"
#include "tests/support/checks.h"
#include "tests/support/test_world.h"

using namespace vk::host;
using vk::test::expect_input_error;

namespace {

// Takes the whole file in one go through its stream buffer, so line ends and trailing blanks stay
// as they are for exact comparison. A file that cannot be opened gives an empty string and no
// exception, so a missing file shows up as a failed comparison in the caller.
std::string read(const std::filesystem::path &p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::filesystem::path fixture_scenario() {
  return std::filesystem::path(VK_FIXTURE_ROOT) / "Scenarios" / "fixture_flight.scn";
}

// Gives the tests their suite name and takes world() and fresh_world() from WorldTest. A call to
// fresh_world() replaces the world, so what a test still needs from the old one (saved text, a
// copied Body, a position) is taken before it, and vessels are looked up again by name after it.
class Scenario : public vk::test::WorldTest {};

}  // namespace

// The comparison is of the whole text, so the fixture file itself has to be in the exact form the
// writer produces: a different number format or spacing in the file fails here as much as a fault
// in the reader. No step runs in between, since that would move the date and the states.
TEST_F(Scenario, ReadAndWrittenAgainIsTheSameText) {
  world().load_scenario(fixture_scenario());
  EXPECT_EQ(world().scenario_text(), read(fixture_scenario()));
  const Vessel &f1 = world().vessel("F1");
  EXPECT_EQ(f1.propellants[0].mass, 12.5);
  EXPECT_FALSE(f1.state().landed);
  EXPECT_TRUE(world().vessel("F2").state().landed);
  EXPECT_EQ(world().focus(), &f1);
}

TEST_F(Scenario, SavedWorldLoadsIntoTheSameState) {
  world().load_scenario(fixture_scenario());
  // J makes F1 release a craft, the third vessel counted after the reload. The twenty steps then
  // carry the world 10 s on, so what is saved differs from the fixture in its vessels as well as
  // its date.
  world().press_key(world().vessel("F1"), OAPI_KEY_J);
  for (int i = 0; i < 20; ++i) world().step(0.5);
  std::string first = world().scenario_text();
  fresh_world().load_scenario_text(first, "saved.scn");
  EXPECT_EQ(world().vessels().size(), 3u);
  EXPECT_EQ(world().scenario_text(), first);
}

// Values sit just inside the accepted limits (a speed below 299792458 m/s, a spin below 3600
// degrees per second) or at the ends of what a double holds: 5e-324 is the smallest positive one,
// and -0 must keep its sign. Numbers may come back spelled differently as long as they are the
// same double: 89.999999999999986 is written as 89.99999999999999.
TEST_F(Scenario, ExtremeValuesOfEveryHostLineReadBackToThemselves) {
  const std::string text =
      "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 999999.1234567891\nEND_ENVIRONMENT\n\n"
      "BEGIN_SHIPS\n"
      "A:Fixture/fixture_vessel\n  STATUS Orbiting Earth\n  RPOS 999999999999999.9 -1e-300 0\n"
      "  RVEL 299792457.99999994 1e-320 -0\n  AROT 0 0 0\n  VROT 3599.9999999999995 -1e-300 "
      "0.1\n  PRPLEVEL 0:5e-324\n  THLEVEL 0:0.12345678901234568\n"
      "  SPAWNS 0\nEND\n"
      "B:Fixture/fixture_vessel\n  STATUS Landed Earth\n  POS -999999.99999999988 "
      "89.999999999999986\n"
      "  HEADING 123456.78901234567\n  PRPLEVEL 0:1\n  SPAWNS 0\nEND\nEND_SHIPS\n";
  world().load_scenario_text(text, "extreme.scn");
  const std::string saved = world().scenario_text();
  for (const char *value :
       {"Date MJD 999999.1234567891", "RPOS 999999999999999.9 -1e-300 0",
        "RVEL 299792457.99999994 1e-320 -0", "VROT 3599.9999999999995 -1e-300 0.1",
        "PRPLEVEL 0:5e-324", "THLEVEL 0:0.12345678901234568",
        "POS -999999.9999999999 89.99999999999999", "HEADING 123456.78901234567"})
    EXPECT_NE(saved.find(value), std::string::npos) << value << "\n" << saved;
  // The second pass shows that the written form is stable: reading the shortened numbers and
  // writing them again changes nothing.
  fresh_world().load_scenario_text(saved, "saved.scn");
  EXPECT_EQ(world().scenario_text(), saved);
}

// Two flights over the same 40 s are compared, one unbroken and one saved and reloaded at 20 s.
// The world of the reload counts its time from 0 at the saved date, so its run_until(20) ends at
// the moment the first world reached with run_until(40).
TEST_F(Scenario, AClimbingRocketReloadedClimbsOnAsIfNeverSaved) {
  auto options = vk::test::test_options();
  options.motion = true;
  fresh_world(options);
  const Vessel &rocket =
      world().add_vessel("Rocket", "Rocket/plain_rocket",
                         {"STATUS Landed Earth", "POS -105 10", "HEADING 0", "PRPLEVEL 0:1"});
  rocket.object->SetThrusterGroupLevel(THGROUP_MAIN, 1);
  world().run_until(20, 0.1);
  // A rocket still on the pad would make both altitudes agree without testing anything, so the
  // test stops here unless it has lifted off.
  ASSERT_FALSE(rocket.state().landed);
  const std::string saved = world().scenario_text();
  world().run_until(40, 0.1);
  const double flown_on = world().vessel("Rocket").altitude();

  // This ends the world that owns `rocket`, so from here on the vessel is fetched by name.
  fresh_world(options).load_scenario_text(saved, "saved.scn");
  EXPECT_EQ(world().vessel("Rocket").thrusters[0].level, 1);
  world().run_until(20, 0.1);
  // Without its thrust saved it would fall back; without its time in flight it would tip over
  // later than before.
  EXPECT_NEAR(world().vessel("Rocket").altitude(), flown_on, 1e-6 * flown_on);
}

TEST_F(Scenario, ACraftReleasedUnderATakenNameGetsAFreeOneAndTheSaveLoadsAgain) {
  std::vector<Event> events;
  world().on_event([&](const Event &e) { events.push_back(e); });
  // F1 names its next craft F1-1; that name, and that of a body, are taken.
  world().load_scenario_text(
      "BEGIN_SHIPS\nF1:Fixture/fixture_vessel\n  SPAWNS 0\nEND\n"
      "F1-1:Fixture/fixture_vessel\n  SPAWNS 0\nEND\nEND_SHIPS\n",
      "taken.scn");
  world().press_key(world().vessel("F1"), OAPI_KEY_J);
  world().step(0.1);
  // The empty braces zero the fields that are not set below. At 7e6 m from the centre the vessel
  // is some 630 km above the surface, clear of the check against flying inside a body.
  VESSELSTATUS status{};
  status.rbody = world().find_body("Earth")->handle();
  status.rpos = {7e6, 0, 0};
  const Vessel *earth = world().create_vessel("Earth", "Fixture/fixture_vessel", status);
  ASSERT_NE(earth, nullptr);
  EXPECT_EQ(earth->name, "Earth-2");
  // The lookup by name must still give the planet: had the vessel kept the name, "Earth" would
  // stand for two objects.
  EXPECT_EQ(oapiGetObjectByName("Earth"), world().find_body("Earth")->handle());
  std::vector<std::string> names;
  for (const Vessel *v : world().vessels()) names.push_back(v->name);
  // The suffix goes on the whole name asked for, so F1-1 becomes F1-1-2 and not F1-2. The list
  // also fixes the order of the vessels, which is that of their creation.
  EXPECT_EQ(names, (std::vector<std::string>{"F1", "F1-1", "F1-1-2", "Earth-2"}));
  std::vector<std::string> renamed;
  for (const Event &e : events)
    if (e.type == "renamed") renamed.push_back(e.vessel + " for " + e.fields()[0].second);
  EXPECT_EQ(renamed, (std::vector<std::string>{"F1-1-2 for F1-1", "Earth-2 for Earth"}));

  const std::string saved = world().scenario_text();
  fresh_world().load_scenario_text(saved, "saved.scn");
  EXPECT_EQ(world().scenario_text(), saved);
}

// SPAWNS is a line the fixture vessel reads itself, while PLD and XYZ mean nothing to it or to the
// host. The unknown ones keep their order and come before the vessel's own line, so SPAWNS moves
// from the middle to the end.
TEST_F(Scenario, UnknownVesselLinesAreKeptAndWrittenBack) {
  const Vessel &v =
      world().add_vessel("A", "Fixture/fixture_vessel", {"PLD 1", "SPAWNS 2", "XYZ a b"});
  std::vector<std::string> lines = world().save_vessel_lines(v);
  // Guards the indexing below: with fewer than three lines the unsigned size() - 3 would wrap
  // round.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "PLD 1");
  EXPECT_EQ(lines[lines.size() - 2], "XYZ a b");
  EXPECT_EQ(lines.back(), "SPAWNS 2");
}

TEST_F(Scenario, MalformedScenarioNamesFileAndLine) {
  struct Case {
    const char *text;
    int line;
    // A part of the message is enough. Where the message states a number, the number is checked
    // too: 4294967296 is 2^32, which cut to 32 bits would become 0 and fill the vessel's one tank,
    // and 1371 km is the Earth's radius of 6371 km less the 5000 km of RPOS.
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
      // Whole numbers that would wrap into range.
      {"BEGIN_SHIPS\nA:Fixture/fixture_vessel\n  PRPLEVEL 4294967296:0.25\nEND\nEND_SHIPS\n", 3,
       "propellant resource 4294967296 does not exist (the vessel has 1)"},
      {"BEGIN_SHIPS\nA:Fixture/fixture_vessel\n  PRPLEVEL -1:0.25\nEND\nEND_SHIPS\n", 3,
       "expected index:level pairs"},
      {"BEGIN_SHIPS\nA:Fixture/fixture_vessel\n  THLEVEL 1:0.5\nEND\nEND_SHIPS\n", 3,
       "thruster 1 does not exist"},
      // Values beyond which a flight would not stay finite.
      {"BEGIN_SHIPS\nA:Fixture/fixture_vessel\n  STATUS Orbiting Earth\n  RPOS 7e6 0 0\n"
       "  RVEL 1e308 0 0\nEND\nEND_SHIPS\n",
       5, "RVEL lies beyond 2.99792e+08 m/s"},
      {"BEGIN_SHIPS\nA:Fixture/fixture_vessel\n  VROT 0 -1e12 0\nEND\nEND_SHIPS\n", 3,
       "VROT lies beyond 3600 degrees per second"},
      {"BEGIN_SHIPS\nA:Fixture/fixture_vessel\n  RPOS 1e308 0 0\nEND\nEND_SHIPS\n", 3,
       "RPOS lies beyond 1e+15 m"},
      {"BEGIN_SHIPS\nA:Fixture/fixture_vessel\n  POS 1e100 0\nEND\nEND_SHIPS\n", 3,
       "each at most 1e+06"},
      {"BEGIN_SHIPS\nA:Fixture/fixture_vessel\n  HEADING -1e300\nEND\nEND_SHIPS\n", 3,
       "at most 1e+06"},
      {"BEGIN_ENVIRONMENT\n  Date MJD -1e308\nEND_ENVIRONMENT\n", 2, "Date MJD lies beyond"},
      // A flying vessel inside a body; and at its centre when it has no RPOS at all.
      {"BEGIN_SHIPS\nA:Fixture/fixture_vessel\n  STATUS Orbiting Earth\n  RPOS 5000000 0 0\n"
       "END\nEND_SHIPS\n",
       4, "a flying vessel 1371 km inside Earth's surface"},
      {"BEGIN_SHIPS\nA:Fixture/fixture_vessel\n  STATUS Orbiting Earth\nEND\nEND_SHIPS\n", 3,
       "inside Earth's surface"},
      // A missing END: the next ship line is not taken for a line of the vessel before.
      {"BEGIN_SHIPS\nA:Fixture/fixture_vessel\n  PRPLEVEL 0:1\nB:Fixture/fixture_vessel\nEND\n"
       "END_SHIPS\n",
       4, "ship line \"B:Fixture/fixture_vessel\" inside the block of \"A\" (line 2)"},
      // A body's name stays the body's.
      {"BEGIN_SHIPS\nEarth:Fixture/fixture_vessel\nEND\nEND_SHIPS\n", 2,
       "may not take the name of the body \"Earth\""},
      // The plain rocket's time in flight.
      {"BEGIN_SHIPS\nR:Rocket/plain_rocket\n  FLIGHT_TIME 12 s\nEND\nEND_SHIPS\n", 3,
       "FLIGHT_TIME expects the seconds flown since liftoff"},
      {"BEGIN_SHIPS\nR:Rocket/plain_rocket\n  FLIGHT_TIME -1\nEND\nEND_SHIPS\n", 3,
       "FLIGHT_TIME expects the seconds flown since liftoff"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // A new world for each text, so vessels that a rejected load had already added cannot reach
    // the next case.
    fresh_world();
    expect_input_error([&] { world().load_scenario_text(c.text, "bad.scn"); }, "bad.scn", c.line,
                       c.words);
  }
}

// Runs the command line program as a process of its own, which covers its arguments, exit code and
// error output as well as the flight. The process id in the directory name keeps test runs going
// on at the same time apart.
TEST(VesselhostCommand, RunsAScenarioAndSavesIt) {
  auto dir = std::filesystem::temp_directory_path() / ("vk_cli_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto saved = dir / "out.scn";
  platform::ProcessSpec spec;
  spec.program = VK_HOST_CLI;
  spec.environment = {
      {"VK_ROOT", std::string(VK_ROOT) + platform::path_list_separator + VK_FIXTURE_ROOT}};
  spec.arguments = {"run",    "fixture_flight.scn", "--until", "2", "--dt", "0.5",
                    "--save", saved.string()};
  platform::ProcessEnd end = platform::run_process(spec);
  EXPECT_TRUE(end.exited && end.exit_code == 0) << end.error << end.out << end.err;
  std::string text = read(saved);
  // Two seconds are 2 / 86400 = 0.0000231 days, so a start at 51544.5 ends at 51544.500023. The
  // search stops at the digits that show the run reached its end time.
  EXPECT_NE(text.find("Date MJD 51544.500023"), std::string::npos) << text;
  EXPECT_NE(text.find("F1:Fixture/fixture_vessel"), std::string::npos);

  // A failing run leaves no file behind and names the line.
  std::ofstream(dir / "bad.scn")
      << "BEGIN_SHIPS\nA:Fixture/fixture_vessel\n  RPOS x\nEND\nEND_SHIPS\n";
  auto not_saved = dir / "never.scn";
  spec.arguments = {"run", (dir / "bad.scn").string(), "--save", not_saved.string()};
  end = platform::run_process(spec);
  EXPECT_TRUE(end.exited && end.exit_code != 0);
  EXPECT_NE(end.err.find("bad.scn:3:"), std::string::npos) << end.err;
  EXPECT_FALSE(std::filesystem::exists(not_saved));
  std::filesystem::remove_all(dir);
}

TEST_F(Scenario, GarbledScenariosEndInAnErrorOrAWorldNeverACrash) {
  const std::string good = read(fixture_scenario());
  // A fixed seed makes the 400 texts the same on each run, so a failure can be repeated. The
  // shifts and exclusive ors below would stay at 0 for good if they started there, so the seed
  // must not be 0.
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
      // The position may be one past the last character, where inserting is still valid; erasing
      // and overwriting have no character there and are skipped.
      std::size_t at = next() % (text.size() + 1);
      switch (next() % 3) {
        case 0:
          // One less than sizeof leaves out the terminating zero of the literal.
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
    // Stepping and saving belong inside the try as well: a garbled text that loads must also give
    // a world that can run and be written. An exception other than InputError is not caught and
    // fails the test.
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
  // Both outcomes must occur, or the edits would be too harsh or too mild to exercise one of the
  // two paths.
  EXPECT_GT(errors, 0);
  EXPECT_GT(loaded, 0);
}

TEST_F(Scenario, ReloadedScenarioFindsTheBodiesWhereTheyWere) {
  auto options = vk::test::test_options();
  options.motion = true;  // the Earth on its orbit as well as turning
  fresh_world(options).load_scenario(fixture_scenario());
  world().run_until(5000, 10);
  // A copy and not a reference, since the world that owns the body is replaced before the
  // comparison.
  const Body before = *world().find_body("Earth");
  VECTOR3 pad_before;
  world().vessel("F2").object->GetGlobalPos(pad_before);
  std::string saved = world().scenario_text();

  fresh_world(options).load_scenario_text(saved, "saved.scn");
  const Body &after = *world().find_body("Earth");
  EXPECT_NEAR(after.orientation.angle, before.orientation.angle, 1e-9);
  // The Earth moves about 30 km a second on its orbit, so a metre is some 33 microseconds: the
  // date in the saved text has to carry the time at least that finely.
  EXPECT_LT(length(after.pos - before.pos), 1.0);  // metres, on an orbit of 150 million km
  VECTOR3 pad_after;
  world().vessel("F2").object->GetGlobalPos(pad_after);
  EXPECT_LT(length(pad_after - pad_before), 1.0);
}
