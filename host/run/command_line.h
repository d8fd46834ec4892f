// What the vesselhost commands share: the installation roots, the checks that turn a bad
// option value into a usage error naming the option, and the action of the command given.
//
// Each command lives in its own file, adds itself to the app with one function of the
// AddCommand form, and registers that function there.
#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/world/registrations.h"
#include "host/world/world.h"

namespace vk::host {

struct CommandLine {
  std::vector<std::string> roots;  // --root, in order; empty: default_roots()
  std::function<int()> action;     // set by the command given, run once parsing succeeded

  WorldOptions world_options() const;
  // A file as given when it exists, else under Scenarios/ of the installation.
  std::filesystem::path locate(const std::string &file) const;
};

using AddCommand = void (*)(CLI::App &app, CommandLine &cl);

// A command registers itself at start-up from its own file, at namespace scope, with its place
// among the commands of --help: const CommandRegistration kRunCommand{10, add_run_command};
using CommandRegistration = Registration<AddCommand>;

// The registered commands in the order of their places.
inline const std::vector<AddCommand> &commands() {
  return registered<AddCommand>().entries();
}

// A usage error found once the options are parsed (two outputs on one file): exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Sets what the command does once every option is parsed and checked: its exit status.
void on_parsed(CLI::App &command, CommandLine &cl, std::function<int()> action);

// Checks of option values. A failed check reads "--dt: must be ..., got "0"".
CLI::Validator frame_seconds();     // kMinFrame to kMaxFrame
CLI::Validator sim_seconds();       // 0 to kMaxSimTime
CLI::Validator positive_seconds();  // above 0, to kMaxSimTime
CLI::Validator positive_count();
CLI::Validator output_file();     // a file that can be written, or "-"
CLI::Validator input_file();      // a name; whether it can be read is found when it is read
CLI::Validator size_in_pixels();  // WxH
CLI::Validator existing_folder();

// A file name ending in `ext` (".png", ".glb", ...).
CLI::Validator extension(const std::string &ext);

// "-" names standard output.
inline bool is_stdout(const std::string &path) {
  return path == "-";
}

// "640x480" into its two numbers; false unless both are from 1 to 100000.
bool parse_size(const std::string &text, int &width, int &height);

// A file that a command reads or writes, as the user named it.
struct NamedFile {
  std::string what;  // "--save", "s.script:4"
  std::filesystem::path path;
  bool output;
};
// Throws UsageError when two outputs, or an output and an input, are one file.
void check_distinct(const std::vector<NamedFile> &files);

}  // namespace vk::host
