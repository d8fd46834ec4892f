// Mesh files, each parsed once per process (while it is unchanged) and shared by every vessel
// that adds it.
#pragma once

#include <string>
#include <unordered_map>

#include "host/world/vessel_record.h"

namespace vk::host {

class World;

class MeshLibrary {
 public:
  struct Entry {
    MeshGroups groups;
    std::string error;  // why the file could not be read; empty when it was
  };
  // The mesh file Meshes/<name>.msh of the world's installation.
  const Entry &get(const std::string &name, const World &world);

 private:
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace vk::host
