// A celestial body of the host's world.
#pragma once

#include <string>

#include "frame/api/types.h"
#include "host/geometry.h"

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

  OBJHANDLE handle() const { return reinterpret_cast<OBJHANDLE>(const_cast<Body *>(this)); }
};

}  // namespace vk::host
