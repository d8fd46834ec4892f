// What the fuzz targets share: the installation they load from with a scratch root in front
// for the files an input becomes, and the modules pinned in memory across runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "host/world/world.h"

namespace vk::fuzz {

// The scratch root first, then the installation (the build tree, or $VK_ROOT); journal off.
// The first call loads every module of the installation once and keeps it: a world unloads
// its modules when it ends, and a module unloaded between runs would lose its coverage
// counters from under the fuzzer.
host::WorldOptions world_options();

// A file under the scratch root holding the input.
std::filesystem::path write_scratch(const std::filesystem::path &relative, const std::uint8_t *data,
                                    std::size_t size);

}  // namespace vk::fuzz
