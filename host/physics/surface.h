// Places and motions on a body's turning surface: the latitude and longitude of a point, the
// local horizon's axes, a direction's compass heading and a velocity over the ground. The one
// home of each, for placement, touchdown and the flight data alike.
#pragma once

#include "host/physics/body.h"
#include "host/physics/geometry.h"

namespace vk::host {

// An angle wrapped into (-pi, pi].
double wrap_pi(double angle);

struct SurfacePoint {
  double longitude = 0, latitude = 0;  // rad, east and north
};
// Where an offset from a body's centre (global axes) lies on the body turned as given:
// latitude 0 at the centre itself.
SurfacePoint surface_point(VECTOR3 offset, const BodyAxes &turned);

// The local horizon at a surface point of a body turned as given, in global axes.
struct SurfaceAxes {
  VECTOR3 up, east, north;
};
SurfaceAxes surface_axes(double longitude, double latitude, const BodyAxes &turned);

// The compass heading of a direction, from north through east, 0 to 2 pi.
double compass_heading(VECTOR3 direction, const SurfaceAxes &axes);

// A velocity relative to the body's centre (global axes) at offset, relative to the ground
// (and the air) turning with the body.
inline VECTOR3 ground_velocity(const Body &b, VECTOR3 offset, VECTOR3 velocity) {
  return velocity - b.surface_velocity(offset);
}

}  // namespace vk::host
