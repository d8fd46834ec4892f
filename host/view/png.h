// PNG files of RGB images, through libpng. No time or text chunks: the same image gives
// the same bytes.
#pragma once

#include <filesystem>
#include <string>

#include "host/view/raster.h"

namespace vk::host {

std::string png_bytes(const Image &image);
// Written whole or not at all; throws std::runtime_error naming the file.
void write_png(const std::filesystem::path &file, const Image &image);

}  // namespace vk::host
