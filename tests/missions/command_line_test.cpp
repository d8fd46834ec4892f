// The vesselhost command line: help and version on standard output, options in either
// form and any order, standard output as a file, installation roots, and usage errors that
// name the option and why, with exit status 2.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/missions/command.h"

namespace vk::test {
namespace {

// These tests start the program as a child process through the Command fixture and judge it from
// outside, by exit status, the two output streams and the files it leaves in the scratch folder.
// Three statuses are told apart: 0 for success, 1 for a well-formed command whose run fails or is
// cut short, 2 for a command line that is refused. Tables of cases share one loop of checks, and
// expected text is mostly matched as a part, so that the wording around it may change.
TEST_F(Command, HelpOfEveryCommandGoesToStandardOutput) {
  struct Case {
    const char *args;
    const char *part;  // something only that command's help says
  } cases[] = {
      {"--help", "Usage: vesselhost [OPTIONS] [SUBCOMMAND]"},
      {"-h", "--version"},
      {"run --help", "--events FILE"},
      {"run fixture_flight.scn --help", "at 20 warp 10"},  // help wins over flying
      {"demo --help", "Scenarios/Demo/"},
  };
  for (const Case &c : cases) {
    // The cases share the same checks, so a failure is only traceable to its case through this
    // note of the arguments.
    SCOPED_TRACE(c.args);
    Result r = vesselhost(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(c.part), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
  // Every option of run is explained in its help.
  std::string help = vesselhost("run --help").out;
  for (const char *option : {"--script", "--until", "--dt", "--save", "--events", "--hud"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST_F(Command, VersionNamesTheProjectAndWithModulesEachModule) {
  Result plain = vesselhost("--version");
  EXPECT_EQ(plain.status, 0);
  // Compared whole, so a module row printed without --modules would fail here.
  EXPECT_EQ(plain.out, "vesselhost " VK_VERSION "\n");
  Result modules = vesselhost("--version --modules");
  EXPECT_EQ(modules.status, 0) << modules.err;
  std::vector<std::string> rows = lines(modules.out);
  // Each row is what the module itself reports: the fixture's date is not the others'.
  EXPECT_TRUE(has(rows, "fixture_vessel   Jan 01 2020  version ")) << modules.out;
  // The blank after each name ends it: has() looks for a part of a row, and without the blank a
  // longer name with the same beginning would match too.
  for (const char *module : {"tavrin_b ", "velkor_src ", "HK_Bus ", "lpx4a ", "kerrin_b "})
    EXPECT_TRUE(has(rows, std::string(module))) << module;
}

TEST_F(Command, OptionsTakeEitherFormInAnyOrder) {
  // Asserted, since read() gives an empty string for a file that is not there, and two missing
  // files would compare equal below.
  ASSERT_EQ(vesselhost("run fixture_flight.scn --until 1 --dt 0.5 --save " + path("a.scn")).status,
            0);
  // --root is given twice, once before and once after the subcommand, and both must be kept: roots
  // on the command line replace the default ones, and the scenario is found under the second.
  Result r = vesselhost("--root=" + std::string(VK_ROOT) + " run --save=" + path("b.scn") +
                        " --dt=0.5 --root " + VK_FIXTURE_ROOT + " --until=1 fixture_flight.scn");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read("b.scn"), read("a.scn"));
}

TEST_F(Command, DashWritesAnOutputToStandardOutputAndTheTimelineToStandardError) {
  Result saved = vesselhost("run fixture_flight.scn --until 1 --save -");
  ASSERT_EQ(saved.status, 0) << saved.err;
  // rfind with position 0 can match only at the start, so 0 means the output begins with this
  // text.
  EXPECT_EQ(saved.out.rfind("BEGIN_DESC", 0), 0u) << saved.out;
  // The tail is ten characters, nine letters and the newline; together with the check above it
  // shows that no timeline line is mixed into the scenario.
  EXPECT_EQ(saved.out.substr(saved.out.size() - 10), "END_SHIPS\n");
  EXPECT_NE(saved.err.find("F1             created"), std::string::npos) << saved.err;

  Result events = vesselhost("run fixture_flight.scn --until 1 --events -");
  ASSERT_EQ(events.status, 0) << events.err;
  std::vector<std::string> json = lines(events.out);
  ASSERT_FALSE(json.empty());
  for (const std::string &e : json) EXPECT_EQ(e.rfind("{\"t\":", 0), 0u) << e;
  // One JSON line for each timeline line. The count holds in a build without ephemeris models too,
  // as vesselhost() takes that warning out of err first.
  EXPECT_EQ(json.size(), lines(events.err).size());
}

TEST_F(Command, RootsReplaceTheDefaultInstallation) {
  // Only the build tree: the fixture scenario is not there.
  Result r = vesselhost("run fixture_flight.scn --until 1 --root " + std::string(VK_ROOT));
  // Status 1 and not 2: the options are valid and the folder exists, and the failure comes only
  // when the scenario is looked up.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("fixture_flight.scn"), std::string::npos) << r.err;
}

TEST_F(Command, MaxFramesStopsTheRunWithItsOutputsWrittenAsOfThatFrame) {
  Result r = vesselhost("run fixture_flight.scn --until 100 --dt 0.1 --max-frames 5 --save " +
                        path("out.scn") + " --events " + path("e.jsonl"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("stopped after 5 frames (--max-frames) at 0.5 s of 100 s"),
            std::string::npos)
      << r.err;
  // The saved date is that of the stop, not of --until: 5 frames of 0.1 s are 0.5 s, and 0.5 /
  // 86400 is 0.0000057870 of a day after 51544.5.
  EXPECT_NE(read("out.scn").find("Date MJD 51544.5000057870"), std::string::npos)
      << read("out.scn");
  EXPECT_TRUE(has(lines(read("e.jsonl")), "\"type\":\"max_frames\""));
}

TEST_F(Command, UsageErrorsNameTheOptionAndWhyAndExitWithTwo) {
  struct Case {
    const char *args;
    // A part of standard error; where it is just the option or the word at fault, the rest of the
    // message is left open.
    const char *message;
  } cases[] = {
      {"run", "SCENARIO is required"},
      {"run fixture_flight.scn --dt 0", "--dt: must be a positive number of seconds, got \"0\""},
      {"run fixture_flight.scn --dt=-1", "--dt: must be a positive number of seconds, got \"-1\""},
      {"run fixture_flight.scn --dt nan", "--dt: must be a positive number of seconds"},
      {"run fixture_flight.scn --dt", "--dt"},
      {"run fixture_flight.scn --until -1", "--until: must be a number of seconds from 0 on"},
      {"run fixture_flight.scn --until 1e999", "--until: must be a number of seconds from 0 on"},
      // Bounded, so that the state stays finite and every frame advances the time.
      {"run fixture_flight.scn --dt 1e308", "--dt: must be from 1e-06 to 1000 s"},
      {"run fixture_flight.scn --dt 1e-300", "--dt: must be from 1e-06 to 1000 s"},
      {"run fixture_flight.scn --until 1e18", "--until: must be at most 1e+10 s"},
      {"run fixture_flight.scn --max-frames 0", "--max-frames: must be a whole number from 1 on"},
      {"run fixture_flight.scn --max-frames 1e3", "--max-frames: must be a whole number"},
      {"run fixture_flight.scn --hud 0x10", "--hud: must be WIDTHxHEIGHT in pixels"},
      {"run fixture_flight.scn --hud 640", "--hud: must be WIDTHxHEIGHT in pixels"},
      {"run fixture_flight.scn --fast 1", "--fast"},
      {"run fixture_flight.scn --root /no/such/folder", "--root: must be an existing folder"},
      {"--modules", "--modules requires --version"},
      {"demo now", "now"},
      {"fly", "fly"},
      {"", "a command is required (run, demo, "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args);
    Result r = vesselhost(c.args);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
    // A refused command line must leave standard output empty, so that a reader of a pipe does not
    // take the error for data.
    EXPECT_EQ(r.out, "");
  }
  // The contrast to the cases above: a scenario that does not exist is a failed run, not a usage
  // error.
  EXPECT_EQ(vesselhost("run no_such.scn").status, 1);

  // With no command, the message names each command --help lists, the last after "or".
  std::istringstream help(vesselhost("--help").out);
  // A command's row has its name at index 2, after two blanks; a row with a blank there continues
  // a description and is skipped. For "  run  Fly" the next blank is at 5, so 5 - 2 = 3 characters
  // are taken, "run".
  std::vector<std::string> listed;
  // Set only between the heading and the next empty line, which keeps the rows of other sections
  // out.
  bool in_list = false;
  for (std::string line; std::getline(help, line);) {
    if (line == "Subcommands:")
      in_list = true;
    else if (line.empty())
      in_list = false;
    else if (in_list && line.size() > 2 && line[2] != ' ')
      listed.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  // Stops here if the layout of the help changes and the loop finds too little to compare.
  ASSERT_GE(listed.size(), 5u);
  // Three names a, b and c are joined as "a, b or c".
  std::string names;
  for (std::size_t i = 0; i < listed.size(); ++i)
    names += (i == 0 ? "" : i + 1 == listed.size() ? " or " : ", ") + listed[i];
  EXPECT_NE(vesselhost("").err.find("a command is required (" + names + ")"), std::string::npos);
}

}  // namespace
}  // namespace vk::test
