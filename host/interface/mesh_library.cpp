/*
 * Finds and reads a mesh on the first request for its name, then answers from the stored entry,
 * which holds either its groups or an error.
 */
#include "host/interface/mesh_library.h"

#include "host/world/world_impl.h"

namespace vk::host {

const MeshLibrary::Entry &MeshLibrary::get(const std::string &name, const World &world) {
  auto [it, added] = entries_.try_emplace(name);
  Entry &e = it->second;
  // A failed name returns its stored error without another file search.
  if (!added) return e;
  std::filesystem::path file = world.find_file("Meshes/" + name + ".msh");
  auto groups = std::make_shared<std::vector<MeshGroup>>();
  if (file.empty())
    e.error = "mesh file \"Meshes/" + name + ".msh\" not found";
  else if (read_mesh_file(file, *groups, e.error))
    e.groups = MeshGroups(std::move(groups));
  return e;
}

}  // namespace vk::host
