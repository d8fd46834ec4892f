// The version of vesselhost and of the installation's modules.
#include "host/run/version.h"

#include <algorithm>
#include <set>
#include <string>

#include "host/platform/platform.h"
#include "host/world/world.h"

namespace vk::host {

int print_version(std::FILE *out, const CommandLine &cl, bool modules) {
  std::fprintf(out, "vesselhost %s\n", VK_VERSION);
  if (!modules) return 0;
  World world(cl.world_options());
  std::vector<std::filesystem::path> roots = cl.world_options().roots;
  if (roots.empty()) roots = default_roots();
  // Module names in the order the loader searches them: the first root holding one wins.
  std::set<std::string> names;
  for (const auto &root : roots) {
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(root / "Modules", ec))
      if (e.path().extension() == platform::module_suffix) names.insert(e.path().stem().string());
  }
  int status = 0;
  for (const std::string &name : names) {
    try {
      const Module &m = world.load_module(name);
      std::fprintf(out, "%-16s %-12s version %d  %s\n", m.name.c_str(), m.ModuleDate(),
                   m.GetModuleVersion(), m.path.string().c_str());
    } catch (const std::exception &e) {
      std::fprintf(stderr, "vesselhost: %s\n", e.what());
      status = 1;
    }
  }
  return status;
}

}  // namespace vk::host
