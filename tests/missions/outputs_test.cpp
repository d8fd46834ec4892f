// The outputs of a run: never two on one file nor one on an input, written straight into a
// device or pipe, never through a link planted at a temporary name, refused on a file the
// user may not write, keeping the mode of a file they replace; and every failure to write,
// standard output included, is reported with a non-zero exit; a run that fails leaves none of
// its outputs, and a killed writer's temporary file goes at the target's next write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/base/files.h"
#include "host/world/world.h"
#include "tests/missions/command.h"

namespace vk::test {
namespace {

const std::string kScenario = std::string(VK_FIXTURE_ROOT) + "/Scenarios/fixture_flight.scn";

class Outputs : public Command {
 protected:
  void SetUp() override {
    Command::SetUp();
    std::filesystem::copy_file(kScenario, path("in.scn"));
    original_ = read("in.scn");
  }
  std::string original_;
};

TEST_F(Outputs, TwoOutputsOnOneFileOrAnOutputOnAnInputAreAUsageError) {
  write("s.script", "at 0.5 save " + path("mid.scn") + "\n");
  write("saves_events.script", "at 0.5 save " + path("e.jsonl") + "\n");
  std::filesystem::create_symlink(path("in.scn"), path("link.scn"));
  struct Case {
    std::string args, message;
  } cases[] = {
      {"--save " + path("x") + " --events " + path("x"), "--events: writes \"" + path("x")},
      {"--events " + path("in.scn"),
       "--events: writes \"" + path("in.scn") + "\", which SCENARIO reads"},
      {"--save " + path("in.scn"), "which SCENARIO reads"},
      {"--save " + path("link.scn"), "which SCENARIO reads"},  // the same file by another name
      {"--script " + path("s.script") + " --save " + path("s.script"), "which --script reads"},
      {"--script " + path("s.script") + " --events " + path("mid.scn"),
       "s.script:1 save: writes \"" + path("mid.scn") + "\", which --events writes too"},
      {"--script " + path("saves_events.script") + " --events " + path("e.jsonl"), "writes too"},
      {"--save - --events -", "writes standard output, which --save writes too"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args);
    Result r = vesselhost("run " + path("in.scn") + " --until 1 " + c.args);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(read("in.scn"), original_);
    for (const std::string &f : files())
      EXPECT_TRUE(f == "in.scn" || f == "link.scn" || f.find(".script") != std::string::npos) << f;
  }
}

TEST_F(Outputs, EmptyOrUnwritableNamesAreAUsageErrorAndLeaveTheTargetAlone) {
  write("ro.scn", "kept\n");
  ::chmod(path("ro.scn").c_str(), 0444);
  std::filesystem::create_directory(path("folder"));
  struct Case {
    std::string args, message;
  } cases[] = {
      {"--save ''", "--save: cannot be written: no file named"},
      {"--events ''", "--events: cannot be written: no file named"},
      {"--script ''", "--script: must name a file"},
      {"--save " + path("ro.scn"), "--save: cannot be written: is a file you may not write"},
      {"--events " + path("folder"), "--events: cannot be written: is a folder"},
      {"--save " + path("nowhere/out.scn"), "is in a folder that does not exist"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args);
    Result r = vesselhost("run " + path("in.scn") + " --until 1 " + c.args);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(read("ro.scn"), "kept\n");
  struct stat st {};
  ASSERT_EQ(::stat(path("ro.scn").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  // A script's save onto it fails before the flight, naming the line.
  write("s.script", "at 0 warp 2\nat 0.5 save " + path("ro.scn") + "\n");
  Result r = vesselhost("run " + path("in.scn") + " --script " + path("s.script"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("s.script:2: cannot save to"), std::string::npos) << r.err;
  EXPECT_EQ(read("ro.scn"), "kept\n");
}

TEST_F(Outputs, AReplacedFileKeepsItsModeAndNoTemporaryFileStays) {
  write("out.scn", "old\n");
  ::chmod(path("out.scn").c_str(), 0640);
  write("s.script", "at 0.5 save " + path("run#2.scn") + "\n");
  Result r = vesselhost("run " + path("in.scn") + " --until 1 --script " + path("s.script") +
                        " --save " + path("out.scn") + " --events " + path("e.jsonl"));
  ASSERT_EQ(r.status, 0) << r.output;
  struct stat st {};
  ASSERT_EQ(::stat(path("out.scn").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_NE(read("out.scn").find("END_SHIPS"), std::string::npos);
  // The script's save went to the name as written, "#" and all.
  EXPECT_EQ(files(),
            (std::vector<std::string>{"e.jsonl", "in.scn", "out.scn", "run#2.scn", "s.script"}));
}

TEST_F(Outputs, ALinkPlantedAtTheOldTemporaryNameIsNotFollowed) {
  // The temporary name the host once used, <target>.tmp-<pid>, is predictable: a link there
  // would redirect the write. Now the name is random and created exclusively.
  write("victim", "precious\n");
  std::string target = path("out.scn");
  std::filesystem::create_symlink(path("victim"), target + ".tmp-" + std::to_string(::getpid()));
  {
    host::World world({{VK_ROOT, VK_FIXTURE_ROOT}});
    world.load_scenario(path("in.scn"));
    world.save_scenario(target);
  }
  EXPECT_EQ(read("victim"), "precious\n");
  EXPECT_NE(read("out.scn").find("END_SHIPS"), std::string::npos);
}

TEST_F(Outputs, TemporaryFilesAreUnpredictablePrivateAndExclusive) {
  host::OutputFile a(path("out.scn"), "scenario file"), b(path("out.scn"), "scenario file");
  std::vector<std::string> temporaries;
  for (const std::string &f : files())
    if (f != "in.scn") temporaries.push_back(f);
  ASSERT_EQ(temporaries.size(), 2u);
  EXPECT_NE(temporaries[0], temporaries[1]);
  for (const std::string &t : temporaries) {
    struct stat st {};
    ASSERT_EQ(::lstat(path(t).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << t;
    EXPECT_EQ(st.st_mode & 0077, 0u) << t;  // only the user may read it while it is written
  }
  a.write("first\n");
  a.commit();
  EXPECT_EQ(read("out.scn"), "first\n");
  // b, destroyed uncommitted, leaves the first output as it was and no file of its own.
}

TEST_F(Outputs, DevicesAndPipesAreWrittenIntoNotReplaced) {
  // Copies of /dev/null and /dev/full, where the system lets us make them.
  if (::mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      ::mknod(path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "cannot make device files here";
  Result ok = vesselhost("run " + path("in.scn") + " --until 1 --save " + path("null"));
  EXPECT_EQ(ok.status, 0) << ok.output;
  Result full = vesselhost("run " + path("in.scn") + " --until 1 --save " + path("full"));
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
  for (const char *device : {"null", "full"}) {
    struct stat st {};
    ASSERT_EQ(::lstat(path(device).c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << device;
  }
  // A pipe with no reader is an error at once, not a wait.
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  Result pipe = vesselhost("run " + path("in.scn") + " --until 1 --save " + path("pipe"));
  EXPECT_EQ(pipe.status, 1);
  EXPECT_NE(pipe.err.find("pipe"), std::string::npos) << pipe.err;
}

TEST_F(Outputs, AStandardOutputThatCannotBeWrittenIsAFailure) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Result r = vesselhost("run " + path("in.scn") + " --until 1", "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write to standard output"), std::string::npos) << r.err;
  Result saved = vesselhost("run " + path("in.scn") + " --until 1 --save -", "/dev/full");
  EXPECT_EQ(saved.status, 1);
  EXPECT_NE(saved.err.find("standard output"), std::string::npos) << saved.err;
}

TEST_F(Outputs, ARunThatFailsAfterItsFlightLeavesNoneOfItsOutputs) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // The last output written fails, after the telemetry and the events are written out.
  std::filesystem::create_symlink("/dev/full", path("full.glb"));
  for (const std::string &failing :
       {std::string("--save /dev/full"), "--gltf " + path("full.glb")}) {
    SCOPED_TRACE(failing);
    Result r = vesselhost("run " + path("in.scn") + " --until 1 --telemetry " + path("t.csv") +
                          " --events " + path("e.jsonl") + " " + failing);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_EQ(files(), (std::vector<std::string>{"full.glb", "in.scn"}));
  }
}

// A file written out and synced waits beside its target (a run's outputs take their places
// together); a second writer of the same target meanwhile must not clear it as a killed
// writer's.
TEST_F(Outputs, AWrittenFileWaitingForItsPlaceIsNotClearedByAnotherWriter) {
  host::OutputFile a(path("out.scn"), "scenario file");
  a.write("first\n");
  a.finish_writing();
  host::OutputFile b(path("out.scn"), "scenario file");
  ASSERT_NO_THROW(a.take_place());
  EXPECT_EQ(read("out.scn"), "first\n");
}

TEST_F(Outputs, AKilledWritersTemporaryFileIsClearedAtTheTargetsNextWrite) {
  const std::vector<std::string> kept = {
      ".out.scn.tmp-0123456789ab",  // held by a writer that runs (this test)
      ".out.scn.tmp-012345",        // not a name the writer gives
      ".out.scn.tmp-0123456789AB",  // nor this
      ".other.scn.tmp-0123456789ab", ".xout.scn.tmp-0123456789ab", "out.scn.tmp-0123456789ab"};
  const std::string stale = ".out.scn.tmp-zyxwvutsrq98";
  for (const std::string &f : kept) write(f, "x");
  write(stale, "half a scenario");
  const int held = ::open(path(kept[0]).c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  Result r = vesselhost("run " + path("in.scn") + " --until 1 --save " + path("out.scn"));
  ::close(held);
  ASSERT_EQ(r.status, 0) << r.output;
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {"in.scn", "out.scn"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files(), expected);
}

TEST_F(Outputs, ADemoOutputThatIsAFileIsAnErrorBeforeAnyMissionFlies) {
  write("afile", "kept\n");
  Result r = vesselhost("demo --output " + path("afile"));
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.err.find("--output " + path("afile") + ": is a file, not a folder"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("=="), std::string::npos) << r.out;
  EXPECT_EQ(read("afile"), "kept\n");
}

TEST_F(Outputs, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
  std::filesystem::create_directory(path("folder"));
  // A sparse file just over the limit costs no disk.
  write("big.scn", "");
  std::filesystem::resize_file(path("big.scn"), host::kInputFileLimit + 1);
  write("big.script", "");
  std::filesystem::resize_file(path("big.script"), host::kInputFileLimit + 1);
  struct Case {
    std::string args, message;
  } cases[] = {
      {"run " + path("big.scn"), "the scenario file is larger than 64 MiB"},
      {"run " + path("in.scn") + " --script " + path("big.script"),
       "the script file is larger than 64 MiB"},
      {"run " + path("in.scn") + " --script " + path("folder"), "the script file is a folder"},
      {"run " + path("in.scn") + " --script /dev/zero", "the script file is not a regular file"},
      {"run /dev/zero", "the scenario file is not a regular file"},
      {"run " + path("folder"), "the scenario file is a folder"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args);
    Result r = vesselhost(c.args + " --until 1");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace vk::test
