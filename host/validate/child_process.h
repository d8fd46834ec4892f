// Running one check in a child process, with a time limit: the validator's isolation. The
// child is the validator's own program run again with the check, the target and the settings
// on its command line, which runs the check alone and writes its report to standard output.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "host/platform/platform.h"
#include "host/validate/validator.h"

namespace vk::validate {

// The vesselhost command that makes it such a child, with the settings as options and then
// the check's id and the target's class, module and library. Not for users: --help does not
// list it.
inline constexpr const char *kChildCommand = "validate-child";

// The child's command line (after the program): the target's roots, the child command, the
// settings, then the check and the target.
std::vector<std::string> child_arguments(const Check &check, const Target &target,
                                         const Settings &settings);

// Bytes kept of each of the child's report and standard error: a module that writes without
// end costs the validator no more than this.
inline constexpr std::size_t kChildOutputLimit = 1u << 20;

// Runs the check in a child, in a process group of its own that is ended with it, with the
// token on its standard input; returns how it ended and what it wrote. The child's standard
// error (a sanitizer's report, say) is passed on to this process's, its tail if it wrote
// more than kChildOutputLimit. `stop`, asked while the child runs, ends it.
host::platform::ProcessEnd run_in_child(const Check &check, const Target &target,
                                        const Settings &settings, const std::string &token,
                                        const std::function<bool()> &stop);

}  // namespace vk::validate
