// The vesselhost command as a user runs it: a scenario and a script in, a timeline, an events
// file and a saved scenario out; and failures that leave nothing half-written.
#include "tests/missions/command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vk::test {
namespace {

// A scripted flight is checked through everything it puts out: the JSON events against the text
// timeline, and the saved scenarios by date, focus and a reload. The second test gives scripts
// that fail at different points and expects the script to be the only file left. Both write their
// script with write() and hand the program full paths into the scratch folder.
TEST_F(Command, RunFliesAScriptAndWritesItsTimelineAsJsonLines) {
  // The order matters: the key at 0 makes F1-3, which the thrust at 1.2 and the save at 2 rely on.
  write("s.script",
        "at 0 key F1 J         # F1 makes F1-3 in its next frame\n"
        "at 0.5 key F1 shift+K\n"
        "at 1 warp 2\n"
        "at 1.2 thrust F1-3 main 0.5\n"
        "at 1.5 focus F2\n"
        "at 2 save " +
            path("mid.scn") + "\n");
  Result r =
      vesselhost("run fixture_flight.scn --script " + path("s.script") + " --until 3 --events " +
                 path("events.jsonl") + " --save " + path("out.scn"));
  ASSERT_EQ(r.status, 0) << r.output;

  std::vector<std::string> events = lines(read("events.jsonl"));
  for (const std::string &e : events) {
    EXPECT_EQ(e.rfind("{\"t\":", 0), 0u) << e;
    EXPECT_EQ(e.back(), '}') << e;
  }
  // The same events as the text timeline, one line each.
  EXPECT_EQ(events.size(), lines(r.output).size()) << r.output;
  EXPECT_TRUE(has(events, "\"type\":\"created\",\"vessel\":\"F1-3\""));
  // The whole object is compared, so the order of the fields and the plain "0.5" are fixed as
  // well; shift+K sets shift but not right_shift.
  EXPECT_TRUE(has(events,
                  "{\"t\":0.5,\"type\":\"key\",\"vessel\":\"F1\",\"detail\":\"not "
                  "consumed\",\"key\":37,\"down\":true,\"shift\":true,"
                  "\"right_shift\":false,\"control\":false,\"consumed\":false}"));
  EXPECT_TRUE(has(lines(r.output), "F1             key             shift+K not consumed"));
  EXPECT_TRUE(has(events,
                  "{\"t\":1,\"type\":\"warp\",\"vessel\":\"\",\"detail\":\"time "
                  "acceleration 2\",\"factor\":2}"));
  EXPECT_TRUE(has(events, "\"type\":\"thrust\",\"vessel\":\"F1-3\""));
  EXPECT_TRUE(has(events,
                  "{\"t\":1.5,\"type\":\"hud\",\"vessel\":\"F2\",\"detail\":\"fixture\","
                  "\"rows\":[{\"x\":640,\"y\":512,\"text\":\"fixture\"}]}"));
  EXPECT_TRUE(has(lines(r.output), "F1-3           thrust          main thrusters at 0.5"));

  // The scenario saved at 2 s by the script, and at the end; the end reads back to itself.
  EXPECT_NE(read("mid.scn").find("F1-3:Fixture/fixture_vessel"), std::string::npos);
  std::string saved = read("out.scn");
  // 3 / 86400 is 0.0000347222 of a day. The warp of 2 from 1 s on does not change this, as --until
  // counts simulated time.
  EXPECT_NE(saved.find("Date MJD 51544.5000347222"), std::string::npos) << saved;
  EXPECT_NE(saved.find("BEGIN_FOCUS\n  Ship F2\nEND_FOCUS"), std::string::npos) << saved;
  // With --until 0 no time passes between loading and saving, so a value lost or rounded on the
  // way shows as a difference.
  ASSERT_EQ(vesselhost("run " + path("out.scn") + " --until 0 --save " + path("again.scn")).status,
            0);
  EXPECT_EQ(read("again.scn"), saved);
}

TEST_F(Command, AFailedRunNamesTheLineAndLeavesNoFileBehind) {
  struct Case {
    const char *script;
    const char *where;
  } cases[] = {
      {"at 0 key F1 K\nat 0.5 key Nobody K\n", "s.script:2: no vessel named \"Nobody\""},
      {"at 0 key F1 K\n\n# then\nat 1 launch F1\n", "s.script:4: unknown action \"launch\""},
      {"at 0 thrust F1 retro 1\n", "s.script:1: vessel \"F1\" has no thruster group retro"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    // Replaces the script of the case before, as the cases share one scratch folder.
    write("s.script", c.script);
    Result r =
        vesselhost("run fixture_flight.scn --script " + path("s.script") + " --until 2 --events " +
                   path("events.jsonl") + " --save " + path("out.scn"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(c.where), std::string::npos) << r.output;
    // Neither output may exist, not even in part, although the first case fails only at 0.5 s,
    // after an action that is valid.
    EXPECT_EQ(files(), std::vector<std::string>{"s.script"});
  }
}

}  // namespace
}  // namespace vk::test
