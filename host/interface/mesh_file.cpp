// The host's text mesh files: groups of vertices, in index order.
#include <sstream>

#include "host/interface/files.h"
#include "host/world/world_impl.h"

namespace vk::host {

// Reads a text mesh line by line, skipping blank lines and those whose first word starts with #.
// The VKMESH line must come first; after it each GROUP line opens a group and V lines add vertices
// to the newest one. The caller passes groups empty, since its size is what numbers the next
// group. On failure the result is false, with error set and groups cleared.
bool read_mesh_file(const std::filesystem::path &file, std::vector<MeshGroup> &groups,
                    std::string &error) {
  std::string line;
  int n = 0;
  std::istringstream in;
  try {
    in.str(read_input_file(file, "mesh file"));
  } catch (const InputError &e) {
    error = e.what();
    groups.clear();
    return false;
  }
  // Stays -1 without a GROUPS line, and the final count check is then skipped.
  long declared = -1;
  auto fail = [&](const std::string &why) {
    error = file.string() + ":" + std::to_string(n) + ": " + why;
    groups.clear();
    return false;
  };
  bool header = false;
  while (std::getline(in, line)) {
    ++n;
    std::istringstream words(line);
    std::string key;
    if (!(words >> key) || key[0] == '#') continue;
    if (!header) {
      if (key != "VKMESH") return fail("not a mesh file (expected \"VKMESH 1\")");
      header = true;
    } else if (key == "GROUPS") {
      if (!(words >> declared) || declared < 0 || declared > 100000)
        return fail("expected \"GROUPS count\"");
      groups.reserve(static_cast<std::size_t>(declared));
    } else if (key == "GROUP") {
      long index = -1;
      // With two groups read, only GROUP 2 is accepted here.
      if (!(words >> index) || index != static_cast<long>(groups.size()))
        return fail("groups must be numbered 0, 1, 2, ... in order");
      MeshGroup g;
      // The label is the rest of the line, spaces included, and stays empty if nothing follows the
      // index.
      std::getline(words >> std::ws, g.label);
      groups.push_back(std::move(g));
    } else if (key == "V") {
      VECTOR3 p;
      if (groups.empty()) return fail("vertex outside a group");
      if (!(words >> p.x >> p.y >> p.z)) return fail("expected \"V x y z\"");
      groups.back().vertices.push_back(p);
    } else {
      return fail("unknown line \"" + key + "\"");
    }
  }
  if (!header) return fail("empty mesh file");
  if (declared >= 0 && declared != static_cast<long>(groups.size()))
    return fail("GROUPS says " + std::to_string(declared) + " but the file has " +
                std::to_string(groups.size()));
  return true;
}

}  // namespace vk::host
