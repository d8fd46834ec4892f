// Writing a picture, scene, plot or page whole or not at all, through the host's one output
// writer (host/base/files.h): an unpredictable temporary file beside it, synced and
// renamed over it, so that an interrupted or failed write leaves no half-written file.
#pragma once

#include <filesystem>
#include <string>

namespace vk::host {

// Throws (an InputError, a std::runtime_error) naming the file when it cannot be written.
void write_whole(const std::filesystem::path &file, const std::string &bytes);

}  // namespace vk::host
