// Where the host's installation is: the folders of $VK_ROOT (separated by ':', on Windows
// by ';'), else the folder holding this library.
#include <cstdlib>

#include "host/platform/platform.h"
#include "host/world/world.h"

namespace vk::host {

std::vector<std::filesystem::path> default_roots() {
  std::vector<std::filesystem::path> roots;
  if (const char *env = std::getenv("VK_ROOT"); env && *env) {
    std::string list = env;
    for (std::size_t start = 0; start <= list.size();) {
      std::size_t end = list.find(platform::path_list_separator, start);
      if (end == std::string::npos) end = list.size();
      if (end > start) roots.emplace_back(list.substr(start, end - start));
      start = end + 1;
    }
    if (!roots.empty()) return roots;
  }
  if (std::filesystem::path host = platform::host_file(); !host.empty())
    roots.push_back(host.parent_path());
  else
    roots.push_back(std::filesystem::current_path());
  return roots;
}

}  // namespace vk::host
