/*
 * Builds the command line that makes the program run one check on one target, starts it as a child
 * and waits for its end. The result goes back to the caller uninterpreted; only the child's
 * standard error is passed on here.
 */
#include "host/validate/child_process.h"

#include <cstdio>

namespace vk::validate {

std::vector<std::string> child_arguments(const Check &check, const Target &target,
                                         const Settings &settings) {
  std::vector<std::string> args;
  for (const std::filesystem::path &root : target.roots) {
    args.push_back("--root");
    // Made absolute so that the path does not depend on the working directory.
    args.push_back(std::filesystem::absolute(root).string());
  }
  // The "--" ends the options, so a class name or path starting with a dash is still read as one
  // of the four fields.
  args.insert(args.end(), {kChildCommand, "--seed", std::to_string(settings.seed), "--strictness",
                           std::to_string(settings.strictness), "--", check.id, target.class_name,
                           target.module, target.library.string()});
  return args;
}

host::platform::ProcessEnd run_in_child(const Check &check, const Target &target,
                                        const Settings &settings, const std::string &token,
                                        const std::function<bool()> &stop) {
  host::platform::ProcessSpec spec;
  spec.program = host::platform::program_file();
  spec.arguments = child_arguments(check, target, settings);
  spec.time_limit = settings.time_limit;
  // The child strips the line end again before it uses the token.
  spec.input = token + "\n";
  spec.environment = host::platform::exact_heap_environment();  // for the growth checks
  spec.output_limit = kChildOutputLimit;
  spec.own_group = true;
  spec.stop = stop;
  host::platform::ProcessEnd end = host::platform::run_process(spec);
  // The notice is printed before the kept tail, where the dropped bytes would have stood.
  if (end.err_dropped > 0)
    std::fprintf(stderr, "[%s of %s: the first %lld bytes of its standard error dropped]\n",
                 check.id, target.class_name.c_str(), end.err_dropped);
  if (!end.err.empty()) {
    std::fputs(end.err.c_str(), stderr);
    std::fflush(stderr);
  }
  return end;
}

}  // namespace vk::validate
