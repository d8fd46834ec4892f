// glTF scenes of the world (binary .glb, through tinygltf): each vessel a node, each of its
// mesh groups a child node carrying the group's current transform (its animations and its
// mesh's offset), meshes in their colours. A recorder samples a run and writes it as an
// animated scene: each vessel's path and attitude, and each group's transform, over
// simulation time, with the bodies as spheres of their radius.
//
// glTF is right-handed with +Y up, +Z forward and -X to the right; the host's frames are
// left-handed with x to the right, so a point (x, y, z) is written as (-x, y, z).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/world/world.h"

namespace vk::host {

// Every vessel as it is now, placed relative to the focus vessel (else the first).
std::string scene_glb(const World &world);

class SceneRecorder {
 public:
  // Positions are relative to the vessel or body named `reference`; empty: the focus vessel
  // (else the first vessel).
  explicit SceneRecorder(std::string reference = "", bool bodies = true);

  // A sample of every vessel and body at the world's time; a sample at the time of the last
  // one replaces it. Throws std::runtime_error when the reference names nothing.
  void frame(const World &world);
  // The scene: its first sample as the nodes' transforms and, when `animated`, one glTF
  // animation per vessel (and one for the bodies) over the run's simulation time.
  std::string glb(bool animated = true) const;

  // At most this many samples are kept: when full, every other one is dropped and the least
  // spacing between samples doubles. The last frame is always kept.
  static constexpr std::size_t kMaxSamples = 1000;

  struct Pose {
    float t[3] = {0, 0, 0}, r[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
  };

 private:
  using GroupKey = std::pair<std::string, UINT>;  // mesh file name, group index
  struct Track {
    std::string name;
    std::vector<std::pair<UINT, UINT>> groups;  // vessel mesh, group: the shown groups
    std::vector<GroupKey> keys;                 // their geometry in meshes_
    std::vector<Pose> poses;                    // per sample
    std::vector<Pose> group_poses;              // per sample, then per group
  };
  struct BodyTrack {
    std::string name;
    double radius = 0;
    std::vector<Pose> poses;  // per sample
  };
  void drop_last();
  void decimate();

  std::string reference_;
  bool with_bodies_;
  double spacing_ = 0;
  std::vector<double> times_;
  std::vector<Track> tracks_;
  std::vector<BodyTrack> bodies_;
  std::map<GroupKey, MeshGroup> meshes_;  // copies: vessels may leave the world
};

}  // namespace vk::host
