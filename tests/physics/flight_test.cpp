/*
 * Makes the world a flight test runs in and puts vessels into it in chosen states; flight_world
 * comes first, since place and lift_log act on the current world.
 */
#include "tests/physics/flight_test.h"

#include "host/physics/geometry.h"
#include "host/platform/platform.h"

namespace vk::test {

host::World &FlightTest::flight_world(bool journal, const std::string &system, bool motion) {
  host::WorldOptions o = test_options();
  o.roots.push_back(VK_PHYSICS_ROOT);
  o.motion = motion;
  o.journal = journal;
  o.system = system;
  return fresh_world(o);
}

LiftLog &FlightTest::lift_log() {
  for (const host::Module *m : world().modules())
    if (m->name == "drag_body") {
      // The cast must match the exported function's real signature, as nothing checks it.
      auto log = reinterpret_cast<LiftLog *(*)()>(
          host::platform::library_symbol(m->library, "drag_body_lift_log"));
      if (log) return *log();
    }
  throw std::logic_error("the drag body module is not loaded");
}

void FlightTest::place(const host::Vessel &v, host::Body &body, VECTOR3 rpos, VECTOR3 rvel,
                       VECTOR3 x, VECTOR3 y, VECTOR3 z, VECTOR3 vrot) {
  VECTOR3 arot = host::euler_from_rotation(host::Mat3::columns(x, y, z));
  world().place_flying(v, body, rpos, rvel, arot, vrot);
}

VECTOR3 FlightTest::air_velocity(const host::Body &body, VECTOR3 rpos) {
  // A period of 0 means no rotation, and must not reach the division.
  double w = body.rotation_period != 0 ? 2 * kPi / body.rotation_period : 0;
  // At {r, 0, 0} this gives {0, 0, w * r}, eastward; rpos.y, along the axis, adds nothing.
  return {-w * rpos.z, 0, w * rpos.x};
}

}  // namespace vk::test
