// Scripts: what a line means, which lines are refused, and when each action runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/run/script.h"
#include "tests/support/checks.h"
#include "tests/support/test_world.h"

namespace vk::host {

using test::expect_input_error;
namespace {

TEST(ScriptLines, EachActionReadsItsArguments) {
  // The second argument is the name that errors give for the script. The comment and the blank
  // line yield no action but still count as lines.
  Script s = parse_script(
      "# a comment line\n"
      "\n"
      "at 0 key Tavrin-B K   # trailing comment\n"
      "at 1.5 key Pad-A shift+v\n"
      "at 2 key Pad-A ctrl+rshift+B\n"
      "at 3e1 warp 100.1\n"
      "at 31 focus Tavrin-A\n"
      "at 32 thrust Rocket main 0.95\n"
      "at 33 thrust Probe 13 1\n"
      "at 34 thrust Rocket HOVER 0\n"
      "at 40 save /tmp/a b.scn\n"
      "at 41 save /tmp/run#2.scn   # a \"#\" inside a word is part of it\n",
      "s.script");
  // An assertion that ends the test, because the checks below index up to a[9].
  ASSERT_EQ(s.actions.size(), 10u);
  const auto &a = s.actions;
  EXPECT_EQ(a[0].kind, ScriptAction::Key);
  EXPECT_EQ(a[0].line, 3);
  EXPECT_EQ(a[0].vessel, "Tavrin-B");
  EXPECT_EQ(a[0].key, 0x25u);
  EXPECT_FALSE(a[0].mods.shift || a[0].mods.right_shift || a[0].mods.control);
  EXPECT_EQ(a[1].t, 1.5);
  // The lower-case v gives the same code as V; only the written "shift+" sets the modifier.
  EXPECT_EQ(a[1].key, 0x2Fu);
  EXPECT_TRUE(a[1].mods.shift);
  EXPECT_EQ(a[2].key, 0x30u);
  // The right shift key has a flag of its own and does not set the plain shift flag as well.
  EXPECT_TRUE(a[2].mods.control && a[2].mods.right_shift && !a[2].mods.shift);
  EXPECT_EQ(a[3].kind, ScriptAction::Warp);
  EXPECT_EQ(a[3].t, 30);
  EXPECT_EQ(a[3].value, 100.1);
  EXPECT_EQ(a[4].kind, ScriptAction::Focus);
  EXPECT_EQ(a[4].vessel, "Tavrin-A");
  EXPECT_EQ(a[5].kind, ScriptAction::Thrust);
  EXPECT_EQ(a[5].group, THGROUP_MAIN);
  EXPECT_EQ(a[5].value, 0.95);
  // A group may be given by number too: 13 is the forward attitude group. The next line shows that
  // names are read in either case.
  EXPECT_EQ(a[6].group, THGROUP_ATT_FORWARD);
  EXPECT_EQ(a[7].group, THGROUP_HOVER);
  EXPECT_EQ(a[8].kind, ScriptAction::Save);
  // The file name is the rest of the line, spaces included, up to a "#" that starts a word. That
  // is why "run#2.scn" below stays whole while the comment after it is dropped.
  EXPECT_EQ(a[8].file, "/tmp/a b.scn");
  EXPECT_EQ(a[9].file, "/tmp/run#2.scn");
}

TEST(ScriptLines, MalformedLinesNameTheFileAndLine) {
  // Several cases sit near a limit or at the edge of what a number can be: nan and inf can be read
  // as numbers but are refused, 1e-320 is too small for full precision yet is refused for its
  // range and not as unreadable, and a thrust of 1.01 is just over full.
  struct Case {
    const char *line;
    const char *words;
  } cases[] = {
      {"key Tavrin-B K", "at TIME ACTION"},
      {"at x key Tavrin-B K", "not a number"},
      {"at -1 key Tavrin-B K", "not a number of seconds"},
      {"at nan warp 2", "not a number"},
      {"at 1 launch Rocket", "unknown action \"launch\""},
      {"at 1 key Tavrin-B", "key VESSEL KEY"},
      {"at 1 key Tavrin-B K J", "key VESSEL KEY"},
      {"at 1 key Tavrin-B F1", "unknown key"},
      {"at 1 key Tavrin-B alt+K", "unknown key"},
      {"at 1 key Tavrin-B shift+", "unknown key"},
      {"at 1 warp 0", "not a positive number"},
      {"at 1 warp inf", "not a positive number"},
      {"at 1 warp 1e308", "lies outside 0.001 to 1e+06"},
      {"at 1 warp 1e-300", "lies outside 0.001 to 1e+06"},
      {"at 1 warp 1e-320", "lies outside 0.001 to 1e+06"},
      {"at 1e11 warp 2", "lies beyond 1e+10 s"},
      {"at 1 focus", "focus VESSEL"},
      {"at 1 thrust Rocket main", "thrust VESSEL GROUP LEVEL"},
      {"at 1 thrust Rocket sideways 1", "unknown thruster group"},
      {"at 1 thrust Rocket 2.5 1", "unknown thruster group"},
      {"at 1 thrust Rocket 65 1", "unknown thruster group"},
      {"at 1 thrust Rocket main 1.01", "from 0 to 1"},
      {"at 1 thrust Rocket main -0.1", "from 0 to 1"},
      {"at 1 save", "save FILE"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    expect_input_error(
        [&] {
          parse_script(std::string("at 0 warp 1\n# fine so far\n") + c.line + "\n", "m.script");
        },
        "m.script", 3, c.words);
  }
}

TEST(ScriptLines, ConditionsAndIntervalsReadTheirParts) {
  Script s = parse_script(
      "when Courier-SRC altitude < 20000 save mid.scn\n"
      "  when (A altitude<=5 or B landed) and not A landed stop  # comment\n"
      "every 600 save run-%t.scn\n"
      "at 5 stop\n"
      "when A mass != -1.5e3 thrust A main 1\n",
      "s.script");
  ASSERT_EQ(s.actions.size(), 5u);
  const auto &a = s.actions;
  EXPECT_EQ(a[0].trigger, ScriptAction::When);
  EXPECT_EQ(a[0].kind, ScriptAction::Save);
  EXPECT_EQ(a[0].file, "mid.scn");
  // text() gives the condition as written, without "when" before it or the action after it.
  // Nothing marks where the condition ends: the parser finds the end by reaching a word that
  // cannot continue it.
  EXPECT_EQ(a[0].condition->text(), "Courier-SRC altitude < 20000");
  EXPECT_EQ(a[1].kind, ScriptAction::Stop);
  // The spacing is the script's own, "altitude<=5" without blanks included; the indent and the
  // trailing comment are gone.
  EXPECT_EQ(a[1].condition->text(), "(A altitude<=5 or B landed) and not A landed");
  EXPECT_EQ(a[2].trigger, ScriptAction::Every);
  // For an "every" line t holds the interval, not a moment in the flight.
  EXPECT_EQ(a[2].t, 600);
  // Parsing leaves %t in the name, as the time is known only when the action runs.
  EXPECT_EQ(a[2].file, "run-%t.scn");
  EXPECT_EQ(a[3].trigger, ScriptAction::At);
  EXPECT_EQ(a[3].kind, ScriptAction::Stop);
  EXPECT_EQ(a[4].condition->text(), "A mass != -1.5e3");
  EXPECT_EQ(a[4].kind, ScriptAction::Thrust);
}

TEST(ScriptLines, AMalformedConditionNamesTheColumnAndWhatWasExpected) {
  // Columns count from 1 and include the indent. In the first case "when" takes 1 to 4, the vessel
  // 6 to 16, "altitude" 18 to 25 and "<" 27, so "km" is at 29; two blanks in front make that 31. A
  // line that ends too soon gives the column after its last character. Errors in an action or an
  // interval carry no column, so their text starts with ": ".
  struct Case {
    const char *line;
    const char *message;  // after "drop.script:3"
  } cases[] = {
      {"when Courier-SRC altitude < km save mid.scn",
       ":29: expected a number after \"<\", got \"km\""},
      {"  when Courier-SRC altitude < 1e400 stop",
       ":31: expected a number after \"<\", got \"1e400\""},
      {"when Courier-SRC altitude <",
       ":28: expected a number after \"<\", got the end of the line"},
      {"when Courier-SRC altitude save x.scn",
       ":27: expected a comparison (<, <=, >, >=, ==, !=) after \"altitude\", got \"save\""},
      {"when Courier-SRC altitude = 5 stop",
       ":27: expected a comparison (<, <=, >, >=, ==, !=) after \"altitude\", got \"=\""},
      {"when Courier-SRC landed < 1 stop",
       ":25: \"landed\" is true or false: it stands alone (\"Courier-SRC landed\", \"not "
       "Courier-SRC landed\"), without a comparison"},
      {"when Courier-SRC altitud < 5 stop", ":18: unknown quantity \"altitud\" (valid: altitude"},
      {"when Courier-SRC",
       ":17: expected a quantity after \"Courier-SRC\", got the end of the line"},
      {"when", ":5: expected a vessel name, got the end of the line"},
      {"when and A landed stop", ":6: expected a vessel name, got \"and\""},
      {"when A landed or stop", ":22: expected a quantity after \"stop\", got the end of the line"},
      {"when (A landed stop", ":16: expected \"and\", \"or\" or \")\", got \"stop\""},
      {"when A landed) stop", ":14: \")\" without a \"(\" before it"},
      {"when A landed",
       ":14: expected an action after the condition (key, warp, focus, thrust, "
       "save or stop), got the end of the line"},
      {"when A landed adn B landed stop",
       ": unknown action \"adn\" (key, warp, focus, thrust, save or stop; \"and\" or \"or\" "
       "joins conditions)"},
      {"every 0 save a-%t.scn", ": interval \"0\" is shorter than 1e-06 s, the shortest frame"},
      {"every x stop", ": interval \"x\" is not a number of seconds from 0 on"},
      {"every 600 save /tmp/run.scn",
       ": an every save writes a file each time: put %t (the time) in its name, as in "
       "\"run-%t.scn\""},
      {"every 60 save runs-%t/x.scn",
       ": \"%t\" belongs in the file's name, not in its folder (\"runs-%t/x.scn\")"},
      {"at 5 stop now", ": expected \"at TIME stop\""},
      {"at 5", ": expected an action after \"at TIME\" (key, warp, focus, thrust, save or stop)"},
      {"whenever A landed stop",
       ": expected \"at TIME ACTION ...\", \"when CONDITION ACTION ...\" or \"every INTERVAL "
       "ACTION ...\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    try {
      parse_script(std::string("at 0 warp 1\n# fine so far\n") + c.line + "\n", "drop.script");
      ADD_FAILURE() << "no error";
    } catch (const InputError &e) {
      // rfind with position 0 can match only at the start, so the message must begin with file,
      // line and column in this form. The end is left open, which lets a case stop partway through
      // a list of valid names.
      EXPECT_EQ(std::string(e.what()).rfind(std::string("drop.script:3") + c.message, 0), 0u)
          << e.what();
    }
  }
}

TEST(ScriptLines, ATimeEarlierThanTheLineBeforeNamesBothLines) {
  try {
    parse_script("at 5 warp 2\n\nat 4.5 warp 1\n", "m.script");
    ADD_FAILURE() << "no error";
  } catch (const InputError &e) {
    EXPECT_EQ(e.line, 3);
    EXPECT_NE(std::string(e.what()).find("time 4.5 s is earlier than that of line 1 (5 s)"),
              std::string::npos)
        << e.what();
  }
  // Equal times are allowed; such actions run in the order of the file.
  EXPECT_EQ(parse_script("at 5 warp 2\nat 5 warp 1\n", "m.script").actions.size(), 2u);
}

TEST(ScriptKeys, LettersMapToTheirScanCodes) {
  struct Case {
    const char *name;
    DWORD code;
  } cases[] = {{"G", 0x22}, {"J", 0x24}, {"K", 0x25}, {"V", 0x2F}, {"B", 0x30},
               {"A", 0x1E}, {"Q", 0x10}, {"P", 0x19}, {"L", 0x26}, {"Z", 0x2C},
               {"M", 0x32}, {"k", 0x25}, {"1", 0x02}, {"0", 0x0B}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DWORD key = 0;
    KeyMods mods;
    ASSERT_TRUE(parse_key(c.name, key, mods));
    EXPECT_EQ(key, c.code);
  }
  // Every letter has its own code, and its name reads back.
  std::vector<DWORD> seen;
  // Each new code is compared with all those before it, so two letters that share a code fail here
  // even if neither is in the table above.
  for (char c = 'A'; c <= 'Z'; ++c) {
    DWORD key = 0;
    KeyMods mods;
    ASSERT_TRUE(parse_key(std::string(1, c), key, mods)) << c;
    EXPECT_EQ(key_name(key), std::string(1, c));
    for (DWORD k : seen) EXPECT_NE(k, key) << c;
    seen.push_back(key);
  }
}

// A runner over the fixture scenario (F1 in orbit, F2 landed), its events in one list.
class ScriptRun : public test::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // Registered before the scenario is loaded, so that events raised while loading are caught
    // too. It belongs to this world: tests that call fresh_world do not register it again.
    world().on_event([this](const Event &e) { events.push_back(e); });
    world().load_scenario("fixture_flight.scn");
  }
  // The runner reports to the same list as the world, so a test finds script events and vessel
  // events together in the order they came. The call to the free function needs its namespace,
  // because this method hides it by name.
  void fly_script(const char *text, double until) {
    ScriptRunner runner(parse_script(text, "s.script"),
                        [this](const Event &e) { events.push_back(e); });
    vk::host::fly_script(world(), runner, until, 0.1);
  }
  // Gives the first match or null, and an empty vessel name matches any vessel. The pointer goes
  // into the events vector, so it is good only until an event is added or the list is cleared.
  const Event *find(const std::string &type, const std::string &vessel = "") const {
    for (const Event &e : events)
      if (e.type.name() == type && (vessel.empty() || e.vessel == vessel)) return &e;
    return nullptr;
  }
  std::vector<Event> events;
};

TEST_F(ScriptRun, ActionsRunInFileOrderAtTheirTimes) {
  // Before the warp the frames are 0.1 s long: 0.1, 0.2, then one cut short to end at 0.25. Both
  // actions of that moment run there in file order, and from then on a frame covers 0.2 s.
  fly_script(
      "at 0.25 warp 2\n"
      "at 0.25 thrust F1 main 0.5\n"
      "at 1 key F1 J\n"  // frames of 0.2 s from 0.25 on: 0.45, ... 0.85, 1 (shortened), 1.1
      "at 1.1 thrust F1 main 0\n",
      2);
  std::vector<std::pair<std::string, double>> seen;
  for (const Event &e : events)
    if (e.type == "warp" || e.type == "thrust" || e.type == "key")
      seen.emplace_back(e.type.name(), e.t);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].first, "warp");
  EXPECT_EQ(seen[0].second, 0.25);
  EXPECT_EQ(seen[1].first, "thrust");
  EXPECT_EQ(seen[1].second, 0.25);
  EXPECT_EQ(seen[2].first, "key");
  EXPECT_EQ(seen[2].second, 1);
  EXPECT_NEAR(seen[3].second, 1.1, 1e-9);
  EXPECT_EQ(world().time_acceleration(), 2);
  EXPECT_EQ(world().vessel("F1").thrusters[0].level, 0);
  EXPECT_NE(find("created", "F1-3"), nullptr);  // the key reached the vessel
}

TEST_F(ScriptRun, ATimeReachedWithinRoundingRunsAtThatFrame) {
  // Ten frames of 0.1 s fall short of 1 by a rounding error; the action still runs there.
  fly_script("at 1 warp 3\n", 2);
  ASSERT_NE(find("warp"), nullptr);
  // A run that missed the moment would act one frame later, at 1.1, far outside this tolerance.
  EXPECT_NEAR(find("warp")->t, 1.0, 1e-9);
}

TEST_F(ScriptRun, TheFlightEndsAndTimedActionsRunExactlyAtTheirTimes) {
  // Neither time is a whole number of frames: the frame before each is shortened.
  fly_script("at 0.05 warp 3\nat 1.234 thrust F1 main 0.5\n", 2.5);
  ASSERT_NE(find("warp"), nullptr);
  EXPECT_EQ(find("warp")->t, 0.05);
  ASSERT_NE(find("thrust"), nullptr);
  EXPECT_EQ(find("thrust")->t, 1.234);
  EXPECT_EQ(world().sim_time(), 2.5);
  // Flown on from there, with frames (x 3) that overshoot each end.
  struct Case {
    // Each case goes on from where the one before ended, so the ends must rise. The last has under
    // 0.001 s to fly with frames of 0.003 s, so its only frame is a shortened one.
    double dt, until;
  } cases[] = {{0.1, 10.05}, {0.3, 20}, {0.7, 23.5}, {0.25, 100.0 / 3}, {1e-3, 33.334}};
  for (const Case &c : cases) {
    ScriptRunner runner(Script{});
    vk::host::fly_script(world(), runner, c.until, c.dt);
    EXPECT_EQ(world().sim_time(), c.until) << c.dt;
  }
}

TEST_F(ScriptRun, AConditionJoinsItsTestsAndOrNotInTheirOrder) {
  // F1 flies above the Earth, F2 stands on it; F9 does not exist.
  struct Case {
    // Read from left to right, the sixth condition would be (true or false) and false, which is
    // false; with "and" binding tighter it is true or (false and false), which is true. A test on
    // a vessel that does not exist is false and not an error, so "not F9 landed" holds.
    const char *condition;
    bool holds;
  } cases[] = {
      {"F2 landed", true},
      {"F1 landed", false},
      {"not F1 landed", true},
      {"F1 altitude > 1000", true},
      {"F1 altitude <= 1000", false},
      {"F1 altitude > 0 or F1 landed and F1 landed", true},  // "and" binds tighter
      {"(F1 altitude > 0 or F1 landed) and F1 landed", false},
      {"F2 landed and not F1 landed and F1 altitude != 0", true},
      {"F9 landed", false},
      {"not F9 landed", true},
      {"F9 altitude < 1 or F2 landed", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.condition);
    events.clear();
    // A condition that held has changed the time acceleration and every case has moved the clock
    // on, so each starts from a world of its own.
    fresh_world();
    world().load_scenario("fixture_flight.scn");
    fly_script((std::string("when ") + c.condition + " warp 2\n").c_str(), 0.3);
    // Both the event for the condition and the action's own event must agree with the table. This
    // one ends the test on a mismatch, since find("when") is dereferenced below.
    ASSERT_EQ(find("when") != nullptr, c.holds);
    EXPECT_EQ(find("warp") != nullptr, c.holds);
    if (c.holds) {
      // Conditions are tested before the first frame, so one that holds from the start fires at 0.
      EXPECT_EQ(find("when")->t, 0);
    }
  }
}

TEST_F(ScriptRun, EveryRepeatsOnItsMultiplesAndWhenFiresOnce) {
  fly_script("every 0.25 thrust F1 main 1\nwhen F2 landed thrust F1 main 0\n", 1.1);
  std::vector<double> times;
  for (const Event &e : events)
    if (e.type == "thrust") times.push_back(e.t);
  // The 0 comes from the "when" line, as F2 stands on the ground from the start; the "every" line
  // begins at its first multiple, 0.25. A "when" that fired again would add times to the list.
  // Quarters are exact in binary, so plain equality works.
  EXPECT_EQ(times, (std::vector<double>{0, 0.25, 0.5, 0.75, 1.0}));
}

TEST_F(ScriptRun, AReleasedCraftCanBeNamedOnceItExists) {
  // F1-3 does not exist when the script is parsed; the key at 0 releases it. Names are therefore
  // looked up when an action runs, not when its line is read.
  fly_script(
      "at 0 key F1 J\n"
      "at 0.2 thrust F1-3 main 1\n"
      "at 0.3 focus F1-3\n",
      0.5);
  EXPECT_EQ(world().vessel("F1-3").thrusters[0].level, 1);
  EXPECT_EQ(world().focus(), &world().vessel("F1-3"));
}

TEST_F(ScriptRun, AnActionTheWorldCannotDoNamesItsScriptLine) {
  // In the second case both actions are due at 0, but the thrust stands first in the file and so
  // runs before the key that would create F1-3. In the fourth the focus goes to F2 without
  // trouble, and only the return to F1 is refused.
  struct Case {
    const char *script;
    int line;
    const char *words;
  } cases[] = {
      {"at 0 key F1 K\nat 0.5 key F9 K\n", 2, "no vessel named \"F9\" at 0.50 s"},
      {"at 0 thrust F1-3 main 1\nat 0 key F1 J\n", 1, "no vessel named \"F1-3\""},
      {"at 0.2 thrust F2 hover 1\n", 1, "has no thruster group hover"},
      {"at 0 focus F2\nat 0.1 focus F1\n", 2, "cannot take the focus"},
      {"at 0 save /nonexistent-dir/x.scn\n", 1, "cannot write"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    fresh_world();
    world().load_scenario("fixture_flight.scn");
    vk::test::writable(world().vessel("F1")).setup.focus_enabled =
        false;  // a vessel that refuses the focus
    expect_input_error([&] { fly_script(c.script, 1); }, "s.script", c.line, c.words);
  }
}

TEST_F(ScriptRun, AFrameThatDoesNotAdvanceTheTimeStopsTheFlight) {
  // A step of a microsecond is below the resolution of a time of 8e10 s (2500 years).
  world().set_time_acceleration(8e10);
  ScriptRunner runner(Script{});
  try {
    vk::host::fly_script(world(), runner, 9e10, 1.0, [&] {
      if (world().sim_time() > 0) world().set_time_acceleration(1e-6);
    });
    ADD_FAILURE() << "the flight went on";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(std::string(e.what()).find("did not advance the simulation time"), std::string::npos)
        << e.what();
  }
}

TEST_F(ScriptRun, AStateBeyondWhatAScenarioHoldsStopsTheFlightNamingTheVessel) {
  struct Case {
    VECTOR3 rvel;  // from 7000 km over the Earth's centre
    const char *why;
  } cases[] = {
      {{1e308, 1e308, 0}, "it is farther than 1e+15 m"},
      // Into the ground faster than light: no touchdown, but a state no scenario holds.
      {{-1e140, 0, 0}, "it is faster than light"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    // The bad state has to come about in flight, from one frame at the given velocity, so motion
    // is switched on here.
    WorldOptions moving = test::test_options();
    moving.motion = true;
    fresh_world(moving).load_scenario("fixture_flight.scn");
    const Vessel &f1 = world().vessel("F1");
    world().place_flying(f1, *world().find_body("Earth"), {7e6, 0, 0}, c.rvel);
    ScriptRunner runner(Script{});
    try {
      vk::host::fly_script(world(), runner, 10, 0.1);
      // Without this, a flight that ended quietly would pass the test.
      ADD_FAILURE() << "the flight went on";
    } catch (const std::runtime_error &e) {
      // The time is the end of the first frame of 0.1 s, written with 17 significant digits. The
      // state is thus caught right after the frame that produced it, not at the end at 10 s.
      EXPECT_NE(std::string(e.what()).find("vessel \"F1\" at 0.10000000000000001 s: " +
                                           std::string(c.why)),
                std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace vk::host
