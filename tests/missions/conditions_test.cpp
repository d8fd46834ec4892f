// Runs that a condition or an interval drives, and runs that end exactly at the time asked:
// the capsule's descent with `when` saves and a stop at its landing, `every` saves, --until
// with a time or a condition, and a run longer than the frame cap.
#include <cmath>
#include <regex>

#include "tests/missions/command.h"

namespace vk::test {
namespace {

constexpr double kEarthRadius = 6371000;  // Config/Sol.cfg

class Conditions : public Command {
 protected:
  // The "t" of every event of a type in an events file, in order.
  std::vector<double> times(const std::string &events, const std::string &type) const {
    std::vector<double> out;
    const std::regex t_of("^\\{\"t\":([^,]+),\"type\":\"" + type + "\"");
    std::smatch m;
    for (const std::string &line : lines(read(events)))
      if (std::regex_search(line, m, t_of)) out.push_back(std::stod(m[1]));
    return out;
  }
  // A number field of the first event of a type.
  double field(const std::string &events, const std::string &type, const std::string &name) const {
    const std::regex value("\"type\":\"" + type + "\".*\"" + name + "\":([-0-9.e+]+)");
    std::smatch m;
    for (const std::string &line : lines(read(events)))
      if (std::regex_search(line, m, value)) return std::stod(m[1]);
    return NAN;
  }
  // The distance from the Earth's centre less its radius, and the speed, of the saved vessel.
  struct Saved {
    double altitude = NAN, speed = NAN;
  };
  Saved saved(const std::string &file) const {
    Saved s;
    std::smatch m;
    const std::regex rpos("RPOS (\\S+) (\\S+) (\\S+)"), rvel("RVEL (\\S+) (\\S+) (\\S+)");
    std::string text = read(file);
    auto norm = [&] { return std::hypot(std::stod(m[1]), std::stod(m[2]), std::stod(m[3])); };
    if (std::regex_search(text, m, rpos)) s.altitude = norm() - kEarthRadius;
    if (std::regex_search(text, m, rvel)) s.speed = norm();
    return s;
  }
};

// The capsule falls from 40 km: below 20 km, between two frames, the `when` save is made at
// the frame boundary after the crossing; its landing stops the run.
TEST_F(Conditions, WhenSavesAtTheCrossingAndStopsAtTheLanding) {
  write("drop.script", "when Capsule altitude < 20000 save " + path("mid.scn") +
                           "\n"
                           "when Capsule landed stop\n");
  Result r = vesselhost("run Examples/Velkor-SRC.scn --script " + path("drop.script") +
                        " --until 5000 --events " + path("ev.jsonl"));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(has(lines(r.out),
                  "when            " + path("drop.script") + ":1: Capsule altitude < 20000 (from "))
      << r.out;

  const double dt = 0.1;
  std::vector<double> saves = times("ev.jsonl", "save");
  ASSERT_EQ(saves.size(), 1u);
  double crossed = field("ev.jsonl", "when", "crossed");
  EXPECT_GT(crossed, saves[0] - dt);
  EXPECT_LE(crossed, saves[0]);
  Saved mid = saved("mid.scn");
  EXPECT_LT(mid.altitude, 20000);
  EXPECT_GT(mid.altitude, 20000 - mid.speed * dt);

  // The run stops at the boundary of the landing, with its outputs written.
  std::vector<double> landed = times("ev.jsonl", "landed"), stop = times("ev.jsonl", "stop");
  ASSERT_EQ(landed.size(), 1u);
  ASSERT_EQ(stop.size(), 1u);
  EXPECT_EQ(stop[0], landed[0]);
  std::vector<double> summary = times("ev.jsonl", "summary");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0], landed[0]);
}

TEST_F(Conditions, EverySavesAtEachMultipleUnderDistinctNamesInTimeOrder) {
  struct Case {
    const char *every, *until;
    std::vector<std::string> names;
  } cases[] = {
      {"250", "1000", {"run-0250.scn", "run-0500.scn", "run-0750.scn", "run-1000.scn"}},
      {"0.4", "2", {"run-0.4.scn", "run-0.8.scn", "run-1.2.scn", "run-1.6.scn", "run-2.0.scn"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.every);
    for (const std::string &f : files()) std::filesystem::remove(path(f));
    write("every.script", std::string("every ") + c.every + " save " + path("run-%t.scn") + "\n");
    Result r = vesselhost("run Examples/Velkor-SRC.scn --dt 0.3 --quiet --until " +
                          std::string(c.until) + " --script " + path("every.script"));
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::string> saved;
    for (const std::string &f : files())
      if (f != "every.script") saved.push_back(f);
    EXPECT_EQ(saved, c.names);
  }
}

// --until with a time ends the run at that time, the last frame shortened, and `at` actions
// run at their own times; before, the run overshot both by up to a frame.
TEST_F(Conditions, ARunEndsExactlyAtTheTimeAsked) {
  write("at.script", "at 2.05 save " + path("at.scn") + "\n");
  struct Case {
    const char *run;
    double until;
  } cases[] = {
      {"Demo/sample_return.scn --script Demo/sample_return.script --dt 0.3", 3000},
      {"Demo/sample_return.scn --script Demo/sample_return.script --dt 0.7", 3000},
      {"Examples/Velkor-SRC.scn --dt 0.1", 10.05},
      {"Examples/Velkor-SRC.scn --dt 0.25", 12.3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.run);
    std::ostringstream until;
    until << c.until;
    Result r = vesselhost(std::string("run ") + c.run + " --until " + until.str() +
                          " --quiet --events " + path("ev.jsonl"));
    ASSERT_EQ(r.status, 0) << r.output;
    for (double t : times("ev.jsonl", "summary")) EXPECT_EQ(t, c.until);
  }
  Result r = vesselhost("run Examples/Velkor-SRC.scn --dt 0.1 --until 3 --script " +
                        path("at.script") + " --events " + path("ev.jsonl"));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(times("ev.jsonl", "save"), std::vector<double>{2.05});
}

TEST_F(Conditions, UntilTakesAConditionWithATimeLimit) {
  Result landed = vesselhost("run Examples/Velkor-SRC.scn --until 'Capsule landed' --events " +
                             path("ev.jsonl"));
  ASSERT_EQ(landed.status, 0) << landed.output;
  ASSERT_EQ(times("ev.jsonl", "landed").size(), 1u);
  EXPECT_EQ(times("ev.jsonl", "stop"), times("ev.jsonl", "landed"));
  EXPECT_TRUE(has(lines(landed.out), "stop            --until Capsule landed (from "))
      << landed.out;

  // Not landed by the limit: the outputs are written, and the exit status says so.
  Result limit = vesselhost(
      "run Examples/Velkor-SRC.scn --until 'Capsule landed' --time-limit 100 --quiet --save " +
      path("end.scn"));
  EXPECT_EQ(limit.status, 1) << limit.output;
  EXPECT_NE(limit.err.find("the --until condition did not hold by 100 s (--time-limit)"),
            std::string::npos)
      << limit.err;
  EXPECT_NE(read("end.scn").find("Capsule:Velkor/Velkor-SRC"), std::string::npos);

  struct Case {
    const char *options;
    const char *message;
  } cases[] = {
      {"--until 'Capsule altitude < km'",
       "--until: column 20: expected a number after \"<\", got \"km\""},
      {"--until 'Capsule landed stop'",
       "--until: column 16: expected \"and\" or \"or\", got \"stop\""},
      {"--until 3000s", "--until: must be a number of seconds from 0 on"},
      {"--until 100 --time-limit 50", "--time-limit bounds a run that --until gives a condition"},
  };
  for (const Case &c : cases) {
    Result r = vesselhost(std::string("run Examples/Velkor-SRC.scn ") + c.options);
    EXPECT_EQ(r.status, 2) << c.options;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(Conditions, MoreFramesThanTheCapAllowsAreWarnedOfAtTheStart) {
  Result r = vesselhost("run Examples/Velkor-SRC.scn --dt 0.1 --until 100 --max-frames 50 --quiet");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(r.err.rfind("vesselhost: warning: 100 s in frames of 0.1 s is 1e+03 frames, beyond "
                        "--max-frames 50: the run stops after 5 s",
                        0),
            0u)
      << r.err;
  Result within = vesselhost("run Examples/Velkor-SRC.scn --dt 0.1 --until 5 --max-frames 50");
  EXPECT_EQ(within.status, 0) << within.output;
  EXPECT_EQ(within.err.find("--max-frames"), std::string::npos) << within.err;
}

// A vessel that never exists makes a condition false; the run says so at its end.
TEST_F(Conditions, AConditionOnAVesselThatNeverExistedIsWarnedOfAtTheEnd) {
  write("typo.script", "when Capsul landed stop\n");
  Result r = vesselhost("run Examples/Velkor-SRC.scn --until 20 --script " + path("typo.script"));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(has(lines(r.out),
                  ":1: the condition \"Capsul landed\" never held; no vessel "
                  "\"Capsul\" existed (valid: Capsule)"))
      << r.out;
}

}  // namespace
}  // namespace vk::test
