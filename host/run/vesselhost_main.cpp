// vesselhost: the headless host's command. Each command registers itself from its own file
// (command_line.h); this file holds the options they share, and turns parse errors into exit
// status 2.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "host/platform/platform.h"
#include "host/run/command_line.h"
#include "host/run/version.h"

namespace {

using namespace vk::host;

int usage_error(const CLI::App &app, const std::string &message) {
  std::string command = "vesselhost";
  for (const CLI::App *sub : app.get_subcommands()) command += " " + sub->get_name();
  std::fprintf(stderr, "%s: %s\nRun \"%s --help\" for the options.\n", command.c_str(),
               message.c_str(), command.c_str());
  return 2;
}

// The commands --help lists, as "run, demo, ... or export".
std::string command_names(const CLI::App &app) {
  std::vector<std::string> names;
  for (const CLI::App *sub : app.get_subcommands({}))
    if (!sub->get_group().empty()) names.push_back(sub->get_name());
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return text;
}

}  // namespace

int main(int argc, char **argv) {
  platform::binary_standard_streams();
  CLI::App app("Load vessel modules and fly them headless, as the simulator would.", "vesselhost");
  CommandLine cl;
  bool version = false, modules = false;
  app.add_option("--root", cl.roots,
                 "Installation folder with Config/, Meshes/,\nModules/ and Scenarios/; "
                 "repeatable, searched\nin order (default: the folders of $VK_ROOT,\n"
                 "separated by ':', else the program's folder)")
      ->type_name("DIR")
      ->check(existing_folder())
      ->expected(1)
      ->take_all();
  CLI::Option *version_opt = app.add_flag("--version", version, "Print the version and exit");
  app.add_flag("--modules", modules,
               "With --version: each module's ModuleDate\nand version, as the module reports them")
      ->needs(version_opt);
  // Options start with "-" on every system: a path such as /tmp/x.scn is an argument.
  app.allow_windows_style_options(false);
  app.require_subcommand(0, 1);
  app.fallthrough();
  for (AddCommand add : commands()) add(app, cl);
  for (CLI::App *sub : app.get_subcommands({}))
    sub->footer(sub->get_footer() +
                "\n\nThe options of vesselhost itself (--root DIR) may come here too.");
  app.footer("Run \"vesselhost COMMAND --help\" for a command's options.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::CallForAllHelp &) {
    std::cout << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::ParseError &e) {
    return usage_error(app, e.what());
  }
  int status = 0;
  try {
    if (version)
      status = print_version(stdout, cl, modules);
    else if (!cl.action)
      return usage_error(app, "a command is required (" + command_names(app) + ")");
    else
      status = cl.action();
  } catch (const UsageError &e) {
    return usage_error(app, e.what());
  } catch (const std::exception &e) {
    std::fflush(stdout);
    std::fprintf(stderr, "vesselhost: %s\n", e.what());
    return 1;
  }
  // Output that did not reach standard output (a full disk, a closed pipe) is a failure.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "vesselhost: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return status;
}
