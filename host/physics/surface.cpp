/*
 * Converts between global directions and a body's longitude and latitude. surface_point takes the
 * body's rotation out and surface_axes puts it back, so both must be given the same BodyAxes.
 * compass_heading then measures a direction against the resulting axes.
 */
#include "host/physics/surface.h"

#include <cmath>

namespace vk::host {

double wrap_pi(double a) {
  a = fmod_two_pi(a);
  // One turn either way is enough after the reduction: 3pi/2 becomes -pi/2, and -pi becomes pi.
  if (a > kPi) a -= kTwoPi;
  if (a <= -kPi) a += kTwoPi;
  return a;
}

// A body turning about global +y keeps its own formulae, which the matrix's would change in
// the last bits.
SurfacePoint surface_point(VECTOR3 p, const BodyAxes &turned) {
  const double r = length(p);
  const VECTOR3 f = turned.tilted ? turned.to_fixed(p) : p;
  SurfacePoint s;
  // Rounding can push the ratio just past 1, where asin would give NaN.
  s.latitude = r > 0 ? std::asin(std::fmax(-1.0, std::fmin(1.0, f.y / r))) : 0;
  s.longitude =
      turned.tilted ? wrap_pi(std::atan2(f.z, f.x)) : wrap_pi(std::atan2(f.z, f.x) - turned.angle);
  return s;
}

SurfaceAxes surface_axes(double lon, double lat, const BodyAxes &turned) {
  const double a = turned.tilted ? lon : lon + turned.angle;
  VECTOR3 up{std::cos(lat) * std::cos(a), std::sin(lat), std::cos(lat) * std::sin(a)};
  VECTOR3 east{-std::sin(a), 0, std::cos(a)};
  if (turned.tilted) {
    up = turned.axes * up;
    east = turned.axes * east;
  }
  return {up, east, cross(east, up)};
}

double compass_heading(VECTOR3 d, const SurfaceAxes &ax) {
  double h = std::atan2(dot(d, ax.east), dot(d, ax.north));
  return h < 0 ? h + kTwoPi : h;
}

}  // namespace vk::host
