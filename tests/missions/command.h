// Running the vesselhost command from a test, as a child process through no shell: a scratch
// folder for its files, and its exit status and output.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/platform/platform.h"

namespace vk::test {

inline std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A command line's words: separated by blanks, and '...' quotes a word that holds blanks or
// is empty ('').
inline std::vector<std::string> words(const std::string &line) {
  std::vector<std::string> out;
  std::string word;
  bool in_word = false, quoted = false;
  for (char c : line) {
    if (c == '\'') {
      quoted = !quoted;
      in_word = true;
    } else if (c == ' ' && !quoted) {
      if (in_word) out.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) out.push_back(word);
  return out;
}

inline bool has(const std::vector<std::string> &lines, const std::string &part) {
  for (const std::string &l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

class Command : public ::testing::Test {
 protected:
  struct Result {
    int status;          // exit status, -1 if the command did not exit
    std::string output;  // standard output, then standard error
    std::string out, err;
    long long peak_resident = 0;  // the command's largest resident memory, 0 if unknown
    // The host's line saying it flies the system file's ephemeris bodies as circular ones (a
    // build without the models: Windows), taken out of err and output so that the tests read
    // the rest alone; empty when there was none.
    std::string ephemeris_warning;
  };

  void SetUp() override {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
#ifdef _WIN32
    // The roots the command is given are the build tree's paths without a drive, which a
    // child started in the system's temporary folder (on another drive under Wine) would
    // read on that drive: the scratch folder is on the build tree's drive.
    const std::filesystem::path scratch = std::filesystem::current_path();
#else
    const std::filesystem::path scratch = std::filesystem::temp_directory_path();
#endif
    base_ = scratch / ("vk_missions_" + std::to_string(getpid()) + "_" + info->name());
    dir_ = base_ / "files";
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(base_);
  }

  std::string path(const std::string &name) const {
    return (dir_ / name).string();
  }
  // The program under test; VK_TEST_VESSELHOST names another build of it (an older one, to
  // see a test fail before its fix).
  static std::string cli() {
    const char *other = std::getenv("VK_TEST_VESSELHOST");
    return other && *other ? other : VK_HOST_CLI;
  }
  void write(const std::string &name, const std::string &text) const {
    std::ofstream(dir_ / name) << text;
  }
  std::string read(const std::string &name) const {
    std::ifstream in(dir_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The files in the scratch folder, sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(dir_))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // vesselhost with these arguments (words(), no shell), the build tree and the fixtures
  // installed; standard output into the file stdout_to when given (a device, say) instead of
  // being kept in the result.
  // `environment` is set in its environment besides.
  Result vesselhost(
      const std::string &args, const std::string &stdout_to = "",
      const std::vector<std::pair<std::string, std::string>> &environment = {}) const {
    host::platform::ProcessSpec spec;
    spec.program = cli();
    spec.arguments = words(args);
    spec.environment = {
        {"VK_ROOT", std::string(VK_ROOT) + host::platform::path_list_separator + VK_FIXTURE_ROOT}};
    spec.environment.insert(spec.environment.end(), environment.begin(), environment.end());
    spec.stdout_file = stdout_to;
    spec.working_directory = dir_;  // a relative file it writes lands in the scratch folder
    host::platform::ProcessEnd end = host::platform::run_process(spec);
    EXPECT_TRUE(end.started) << end.error;
    std::string warning;
    if (const std::size_t at = end.err.find("this build has no ephemeris:");
        at != std::string::npos) {
      const std::size_t begin = end.err.rfind('\n', at) + 1;  // npos + 1 is 0
      const std::size_t next = end.err.find('\n', at);
      const std::size_t stop = next == std::string::npos ? end.err.size() : next + 1;
      warning = end.err.substr(begin, stop - begin);
      end.err.erase(begin, stop - begin);
    }
    return {end.exited ? end.exit_code : -1,
            end.out + end.err,
            end.out,
            end.err,
            end.peak_resident,
            warning};
  }

 private:
  std::filesystem::path base_, dir_;
};

}  // namespace vk::test
