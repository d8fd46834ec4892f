// A vessel's meshes as they are shown now: every group of every mesh not removed, with the
// transform that its animations and its mesh's offset give it in the vessel frame. The
// pictures and the glTF scenes are drawn from this.
#pragma once

#include <vector>

#include "host/world/world.h"

namespace vk::host {

struct ShownGroup {
  UINT mesh = 0, group = 0;
  const Mesh *file = nullptr;
  const MeshGroup *geometry = nullptr;
  Affine transform;  // mesh-file coordinates to the vessel frame
};

// How a vessel's meshes look: each animation's state and whether each mesh is removed, by
// index. A picture may show a vessel as it looked at another time, or with states set by hand;
// an animation or mesh beyond the lists looks as it does now.
struct Appearance {
  std::vector<double> states;
  std::vector<bool> deleted;
};
Appearance appearance(const Vessel &v);  // as it looks now

// Groups with faces, mesh by mesh in index order, as the vessel looks now or as given.
std::vector<ShownGroup> shown_groups(const Vessel &v);
std::vector<ShownGroup> shown_groups(const Vessel &v, const Appearance &look);

// The transform of one group: its animations, then its mesh's offset.
Affine shown_transform(const Vessel &v, UINT mesh, UINT group);

}  // namespace vk::host
