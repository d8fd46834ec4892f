// The host's text mesh files: groups of triangles with normals and a colour, in index order.
//
//   VKMESH 2                 version: 1 (vertices only) or 2
//   # comment
//   GROUPS n                 optional: the number of groups, checked at the end
//   GROUP index label        indices 0, 1, 2, ... in order
//   COLOUR r g b             version 2: the group's colour, each 0 to 1
//   V x y z nx ny nz         a vertex and its normal (version 1: V x y z)
//   F a b c                  version 2: a triangle of the group's vertices so far, from 0
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/api/types.h"

namespace vk::host {

struct MeshGroup {
  std::string label;
  std::array<float, 3> colour{0.7f, 0.7f, 0.7f};
  std::vector<VECTOR3> vertices;
  std::vector<VECTOR3> normals;  // one per vertex, unit length; empty in version 1
  std::vector<std::array<std::uint32_t, 3>> faces;
};

// Reads a mesh file; on failure returns false, leaves `groups` empty and sets `error` to
// "file:line: what is wrong".
bool read_mesh_file(const std::filesystem::path &file, std::vector<MeshGroup> &groups,
                    std::string &error);

}  // namespace vk::host
