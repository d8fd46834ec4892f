#include "host/validate/child_process.h"

#include <cstdio>

namespace vk::validate {

std::vector<std::string> child_arguments(const Check &check, const Target &target,
                                         const Settings &settings) {
  std::vector<std::string> args;
  for (const std::filesystem::path &root : target.roots) {
    args.push_back("--root");
    args.push_back(std::filesystem::absolute(root).string());
  }
  args.insert(args.end(), {kChildCommand, "--seed", std::to_string(settings.seed), "--strictness",
                           std::to_string(settings.strictness), "--", check.id, target.class_name,
                           target.module, target.library.string()});
  return args;
}

host::platform::ProcessEnd run_in_child(const Check &check, const Target &target,
                                        const Settings &settings) {
  host::platform::ProcessSpec spec;
  spec.program = host::platform::program_file();
  spec.arguments = child_arguments(check, target, settings);
  spec.time_limit = settings.time_limit;
  host::platform::ProcessEnd end = host::platform::run_process(spec);
  if (!end.err.empty()) {
    std::fputs(end.err.c_str(), stderr);
    std::fflush(stderr);
  }
  return end;
}

}  // namespace vk::validate
