// A celestial body of the host's world.
#pragma once

#include <string>

#include "frame/api/types.h"
#include "host/physics/geometry.h"

namespace vk::host {

struct Body {
  std::string name;
  double mass = 0;             // kg
  double radius = 0;           // mean radius, m
  double rotation_period = 0;  // sidereal, s; 0: does not rotate
  double rotation_offset = 0;  // rotation angle at simulation time 0, rad
  VECTOR3 pos{0, 0, 0};        // global position, m
  VECTOR3 vel{0, 0, 0};        // global velocity, m/s
  std::string parent;          // body it orbits, empty for none
  bool atmosphere = false;     // has the standard atmosphere
  double rotation = 0;         // current rotation angle about global +y, rad

  // A circular orbit about the parent (set_circular_orbit): at simulation time t the body
  // lies at orbit_offset from the parent turned by orbit_rate * (t - orbit_epoch) about
  // orbit_axis. Bodies without one stay where they are put. Orbits move only in worlds with
  // motion.
  bool orbiting = false;
  VECTOR3 orbit_offset{0, 0, 0};  // from the parent at orbit_epoch, m
  VECTOR3 orbit_axis{0, 1, 0};    // unit normal of the orbit, right-handed with the motion
  double orbit_rate = 0;          // rad/s
  double orbit_epoch = 0;         // simulation time, s

  OBJHANDLE handle() const { return reinterpret_cast<OBJHANDLE>(const_cast<Body *>(this)); }
  double gm() const { return kGravitationalConstant * mass; }

  static constexpr double kGravitationalConstant = 6.67430e-11;  // m^3 / (kg s^2)
};

// Gives body a circular orbit about parent through its present position (at simulation time
// epoch), in the plane and sense of its present velocity relative to the parent, at the rate
// of the parent's gravity. The velocity's speed is not used: see circular_speed_error.
void set_circular_orbit(Body &body, const Body &parent, double epoch = 0);
// How far the present velocity relative to the parent is from that orbit's velocity, as a
// fraction of the circular speed (0: the velocity describes the orbit exactly).
double circular_speed_error(const Body &body, const Body &parent);

}  // namespace vk::host
