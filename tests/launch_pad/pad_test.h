// A world with service structures standing on the Earth and rockets beside them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "launch_pad/indices.h"
#include "tests/support/test_world.h"

namespace vk::test {

inline constexpr const char *lpx4b_class = "R_LPX4/lpx4b";
inline constexpr const char *lpx4a_class = "R_LPX4/lpx4a";
inline constexpr const char *rocket_class = "Fixture/pad_rocket";

class PadTest : public WorldTest {
 protected:
  host::Body &earth() { return *world().find_body("Earth"); }

  // A new world for the next case of a table; the last one's diagnostics fail the test.
  host::World &fresh() {
    for (const host::Diagnostic &d : world().diagnostics())
      ADD_FAILURE() << "unexpected diagnostic: " << d.text();
    return fresh_world();
  }

  // Stands the structure where its vertical axis is +x or -x. The Earth is moved out along
  // +x, so the global origin lies below the structure's horizontal plane (night) when its up
  // is +x, and above it (day) when its up is -x.
  void stand_on_earth(const host::Vessel &v, bool night) {
    earth().pos = {1.5e11, 0, 0};
    const VECTOR3 up = earth().orientation.to_fixed({night ? 1.0 : -1.0, 0, 0});
    world().place_landed(v, earth(), std::atan2(up.z, up.x), std::asin(up.y), 0);
  }

  const host::Vessel &structure(const char *class_name = lpx4b_class,
                                const std::vector<std::string> &lines = {},
                                const std::string &name = "Pad") {
    const host::Vessel &v = world().add_vessel(name, class_name, lines);
    stand_on_earth(v, true);
    return v;
  }

  // The structure's probe point, 20 m above its origin, in global coordinates.
  static VECTOR3 probe_point(const host::Vessel &pad) {
    VECTOR3 p;
    pad.object->Local2Global({0, 20, 0}, p);
    return p;
  }

  // A rocket flying at rest relative to the Earth at a global position.
  const host::Vessel &rocket_at(const std::string &name, VECTOR3 global) {
    const host::Vessel &r = world().add_vessel(name, rocket_class);
    const VECTOR3 e = earth().pos;
    world().place_flying(r, earth(), {global.x - e.x, global.y - e.y, global.z - e.z}, {0, 0, 0});
    return r;
  }

  static void set_main_engine(const host::Vessel &rocket, double level) {
    rocket.object->SetThrusterGroupLevel(THGROUP_MAIN, level);
  }

  static int lit(const host::Vessel &v) {
    int n = 0;
    for (const host::SpotLight &l : v.lights) n += l.active ? 1 : 0;
    return n;
  }

  static constexpr UINT vent = launch_pad::kVentEmitter;
  static constexpr UINT cloud = launch_pad::kBaseEmitter;  // the cloud stream's emitter
};

}  // namespace vk::test
