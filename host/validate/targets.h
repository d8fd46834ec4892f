// The vessel classes to validate: classes by name, module files, or every class of the
// installation that has a module.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/validate/validator.h"

namespace vk::validate {

// A temporary installation root for module files that no class file names: it holds a link
// to each such module and a class file for it, and is removed with this object. Its name,
// vesselhost-validate-PID-RANDOM in the temporary folder, holds the validator's process id,
// so that one left by a validator that was killed is known as such.
class ScratchRoot {
 public:
  ScratchRoot() = default;
  // Removes the scratch roots of validators that no longer run (this user's).
  static void remove_stale();
  ~ScratchRoot();
  ScratchRoot(const ScratchRoot &) = delete;
  ScratchRoot &operator=(const ScratchRoot &) = delete;
  const std::filesystem::path &path();  // made on first use

 private:
  std::filesystem::path path_;
};

// Every class under Config/Vessels of the roots whose class file names a module, by class name.
std::vector<Target> installed_targets(const std::vector<std::filesystem::path> &roots);

// A class name ("Tavrin/tavrin_b") or a module file ("Modules/tavrin_b.so", any path ending in
// the system's module suffix, ".so" or ".dll"). Throws std::runtime_error naming the argument and
// what to do.
Target resolve_target(const std::string &argument, const std::vector<std::filesystem::path> &roots,
                      ScratchRoot &scratch);

}  // namespace vk::validate
