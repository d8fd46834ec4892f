// `vesselhost --version [--modules]`: the project's version, and each module's date and
// version as the module reports them.
#pragma once

#include <cstdio>

#include "host/run/command_line.h"

namespace vk::host {

// 0, or 1 when a module of the installation could not be loaded (named on stderr).
int print_version(std::FILE *out, const CommandLine &cl, bool modules);

}  // namespace vk::host
