// Writing an output file whole or not at all: into a temporary file beside it, then renamed
// over it, so that an interrupted or failed write leaves no half-written file.
#pragma once

#include <filesystem>
#include <string>

namespace vk::host {

// Throws std::runtime_error naming the file when it cannot be written.
void write_whole(const std::filesystem::path &file, const std::string &bytes);

}  // namespace vk::host
