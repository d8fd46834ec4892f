// Test worlds with motion, and the small helpers the flight tests share.
#pragma once

#include <string>

#include "host/world/world.h"
#include "tests/physics/lift_log.h"
#include "tests/support/test_world.h"

namespace vk::test {

class FlightTest : public WorldTest {
 protected:
  // No world until a test makes one of its own systems: data/Config/Sol.cfg is never read.
  void SetUp() override {}
  // A world over the build tree, the fixtures and the files here: the drag body's class file
  // and the test systems of Config/ (Earth: the Earth alone; Orbits: a star, a planet and a
  // nucleus; Air: still air of one density over a weightless body). An unknown system gives
  // an empty world: no bodies, no gravity.
  host::World &flight_world(bool journal = true, const std::string &system = "Earth",
                            bool motion = true);
  // The drag body module's record of its lift function (the module must be loaded).
  LiftLog &lift_log();
  // Places a vessel in flight at rpos relative to body, with the orientation whose columns
  // are the vessel's x, y and z axes in global axes.
  void place(const host::Vessel &v, host::Body &body, VECTOR3 rpos, VECTOR3 rvel, VECTOR3 x,
             VECTOR3 y, VECTOR3 z, VECTOR3 vrot = {0, 0, 0});
  // Velocity of the air at rpos relative to a rotating body.
  static VECTOR3 air_velocity(const host::Body &body, VECTOR3 rpos);
};

using vk::kPi;

}  // namespace vk::test
