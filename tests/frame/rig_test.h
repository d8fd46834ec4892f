// Tests on the frame rig: a vessel of the fixture module that uses every shared behaviour.
#pragma once

#include <string>
#include <vector>

#include "host/world/world.h"
#include "tests/frame/frame_rig.h"
#include "tests/support/test_world.h"

namespace vk::test {

class RigTest : public WorldTest {
 protected:
  const host::Vessel &add_rig(const std::vector<std::string> &lines = {},
                              const std::string &name = "Rig") {
    return world().add_vessel(name, "Fixture/frame_rig", lines);
  }

  // The first saved value of key: a mechanism's state.
  int state_of(const host::Vessel &v, const std::string &key) { return std::stoi(saved(v, key)); }

  static double anim_state(const host::Vessel &v, UINT anim) { return v.animations.at(anim).state; }

  // Calls of op in v's journal from index from on.
  static std::vector<const host::Call *> calls_since(const host::Vessel &v, std::size_t from,
                                                     const std::string &op) {
    std::vector<const host::Call *> out;
    const auto &all = v.journal.all();
    for (std::size_t i = from; i < all.size(); ++i)
      if (all[i].op == op) out.push_back(&all[i]);
    return out;
  }
  // SetAnimation calls for one animation from index from on.
  static std::size_t animation_sets(const host::Vessel &v, UINT anim, std::size_t from) {
    std::size_t n = 0;
    for (const host::Call *c : calls_since(v, from, "SetAnimation"))
      if (c->i(0) == anim) ++n;
    return n;
  }
};

}  // namespace vk::test
