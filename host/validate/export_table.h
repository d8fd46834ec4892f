// The names a shared library exports: the defined global symbols of its dynamic symbol table.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace vk::validate {

// Empty optional when the file is not a 64-bit ELF shared object that can be read.
std::optional<std::set<std::string>> exported_symbols(const std::filesystem::path &file);

}  // namespace vk::validate
