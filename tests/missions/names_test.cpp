// What a vessel's name and its own save lines may be, so that every output can hold them and
// every save loads again: a name that is not UTF-8 or too long is refused where it is read,
// and a module's own lines that would not read back as its own are left out of the save.
#include <algorithm>
#include <string>
#include <vector>

#include "host/world/world.h"
#include "tests/missions/command.h"

namespace vk::test {
namespace {

class Names : public Command {};

std::string scenario(const std::string &name, const std::string &cls) {
  return "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 51544.5\nEND_ENVIRONMENT\n"
         "BEGIN_FOCUS\n  Ship " +
         name + "\nEND_FOCUS\nBEGIN_SHIPS\n" + name + ":" + cls +
         "\n  STATUS Orbiting Earth\n  RPOS 7000000 0 0\n  RVEL 0 0 7546\n  PRPLEVEL 0:0.5\nEND\n"
         "END_SHIPS\n";
}

TEST_F(Names, ANameNoOutputCouldHoldIsRefusedOnItsShipLine) {
  const std::string longest(host::kMaxVesselName, 'n');
  struct Case {
    std::string name, message;
  } cases[] = {
      {"probe\xff", "the vessel name \"probe...\" holds a byte that is not UTF-8 (0xff, byte 6"},
      {"\xc3(",
       "the vessel name \"...\" holds a byte that is not UTF-8 (0xc3, byte 1"},  // a broken
                                                                                 // sequence
      {"\xed\xa0\x80",
       "the vessel name \"...\" holds a byte that is not UTF-8 (0xed, byte 1"},  // a surrogate
      {longest + "n", "a vessel name of " + std::to_string(longest.size() + 1) +
                          " bytes (\"nnnnnnnnnnnnnnnnnnnnnnnn...\"); a name is at most " +
                          std::to_string(longest.size()) + " bytes"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    write("in.scn", scenario(c.name, "Fixture/fixture_vessel"));
    Result r = vesselhost("run " + path("in.scn") + " --until 1 --telemetry " + path("t.csv") +
                          " --events " + path("e.jsonl"));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.err.find(path("in.scn") + ":9: " + c.message), std::string::npos) << r.err;
    EXPECT_EQ(files(), std::vector<std::string>{"in.scn"});
  }
  // The longest name and UTF-8 beyond ASCII fly.
  for (const std::string &name : {longest, std::string("Sonde-\xc3\xa9t\xc3\xa9-\xe2\x82\xac")}) {
    write("in.scn", scenario(name, "Fixture/fixture_vessel"));
    Result r = vesselhost("run " + path("in.scn") + " --until 1");
    EXPECT_EQ(r.status, 0) << r.output;
  }
}

TEST_F(Names, ACraftIsCreatedUnlessItsNameIsLongerThanANameMayBe) {
  // fixture_vessel names the craft it creates on J "NAME-1" in 256 bytes: from a name of 255
  // that is the name itself, taken, which the host makes "NAME-2", of 257 bytes.
  const std::string released(255, 'r');
  write("in.scn", scenario(released, "Fixture/fixture_vessel"));
  write("s.script", "at 0.5 key " + released + " J\n");
  Result r = vesselhost("run " + path("in.scn") + " --until 1 --script " + path("s.script") +
                        " --events " + path("e.jsonl"));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(read("e.jsonl").find("\"type\":\"created\",\"vessel\":\"" + released + "-2\""),
            std::string::npos)
      << read("e.jsonl");

  // fixture_lines names it "NAME-NAME": from a name of 600 bytes, 1201.
  const std::string name(600, 'n');
  write("in.scn", scenario(name, "Fixture/fixture_lines"));
  write("s.script", "at 0.5 key " + name + " J\n");
  r = vesselhost("run " + path("in.scn") + " --until 1 --script " + path("s.script") + " --save " +
                 path("out.scn"));
  EXPECT_NE(r.output.find("oapiCreateVessel: a vessel name of 1201 bytes (\"nnnn"),
            std::string::npos)
      << r.output;
  Result again = vesselhost("run " + path("out.scn") + " --until 1");
  EXPECT_EQ(again.status, 0) << again.output;
}

TEST_F(Names, ASaveTheReaderWouldRefuseIsNotWrittenNorAnyOtherOutput) {
  // The fixture's save adds 65 lines of 1 MiB: larger than a scenario file may be.
  std::string text = scenario("Bulky", "Fixture/fixture_lines");
  text.insert(text.find("END\nEND_SHIPS"), "  BULK 65\n");
  write("in.scn", text);
  Result r = vesselhost("run " + path("in.scn") + " --until 0.5 --save " + path("out.scn") +
                        " --telemetry " + path("t.csv"));
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.err.find(path("out.scn") +
                       ": the scenario would be 65 MiB, larger than the 64 MiB a scenario file "
                       "may be; not written"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(files(), std::vector<std::string>{"in.scn"});
}

TEST_F(Names, AModulesOwnLinesThatWouldNotReadBackAreLeftOutOfItsSave) {
  write("in.scn", scenario("Marker", "Fixture/fixture_lines"));
  Result r = vesselhost("run " + path("in.scn") + " --until 1 --save " + path("out.scn"));
  ASSERT_EQ(r.status, 0) << r.output;
  for (const char *diagnosed :
       {"the host writes STATUS itself", "the host writes RPOS itself",
        "the host writes PRPLEVEL itself", "a line \"END\" would end the vessel's block",
        "the line \";NOTE kept?\" reads as a comment and would be lost",
        "the line \"NOTE next:Fixture/fixture_vessel\" reads as the ship line of another vessel"})
    EXPECT_NE(r.output.find(diagnosed), std::string::npos) << diagnosed << "\n" << r.output;
  const std::vector<std::string> saved = lines(read("out.scn"));
  std::vector<std::string> block;
  for (auto at = std::find(saved.begin(), saved.end(), "Marker:Fixture/fixture_lines");
       at != saved.end() && *at != "END"; ++at)
    block.push_back(*at);
  ASSERT_FALSE(block.empty()) << read("out.scn");
  EXPECT_EQ(
      std::count_if(block.begin(), block.end(),
                    [](const std::string &l) { return l.find("STATUS") != std::string::npos; }),
      1);
  EXPECT_TRUE(has(block, "  MARK 1")) << read("out.scn");
  EXPECT_FALSE(has(block, "NOTE")) << read("out.scn");
  EXPECT_TRUE(has(block, "  PRPLEVEL 0:0.5")) << read("out.scn");
  // The save loads again.
  Result again = vesselhost("run " + path("out.scn") + " --until 1");
  EXPECT_EQ(again.status, 0) << again.output;
}

}  // namespace
}  // namespace vk::test
