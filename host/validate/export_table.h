// The names a shared library exports: the defined global symbols of an ELF object's dynamic
// symbol table, or the names (and the ordinals of the unnamed entries) of a PE DLL's export
// directory. Read from the file's bytes, so that either kind reads on any system.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace vk::validate {

// Empty optional when the file is neither a 64-bit little-endian ELF object nor a PE image
// whose tables can be read.
std::optional<std::set<std::string>> exported_symbols(const std::filesystem::path &file);

// The same of a file's bytes.
std::optional<std::set<std::string>> exported_symbols_of(const std::string &data);

}  // namespace vk::validate
