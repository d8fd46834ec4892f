// Where the host's installation is: the folders of $VK_ROOT (separated by ':', on Windows
// by ';'), else found from the folder holding this library. A build tree and the Windows
// archive are one folder holding Modules/ beside Config/, Meshes/, Scenarios/ and Web/. Under
// an installation prefix the modules are architecture-dependent and the rest is not, so they
// lie apart: the library and Modules/ in VK_INSTALL_LIBDIR, the data in VK_INSTALL_DATADIR
// (both relative to the prefix), and the host searches both, in that order.
#include <cstdlib>

#include "host/platform/platform.h"
#include "host/world/world.h"

namespace vk::host {

#if defined(VK_INSTALL_LIBDIR) && defined(VK_INSTALL_DATADIR)
namespace {

// The prefix of an installation whose library folder is `folder`: `folder` without its
// trailing VK_INSTALL_LIBDIR; empty for any other folder.
std::filesystem::path installation_prefix(const std::filesystem::path &folder) {
  std::error_code ec;
  std::filesystem::path prefix = std::filesystem::weakly_canonical(folder, ec);
  if (ec) return {};
  std::filesystem::path libdir = std::filesystem::path(VK_INSTALL_LIBDIR).lexically_normal();
  std::vector<std::filesystem::path> parts(libdir.begin(), libdir.end());
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    if (prefix.filename() != *part) return {};
    prefix = prefix.parent_path();
  }
  return prefix;
}

}  // namespace
#endif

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
  std::filesystem::path host = platform::host_file();
  if (host.empty()) return {std::filesystem::current_path()};
#if defined(VK_INSTALL_LIBDIR) && defined(VK_INSTALL_DATADIR)
  if (std::filesystem::path prefix = installation_prefix(host.parent_path()); !prefix.empty())
    return {prefix / VK_INSTALL_LIBDIR, prefix / VK_INSTALL_DATADIR};
#endif
  return {host.parent_path()};
}

}  // namespace vk::host
