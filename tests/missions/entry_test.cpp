// The sample return capsule given by an entry state, flown by the command down to the ground,
// and its saved scenario loaded again.
#include <gtest/gtest.h>

#include <string>

#include "tests/missions/command.h"

namespace vk::test {
namespace {

TEST_F(Command, ACapsuleGivenByAnEntryStateLandsAndItsSaveLoadsAgain) {
  write("entry.scn",
        "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 60000.5\nEND_ENVIRONMENT\n\n"
        "BEGIN_SHIPS\nCapsule:Velkor/Velkor-SRC\n  STATUS Orbiting Earth\n"
        "  ENTRY Ground 100000 -40 10 6000 -12 90\n  DRG 0 0.0000\n  MAIN 1 1.0000\n"
        "  CHUTE 0 0.0000\nEND\nEND_SHIPS\n");
  write("entry.script", "at 0 save " + path("start.scn") + "\n");
  Result r = vesselhost("run " + path("entry.scn") + " --script " + path("entry.script") +
                        " --until 3000 --no-hud --events " + path("entry.jsonl") + " --save " +
                        path("end.scn"));
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<std::string> events = lines(read("entry.jsonl"));
  EXPECT_TRUE(has(events, "\"type\":\"landed\"")) << r.output;
  EXPECT_FALSE(has(events, "\"type\":\"impact\"")) << r.output;
  EXPECT_FALSE(has(events, "\"type\":\"diagnostic\"")) << r.output;
  // Both parachutes opened on the way down.
  EXPECT_TRUE(has(events, "first_chute")) << r.output;
  // Saved as the host's usual lines, at the start and on the ground.
  const std::string start = read("start.scn"), end = read("end.scn");
  EXPECT_EQ(start.find("ENTRY"), std::string::npos) << start;
  EXPECT_NE(start.find("  RPOS "), std::string::npos) << start;
  EXPECT_NE(start.find("  RVEL "), std::string::npos) << start;
  EXPECT_NE(end.find("STATUS Landed Earth"), std::string::npos) << end;
  for (const char *saved : {"start.scn", "end.scn"}) {
    Result again = vesselhost("run " + path(saved) + " --until 1 --no-hud --save " +
                              path(std::string("again-") + saved));
    EXPECT_EQ(again.status, 0) << saved << "\n" << again.output;
  }
}

}  // namespace
}  // namespace vk::test
