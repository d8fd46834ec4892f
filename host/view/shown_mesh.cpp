/*
 * Places each group of a vessel's meshes in the vessel frame: the animations' transform first,
 * then the mesh's offset added to its translation.
 */
#include "host/view/shown_mesh.h"

namespace vk::host {

Affine shown_transform(const Vessel &v, UINT mesh, UINT group) {
  Affine t = v.group_transform(mesh, group);
  t.offset = t.offset + v.meshes.at(mesh).offset;
  return t;
}

Appearance appearance(const Vessel &v) {
  Appearance look;
  for (const Animation &a : v.animations) look.states.push_back(a.state);
  for (const Mesh &m : v.meshes) look.deleted.push_back(m.deleted);
  return look;
}

// The result points into the vessel's meshes and groups, so it must not outlive them or a change
// to those lists.
std::vector<ShownGroup> shown_groups(const Vessel &v, const Appearance &look) {
  std::vector<ShownGroup> out;
  for (UINT m = 0; m < v.meshes.size(); ++m) {
    const Mesh &mesh = v.meshes[m];
    if (m < look.deleted.size() ? look.deleted[m] : mesh.deleted) continue;
    for (UINT g = 0; g < mesh.groups.size(); ++g)
      if (!mesh.groups[g].faces.empty()) {
        Affine t = v.group_transform(m, g, look.states);
        t.offset = t.offset + mesh.offset;
        out.push_back({m, g, &mesh, &mesh.groups[g], t});
      }
  }
  return out;
}

// With an empty Appearance, each mesh falls back to its own deleted flag.
std::vector<ShownGroup> shown_groups(const Vessel &v) {
  return shown_groups(v, {});
}

}  // namespace vk::host
