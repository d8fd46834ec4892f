// Where the host's installation is: the folders of $VK_ROOT (separated by ':'), else the
// folder holding this library.
#include <dlfcn.h>

#include <cstdlib>

#include "host/world/world.h"

namespace vk::host {

std::vector<std::filesystem::path> default_roots() {
  std::vector<std::filesystem::path> roots;
  if (const char *env = std::getenv("VK_ROOT"); env && *env) {
    std::string list = env;
    for (std::size_t start = 0; start <= list.size();) {
      std::size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      if (end > start) roots.emplace_back(list.substr(start, end - start));
      start = end + 1;
    }
    if (!roots.empty()) return roots;
  }
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&default_roots), &info) && info.dli_fname)
    roots.push_back(std::filesystem::absolute(info.dli_fname).parent_path());
  else
    roots.push_back(std::filesystem::current_path());
  return roots;
}

}  // namespace vk::host
