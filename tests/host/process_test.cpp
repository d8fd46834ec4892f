// Running a program as a child process: its arguments reach it as they are, through no shell,
// and how it ended (an exit status, a crash, the time limit) is told apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "host/platform/platform.h"

using vk::host::platform::ProcessEnd;
using vk::host::platform::ProcessSpec;
using vk::host::platform::run_process;

namespace {

ProcessEnd run_fixture(std::vector<std::string> args, double time_limit = 0) {
  ProcessSpec spec;
  spec.program = VK_PROCESS_FIXTURE;
  spec.arguments = std::move(args);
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
  for (const std::string &a : args) expected += "[" + a + "]\n";
  std::string out = end.out;
  out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());  // text mode on Windows
  EXPECT_EQ(out, expected);
  EXPECT_NE(end.err.find("echoed"), std::string::npos);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.exit_code, 0);
}

TEST(ChildProcess, ExitStatusCrashAndTimeLimitAreToldApart) {
  ProcessEnd three = run_fixture({"exit", "3"});
  EXPECT_TRUE(three.exited);
  EXPECT_EQ(three.exit_code, 3);
  EXPECT_TRUE(three.crash.empty());
  EXPECT_FALSE(three.timed_out);

  ProcessEnd crash = run_fixture({"crash"});
  EXPECT_FALSE(crash.exited);
  EXPECT_FALSE(crash.timed_out);
  // SIGILL on POSIX systems, an illegal instruction exception on Windows.
  EXPECT_TRUE(crash.crash.find("signal 4 ") == 0 || crash.crash.find("exception 0xC000001D") == 0)
      << crash.crash;

  auto start = std::chrono::steady_clock::now();
  ProcessEnd hang = run_fixture({"hang"}, 0.5);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(hang.timed_out);
  EXPECT_FALSE(hang.exited);
  EXPECT_TRUE(hang.crash.empty());
  EXPECT_LT(seconds, 30) << "killed at the limit, not waited for";
}

#ifndef _WIN32  // Windows has no termination request: a child is killed at the limit
TEST(ChildProcess, AtTheLimitAGraceTimeLetsTheChildEndItselfThenKillsIt) {
  ProcessSpec spec;
  spec.program = VK_PROCESS_FIXTURE;
  spec.time_limit = 0.3;
  spec.grace_time = 20;
  spec.arguments = {"hang-term"};
  ProcessEnd asked = run_process(spec);
  EXPECT_TRUE(asked.timed_out);
  EXPECT_FALSE(asked.exited);
  EXPECT_NE(asked.err.find("terminated"), std::string::npos) << "SIGTERM reached it first";

  spec.arguments = {"hang-deaf"};
  spec.grace_time = 0.3;
  auto start = std::chrono::steady_clock::now();
  ProcessEnd deaf = run_process(spec);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(deaf.timed_out);
  EXPECT_FALSE(deaf.exited);
  EXPECT_TRUE(deaf.crash.empty());
  EXPECT_LT(seconds, 15) << "killed once the grace time is over";
}
#endif

TEST(ChildProcess, EnvironmentAndStandardOutputFileAreTheChildsOwn) {
  ProcessSpec spec;
  spec.program = VK_PROCESS_FIXTURE;
  spec.arguments = {"env", "VK_PROCESS_TEST"};
  spec.environment = {{"VK_PROCESS_TEST", "a value with blanks"}};
  ProcessEnd end = run_process(spec);
  EXPECT_EQ(end.out.substr(0, end.out.find_first_of("\r\n")), "a value with blanks");

  std::filesystem::path file =
      std::filesystem::temp_directory_path() / "vk_process_test_stdout.txt";
  spec.arguments = {"echo", "into a file"};
  spec.stdout_file = file;
  end = run_process(spec);
  EXPECT_TRUE(end.exited);
  EXPECT_TRUE(end.out.empty());
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line.substr(0, line.find('\r')), "[into a file]");
  in.close();
  std::filesystem::remove(file);
}

TEST(ChildProcess, AProgramThatCannotStartIsAnErrorNamingIt) {
  ProcessSpec spec;
  spec.program = std::filesystem::temp_directory_path() / "vk_no_such_program";
  ProcessEnd end = run_process(spec);
  EXPECT_FALSE(end.started);
  EXPECT_FALSE(end.exited);
  EXPECT_NE(end.error.find("vk_no_such_program"), std::string::npos) << end.error;
}

}  // namespace
