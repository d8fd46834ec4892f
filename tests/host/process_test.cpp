// Running a program as a child process: its arguments reach it as they are, through no shell,
// and how it ended (an exit status, a crash, the time limit) is told apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/platform/platform.h"

using vk::host::platform::ProcessEnd;
using vk::host::platform::ProcessSpec;
using vk::host::platform::run_process;

namespace {

ProcessEnd run_fixture(std::vector<std::string> args, double time_limit = 0) {
  ProcessSpec spec;
  spec.program = VK_PROCESS_FIXTURE;
  spec.arguments = std::move(args);
  // The default of 0 sets no limit: the runs that use it are expected to end by themselves.
  spec.time_limit = time_limit;
  return run_process(spec);
}

TEST(ChildProcess, ArgumentsReachTheProgramAsTheyAre) {
  // Blanks, quotes and backslashes in every position that the system's quoting rules treat
  // apart, an empty argument, and what a shell would expand.
  const std::vector<std::string> args = {"plain",
                                         "two words",
                                         "",
                                         "say \"hi\"",
                                         "\"",
                                         "ends with a backslash\\",
                                         "C:\\Program Files\\",
                                         "back\\\\\"slashes before a quote",
                                         "tab\there",
                                         "$HOME %PATH% * ; | & > <",
                                         "'single'"};
  std::vector<std::string> command = {"echo"};
  command.insert(command.end(), args.begin(), args.end());
  ProcessEnd end = run_fixture(command);
  ASSERT_TRUE(end.started) << end.error;
  std::string expected;
  // The brackets mark where each argument begins and ends. An empty argument shows as "[]", and
  // "two words" split in two would show as two lines.
  for (const std::string &a : args) expected += "[" + a + "]\n";
  std::string out = end.out;
  out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());  // text mode on Windows
  EXPECT_EQ(out, expected);
  // The standard error is collected apart from the output, which is why the exact comparison above
  // is not disturbed by this text.
  EXPECT_NE(end.err.find("echoed"), std::string::npos);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.exit_code, 0);
}

TEST(ChildProcess, ExitStatusCrashAndTimeLimitAreToldApart) {
  ProcessEnd three = run_fixture({"exit", "3"});
  EXPECT_TRUE(three.exited);
  EXPECT_EQ(three.exit_code, 3);
  // The kinds of ending exclude one another: a status other than 0 is still an ordinary exit, with
  // no crash text and no time-out.
  EXPECT_TRUE(three.crash.empty());
  EXPECT_FALSE(three.timed_out);

  ProcessEnd crash = run_fixture({"crash"});
  EXPECT_FALSE(crash.exited);
  EXPECT_FALSE(crash.timed_out);
  // SIGILL on POSIX systems, an illegal instruction exception on Windows.
  EXPECT_TRUE(crash.crash.find("signal 4 ") == 0 || crash.crash.find("exception 0xC000001D") == 0)
      << crash.crash;

  // The steady clock does not jump when the system time is set.
  auto start = std::chrono::steady_clock::now();
  ProcessEnd hang = run_fixture({"hang"}, 0.5);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(hang.timed_out);
  EXPECT_FALSE(hang.exited);
  // On POSIX a child killed at the limit dies by a signal as well, but that must be told as a
  // time-out and not as a crash.
  EXPECT_TRUE(hang.crash.empty());
  // The limit is 0.5 s; the wide margin allows for a slow, loaded machine.
  EXPECT_LT(seconds, 30) << "killed at the limit, not waited for";
}

TEST(ChildProcess, EnvironmentStandardOutputFileAndFolderAreTheChildsOwn) {
  ProcessSpec spec;
  spec.program = VK_PROCESS_FIXTURE;
  spec.arguments = {"env", "VK_PROCESS_TEST"};
  spec.environment = {{"VK_PROCESS_TEST", "a value with blanks"}};
  ProcessEnd end = run_process(spec);
  // Only the first line is compared, without its ending, which may be "\n" or "\r\n".
  EXPECT_EQ(end.out.substr(0, end.out.find_first_of("\r\n")), "a value with blanks");

  std::filesystem::path file =
      std::filesystem::temp_directory_path() / "vk_process_test_stdout.txt";
  spec.arguments = {"echo", "into a file"};
  // With a file given, the output goes there and end.out stays empty.
  spec.stdout_file = file;
  end = run_process(spec);
  EXPECT_TRUE(end.exited);
  EXPECT_TRUE(end.out.empty());
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line.substr(0, line.find('\r')), "[into a file]");
  // Closed before the removal, since Windows does not delete a file that is open.
  in.close();
  std::filesystem::remove(file);

  // Started in a folder of its own, with the standard output file named relative to this
  // process's folder and the program by a relative name.
  const std::filesystem::path here = std::filesystem::current_path(),
                              there = std::filesystem::temp_directory_path() / "vk_process_cwd";
  std::filesystem::create_directories(there);
  // The name is relative to this process's folder, while the child starts in another one, so it
  // must be resolved before the folder changes.
  spec.program = std::filesystem::relative(VK_PROCESS_FIXTURE, here);
  spec.arguments = {"pwd"};
  spec.working_directory = there;
  spec.stdout_file = "vk_process_cwd.txt";
  end = run_process(spec);
  EXPECT_TRUE(end.exited) << end.error;
  // Looked for in this process's folder, not in the child's. The first line it holds is the folder
  // the child reports, compared in canonical form because the temporary folder may be reached
  // through a symbolic link.
  std::ifstream relative_file(here / "vk_process_cwd.txt");
  std::getline(relative_file, line);
  EXPECT_EQ(std::filesystem::path(line.substr(0, line.find('\r'))),
            std::filesystem::canonical(there));
  relative_file.close();
  std::filesystem::remove(here / "vk_process_cwd.txt");
  std::filesystem::remove_all(there);
}

TEST(ChildProcess, AProgramThatCannotStartIsAnErrorNamingIt) {
  ProcessSpec spec;
  spec.program = std::filesystem::temp_directory_path() / "vk_no_such_program";
  ProcessEnd end = run_process(spec);
  // A program that cannot be started is reported in the result, not by an exception, and counts as
  // neither started nor exited.
  EXPECT_FALSE(end.started);
  EXPECT_FALSE(end.exited);
  EXPECT_NE(end.error.find("vk_no_such_program"), std::string::npos) << end.error;
}

TEST(ChildProcess, InputReachesTheChildAndTooMuchIsAnError) {
  ProcessSpec spec;
  spec.program = VK_PROCESS_FIXTURE;
  spec.arguments = {"cat"};
  spec.input = "a token\nand a second line\n";
  ProcessEnd end = run_process(spec);
  EXPECT_EQ(end.out, spec.input);
  // One byte over the limit, the smallest input that must be refused. The refusal comes before any
  // child is started.
  spec.input.assign(vk::host::platform::kProcessInputLimit + 1, 'x');
  end = run_process(spec);
  EXPECT_FALSE(end.started);
  EXPECT_NE(end.error.find("exceeds"), std::string::npos) << end.error;
}

TEST(ChildProcess, OutputBeyondTheLimitKeepsItsTailAndCountsTheRest) {
  ProcessSpec spec;
  spec.program = VK_PROCESS_FIXTURE;
  spec.arguments = {"flood", "40"};
  // The child writes 40 MiB and 1 MiB is kept, so 39 MiB, or 40894464 bytes, must be counted as
  // dropped. Kept and dropped bytes together make up the whole output.
  spec.output_limit = 1 << 20;
  ProcessEnd end = run_process(spec);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.out.size(), 1u << 20);
  EXPECT_EQ(end.out_dropped, 39LL << 20);
  EXPECT_EQ(end.out.find_first_not_of('x'), std::string::npos);
  // Each stream has its own count, so the flood on the output does not show up here.
  EXPECT_EQ(end.err_dropped, 0);
}

TEST(ChildProcess, StopEndsTheChildAndRunnersRunSideBySide) {
  // Eight runners at once, from threads: each gets its own child's output; one is stopped.
  std::atomic<bool> stop{false};
  // Sized before the threads start: each thread writes only its own element and the vector never
  // reallocates, so no lock is needed.
  std::vector<ProcessEnd> ends(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      ProcessSpec spec;
      spec.program = VK_PROCESS_FIXTURE;
      spec.arguments = i == 0 ? std::vector<std::string>{"hang"}
                              : std::vector<std::string>{"echo", "run " + std::to_string(i)};
      // Even numbers get a group, so both ways of starting a child run side by side, and the one
      // that is stopped, number 0, has a group.
      spec.own_group = i % 2 == 0;
      // The runner asks this from its own thread, which is why the flag is atomic.
      spec.stop = [&] { return stop.load(); };
      ends[i] = run_process(spec);
    });
  // The flag is shared by all eight runners, so it may be raised only after the seven that end by
  // themselves are done; otherwise one of them could be stopped too.
  for (int i = 1; i < 8; ++i) threads[i].join();
  stop = true;
  threads[0].join();
  EXPECT_TRUE(ends[0].stopped);
  EXPECT_FALSE(ends[0].exited);
  // A child ended on request is not a crash, even where a signal ended it.
  EXPECT_TRUE(ends[0].crash.empty());
  for (int i = 1; i < 8; ++i) {
    EXPECT_TRUE(ends[i].exited);
    EXPECT_EQ(ends[i].out.substr(0, ends[i].out.find_first_of("\r\n")),
              "[run " + std::to_string(i) + "]");
  }
}

#ifndef _WIN32
TEST(ChildProcess, AProcessLeftHoldingTheOutputIsNotWaitedForAndInAGroupIsEnded) {
  for (bool group : {false, true}) {
    SCOPED_TRACE(group ? "own group" : "no group");
    ProcessSpec spec;
    spec.program = VK_PROCESS_FIXTURE;
    // The process left behind keeps the output open for 20 s, so a runner that read until the
    // output closed would overstep the bound of 10 s below.
    spec.arguments = {"linger", "20"};
    spec.own_group = group;
    auto start = std::chrono::steady_clock::now();
    ProcessEnd end = run_process(spec);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_LT(seconds, 10) << "waited for the process left behind";
    if (group) {
      ASSERT_EQ(end.left_behind.size(), 1u);
      EXPECT_NE(end.left_behind[0].find("process_fixture linger 20"), std::string::npos)
          << end.left_behind[0];
      // Ended: no process runs with that id any more (or only its zombie).
      long pid = std::strtol(end.left_behind[0].c_str() + 4, nullptr, 10);
      // Gives the system a moment to clear the ended process away before its entry is read.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      // If there is no entry, the file does not open and line stays empty, which passes. In an
      // entry, the state letter follows the name in parentheses, and Z marks a zombie.
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      EXPECT_TRUE(line.empty() || line.find(") Z") != std::string::npos) << line;
    } else {
      // Without a group of its own, the runner reports no process left behind.
      EXPECT_TRUE(end.left_behind.empty());
    }
  }
}

TEST(ChildProcess, AGraceTimeAsksTheChildToEndBeforeKillingIt) {
  ProcessSpec spec;
  spec.program = VK_PROCESS_FIXTURE;
  spec.arguments = {"trap"};
  spec.time_limit = 0.5;
  // An upper bound, not a fixed wait: the child is asked to end at 0.5 s and has up to 20 s to do
  // so.
  spec.grace = 20;
  ProcessEnd end = run_process(spec);
  EXPECT_TRUE(end.timed_out);
  // What the child writes after it has been asked to end must still be collected.
  EXPECT_NE(end.err.find("asked to end"), std::string::npos) << end.err;
  spec.grace = 0;  // killed at once: no chance to say anything
  end = run_process(spec);
  // The ending is told as a time-out with or without the grace time.
  EXPECT_TRUE(end.timed_out);
  EXPECT_EQ(end.err.find("asked to end"), std::string::npos) << end.err;
}
#endif

}  // namespace
