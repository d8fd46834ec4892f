#include "host/view/shown_mesh.h"

namespace vk::host {

Affine shown_transform(const Vessel &v, UINT mesh, UINT group) {
  Affine t = v.group_transform(mesh, group);
  t.offset = t.offset + v.meshes.at(mesh).offset;
  return t;
}

std::vector<ShownGroup> shown_groups(const Vessel &v) {
  std::vector<ShownGroup> out;
  for (UINT m = 0; m < v.meshes.size(); ++m) {
    const Mesh &mesh = v.meshes[m];
    if (mesh.deleted) continue;
    for (UINT g = 0; g < mesh.groups.size(); ++g)
      if (!mesh.groups[g].faces.empty())
        out.push_back({m, g, &mesh, &mesh.groups[g], shown_transform(v, m, g)});
  }
  return out;
}

}  // namespace vk::host
