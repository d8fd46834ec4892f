// Running the vesselhost command from a test: a scratch folder for its files, and its exit
// status and output.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vk::test {

inline std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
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
  };

  void SetUp() override {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    base_ = std::filesystem::temp_directory_path() /
            ("vk_missions_" + std::to_string(getpid()) + "_" + info->name());
    dir_ = base_ / "files";
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(base_); }

  std::string path(const std::string &name) const { return (dir_ / name).string(); }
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

  // vesselhost with these arguments, the build tree and the fixtures installed; standard
  // output to stdout_to when given (a device, say) instead of being kept in the result.
  Result vesselhost(const std::string &args, const std::string &stdout_to = "") const {
    std::string out = (base_ / "stdout").string(), err = (base_ / "stderr").string();
    std::string cmd = std::string("VK_ROOT=") + VK_ROOT + ":" + VK_FIXTURE_ROOT + " " + cli() +
                      " " + args + " >" + (stdout_to.empty() ? out : stdout_to) + " 2>" + err;
    int raw = std::system(cmd.c_str());
    Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out) + slurp(err), slurp(out),
             slurp(err)};
    return r;
  }

 private:
  static std::string slurp(const std::string &file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path base_, dir_;
};

}  // namespace vk::test
