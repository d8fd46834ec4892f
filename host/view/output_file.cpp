/*
 * Hands finished bytes to the host's shared writer, labelled as "output file".
 */
#include "host/view/output_file.h"

#include "host/base/files.h"

namespace vk::host {

void write_whole(const std::filesystem::path &file, const std::string &bytes) {
  write_output_file(file, "output file", bytes);
}

}  // namespace vk::host
