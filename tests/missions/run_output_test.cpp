// What a run tells its user: a timeline filtered as asked, warnings for what is kept but looks
// wrong (errors with --strict), the valid names beside an unknown one, and a progress line.
#include <set>

#include "tests/missions/command.h"

namespace vk::test {
namespace {

// The flyby bus in an orbit of the Earth, with extra lines for the case at hand.
std::string bus_scenario(const std::string &lines, const std::string &status = "Orbiting Earth") {
  return "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 51544.5\nEND_ENVIRONMENT\nBEGIN_SHIPS\n"
         "HK-Bus:Hoskar/HK_Bus\n  STATUS " +
         status + "\n" + lines + "END\nEND_SHIPS\n";
}

class RunOutput : public Command {};

TEST_F(RunOutput, TheTimelineShowsWhatItIsAskedFor) {
  const std::string run = "run Demo/impactor.scn --script Demo/impactor.script --until 20 ";
  Result all = vesselhost(run);
  ASSERT_EQ(all.status, 0) << all.output;
  std::vector<std::string> out = lines(all.out);
  EXPECT_TRUE(has(out, "HK-Bus         key             J consumed: released HK-Impactor"));
  EXPECT_TRUE(has(out, "animation_start animation 2 (panel_wing_a, panel_wing_b) moving from"));
  EXPECT_TRUE(has(out, "created (Hoskar/HK_Impactor) by HK-Bus, 3347.8 km above Kerrin-B"));
  EXPECT_TRUE(has(out, " hud "));

  // The types stand in alphabetical order, not in the order of the option, because they are
  // compared with the contents of a std::set.
  struct Case {
    const char *options;
    std::vector<std::string> types;  // the only types shown
  } cases[] = {
      {"--only key,created", {"created", "key"}},
      {"--quiet", {"summary"}},
  };
  for (const Case &c : cases) {
    Result r = vesselhost(run + c.options);
    ASSERT_EQ(r.status, 0) << r.output;
    std::set<std::string> types;
    // The third word of a timeline line is its event type, after the time and the vessel. A line
    // with fewer words would put an empty type in the set and fail the comparison.
    for (const std::string &line : lines(r.out)) {
      std::istringstream words(line);
      std::string t, vessel, type;
      words >> t >> vessel >> type;
      types.insert(type);
    }
    EXPECT_EQ(std::vector<std::string>(types.begin(), types.end()), c.types) << c.options;
  }
  Result no_hud = vesselhost(run + "--no-hud");
  EXPECT_FALSE(has(lines(no_hud.out), " hud "));
  // The exact count shows that the option takes out the HUD lines and nothing else. A change to
  // the fixture flight that alters the HUD more or less often changes the 5.
  EXPECT_EQ(lines(no_hud.out).size(), out.size() - 5);  // the bus's HUD changed five times

  // One valid name in the list does not save the other: the command is refused as a usage error,
  // and the nearest valid name comes first.
  Result bad = vesselhost(run + "--only key,landd");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("unknown event type \"landd\" (valid: landed, "), std::string::npos)
      << bad.err;
  EXPECT_NE(bad.err.find("max_frames"), std::string::npos) << bad.err;  // every type listed
}

TEST_F(RunOutput, TheEventsFileWritesATextAsAStringThoughItReadsAsANumberOrAFlag) {
  // Both names could pass for JSON values, 42 as a number and true as a flag. The expected text
  // has them in quotes, and its closing brace makes "file" the last field.
  write("s.script", "at 1 save 42\nat 1.5 save true\n");
  Result r = vesselhost("run Demo/comets.scn --script " + path("s.script") +
                        " --until 2 --no-progress --events -");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.out.find("\"detail\":\"scenario saved to 42\",\"file\":\"42\"}"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"detail\":\"scenario saved to true\",\"file\":\"true\"}"),
            std::string::npos)
      << r.out;
}

TEST_F(RunOutput, WhatIsKeptButLooksWrongIsAWarningAndWithStrictAnError) {
  struct Case {
    const char *name;
    std::string scenario;
    int line;
    const char *message;
  } cases[] = {
      {"a mistyped module line", bus_scenario("  RPOS 8000000 0 0\n  RVEL 0 0 7000\n  SOPL 1 1\n"),
       10, "line \"SOPL 1 1\" was taken by neither the module nor the host; kept as read"},
      {"a latitude beyond the pole", bus_scenario("  POS 10 95\n  HEADING 0\n", "Landed Earth"), 8,
       "latitude 95 lies outside -90 to 90 degrees; kept as given"},
      {"no velocity", bus_scenario("  RPOS 8000000 0 0\n"), 6,
       "vessel \"HK-Bus\" has neither RVEL nor \"STATUS Landed\": it starts at rest relative "
       "to Earth's centre"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    write("w.scn", c.scenario);
    std::string where = path("w.scn") + ":" + std::to_string(c.line) + ": ";
    Result r = vesselhost("run " + path("w.scn") + " --until 0.2 --only warning");
    ASSERT_EQ(r.status, 0) << r.output;
    // The spaces are part of the check: the vessel's column is 15 characters wide and the type's
    // 16, so a change of the timeline's layout breaks this text.
    EXPECT_TRUE(
        has(lines(r.out), std::string("HK-Bus         warning         ") + where + c.message))
        << r.out;
    // The count must be exactly one, so each scenario above may have only the one oddity it is
    // there for.
    EXPECT_TRUE(has(lines(r.err), "vesselhost: 1 warning (see the timeline;")) << r.err;
    // A timeline that hides warnings does not send the reader to it: the count says so and
    // gives the first.
    Result quiet = vesselhost("run " + path("w.scn") + " --until 0.2 --quiet");
    ASSERT_EQ(quiet.status, 0) << quiet.output;
    EXPECT_TRUE(has(lines(quiet.err), "vesselhost: 1 warning (hidden by --quiet; the first: "))
        << quiet.err;
    EXPECT_TRUE(has(lines(quiet.err), where + c.message)) << quiet.err;
    // The same scenario that flew with exit status 0 above must now fail, and the --save is there
    // to show that no output appears.
    Result strict =
        vesselhost("run " + path("w.scn") + " --until 0.2 --strict --save " + path("out.scn"));
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.err.find(where + c.message + " (an error with --strict)"), std::string::npos)
        << strict.err;
    EXPECT_EQ(files(), std::vector<std::string>{"w.scn"});  // nothing saved
  }
}

// Every count the command prints agrees with its noun: one of a thing is singular.
TEST_F(RunOutput, ACountOfOneIsSingular) {
  write("b.scn", bus_scenario("  RPOS 8000000 0 0\n  RVEL 0 0 7000\n"));
  write("late.script", "at 5 warp 2\n");
  // The action at 5 s lies past the end at 1 s. Leaving it out is reported on standard error even
  // with --quiet, but the run still succeeds.
  Result late = vesselhost("run " + path("b.scn") + " --script " + path("late.script") +
                           " --until 1 --quiet");
  ASSERT_EQ(late.status, 0) << late.output;
  EXPECT_TRUE(has(lines(late.err), "vesselhost: 1 script action lies after 1 s and was not run"))
      << late.err;
  Result frames = vesselhost("run " + path("b.scn") + " --until 10 --max-frames 1 --quiet");
  EXPECT_TRUE(has(lines(frames.err), "stopped after 1 frame (--max-frames)")) << frames.err;
  Result rocket = vesselhost("describe Rocket/plain_rocket");
  ASSERT_EQ(rocket.status, 0) << rocket.output;
  EXPECT_TRUE(has(lines(rocket.out), "Thruster groups (1 thruster;")) << rocket.out;
  EXPECT_TRUE(has(lines(rocket.out), "  1 thruster, ")) << rocket.out;
  // The space before the 1 keeps a count such as "11 thrusters" from matching.
  EXPECT_FALSE(has(lines(rocket.out), " 1 thrusters")) << rocket.out;
}

TEST_F(RunOutput, ATimeAccelerationTooLargeForAnExactTouchdownIsAWarning) {
  // 600 km up, falling at 7.2 km/s: within reach of the ground at 100 s steps.
  write("fall.scn", bus_scenario("  RPOS 6971000 0 0\n  RVEL -7200 0 0\n"));
  // With frames of 0.1 s a factor of 1000 gives steps of 100 s, in which the bus falls 720 km,
  // more than its 600 km of height. The action runs at 1 s, where the flight also ends, so the
  // warning comes from setting the factor and not from a step flown with it.
  write("fast.script", "at 1 warp 1000\n");
  Result r = vesselhost("run " + path("fall.scn") + " --script " + path("fast.script") +
                        " --until 1 --only warning");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(has(lines(r.out), path("fast.script") +
                                    ":1: time acceleration 1000 makes steps of 100 s while "
                                    "HK-Bus flies"))
      << r.out;
  EXPECT_TRUE(has(lines(r.out), "placed within a metre only up to 9.02 (steps of 0.90 s)"));
  Result strict = vesselhost("run " + path("fall.scn") + " --script " + path("fast.script") +
                             " --until 1 --strict");
  EXPECT_EQ(strict.status, 1);
  // Far from any surface the same factor is no concern.
  write("far.scn", bus_scenario("  RPOS 2e9 0 0\n  RVEL 0 0 10\n"));
  // At 10 m/s a step of 100 s covers 1 km, against a distance of two million. Success with
  // --strict shows that no warning was raised at all.
  Result far = vesselhost("run " + path("far.scn") + " --script " + path("fast.script") +
                          " --until 1 --strict");
  EXPECT_EQ(far.status, 0) << far.output;
}

TEST_F(RunOutput, AnUnknownNameListsTheValidOnesNearestFirst) {
  // "mian" is no group name anywhere, while "main" is a valid one that this vessel lacks, so the
  // two give different messages. The body's list is matched up to its closing bracket, which fixes
  // its order and its length.
  struct Case {
    const char *name, *scenario_line, *script, *expected;
  } cases[] = {
      {"body", "STATUS Orbiting Kerin-B", "",
       "unknown body \"Kerin-B\" (valid: Kerrin-B, Kerrin-A, Sun, Earth, Moon)"},
      {"thruster group", "STATUS Orbiting Earth", "at 1 thrust HK-Bus mian 1\n",
       "unknown thruster group \"mian\" (valid: main, "},
      {"group the vessel lacks", "STATUS Orbiting Earth", "at 1 thrust HK-Bus main 1\n",
       "vessel \"HK-Bus\" has no thruster group main (valid: "},
      {"vessel", "STATUS Orbiting Earth", "at 1 key HK-Bsu J\n",
       "no vessel named \"HK-Bsu\" at 1.00 s (valid: HK-Bus)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    write("n.scn",
          "BEGIN_ENVIRONMENT\n  System Sol\nEND_ENVIRONMENT\nBEGIN_SHIPS\n"
          "HK-Bus:Hoskar/HK_Bus\n  " +
              std::string(c.scenario_line) +
              "\n  RPOS 8e6 0 0\n  RVEL 0 0 7000\nEND\n"
              "END_SHIPS\n");
    // The script is written even where it is empty, since the command line below names it in every
    // case.
    write("n.script", c.script);
    Result r = vesselhost("run " + path("n.scn") + " --script " + path("n.script"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
  }
}

TEST_F(RunOutput, ProgressIsShownWhenAskedAndNeverIntoAPipeByDefault) {
  const std::string run = "run fixture_flight.scn --until 3 --quiet";
  // --quiet thins out the timeline but does not silence a progress line that was asked for.
  Result forced = vesselhost(run + " --progress");
  ASSERT_EQ(forced.status, 0) << forced.output;
  EXPECT_TRUE(has(lines(forced.err), "3.0 s of 3.0 s (100%)")) << forced.err;
  // Standard error is captured here and not shown on a terminal, so without an option no progress
  // may appear.
  EXPECT_FALSE(has(lines(vesselhost(run).err), " s of "));
  EXPECT_FALSE(has(lines(vesselhost(run + " --no-progress").err), " s of "));
  // Asking for both is a usage error; neither option overrides the other.
  EXPECT_EQ(vesselhost(run + " --progress --no-progress").status, 2);
}

}  // namespace
}  // namespace vk::test
