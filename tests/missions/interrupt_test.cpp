// A run stopped by SIGINT, SIGTERM or SIGHUP ends at the end of a frame with its timeline,
// scenario and events written whole as of that frame, no temporary file left, and the
// signal's exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/missions/command.h"

namespace vk::test {
namespace {

class Interrupt : public Command {
 protected:
  // Starts vesselhost with args, its standard output into the file `timeline`.
  pid_t start(const std::vector<std::string> &args) {
    pid_t pid = ::fork();
    if (pid == 0) {
      int out = ::open(path("timeline").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, STDOUT_FILENO);
      std::string root = std::string("VK_ROOT=") + VK_ROOT + ":" + VK_FIXTURE_ROOT;
      ::putenv(root.data());
      std::string cli = Command::cli();
      std::vector<char *> argv = {cli.data()};
      std::vector<std::string> copy = args;
      for (std::string &a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return pid;
  }
  // Waits until the run has begun writing its events, which it does once it catches the
  // signals.
  bool started() {
    for (int i = 0; i < 1000; ++i) {
      for (const std::string &f : files())
        if (f.find("events.jsonl.tmp-") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

TEST_F(Interrupt, ASignalEndsTheRunAtAFrameWithEverythingWrittenWhole) {
  struct Case {
    int signal;
    int status;
    const char *name;
  } cases[] = {{SIGINT, 130, "SIGINT"}, {SIGTERM, 143, "SIGTERM"}, {SIGHUP, 129, "SIGHUP"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string &f : files()) std::filesystem::remove(path(f));
    // Far longer than the test waits: only the signal ends it.
    pid_t pid = start({"run", "fixture_flight.scn", "--until", "1e9", "--save", path("out.scn"),
                       "--events", path("events.jsonl")});
    ASSERT_TRUE(started());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // well into the flight
    ASSERT_EQ(::kill(pid, c.signal), 0);
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(raw), c.status);

    EXPECT_EQ(files(), (std::vector<std::string>{"events.jsonl", "out.scn", "timeline"}));
    std::vector<std::string> timeline = lines(read("timeline"));
    ASSERT_FALSE(timeline.empty());
    EXPECT_TRUE(has(timeline, std::string("interrupted     stopped by ") + c.name));
    EXPECT_NE(timeline.back().find(" summary "), std::string::npos) << timeline.back();
    std::vector<std::string> events = lines(read("events.jsonl"));
    EXPECT_EQ(events.size(), timeline.size());
    for (const std::string &e : events) EXPECT_EQ(e.back(), '}') << e;
    EXPECT_TRUE(has(events, "\"type\":\"interrupted\""));
    // The saved scenario is whole: it flies again.
    std::string saved = read("out.scn");
    EXPECT_EQ(saved.substr(saved.size() - 10), "END_SHIPS\n");
    EXPECT_EQ(vesselhost("run " + path("out.scn") + " --until 0").status, 0);
  }
}

}  // namespace
}  // namespace vk::test
