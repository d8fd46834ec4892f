#include "host/physics/surface.h"

#include <cmath>

namespace vk::host {

double wrap_pi(double a) {
  a = fmod_two_pi(a);
  if (a > kPi) a -= kTwoPi;
  if (a <= -kPi) a += kTwoPi;
  return a;
}

SurfacePoint surface_point(VECTOR3 p, double rotation) {
  const double r = length(p);
  SurfacePoint s;
  s.latitude = r > 0 ? std::asin(std::fmax(-1.0, std::fmin(1.0, p.y / r))) : 0;
  s.longitude = wrap_pi(std::atan2(p.z, p.x) - rotation);
  return s;
}

SurfaceAxes surface_axes(double lon, double lat, double rotation) {
  double a = lon + rotation;
  VECTOR3 up{std::cos(lat) * std::cos(a), std::sin(lat), std::cos(lat) * std::sin(a)};
  VECTOR3 east{-std::sin(a), 0, std::cos(a)};
  return {up, east, cross(east, up)};
}

double compass_heading(VECTOR3 d, const SurfaceAxes &ax) {
  double h = std::atan2(dot(d, ax.east), dot(d, ax.north));
  return h < 0 ? h + kTwoPi : h;
}

}  // namespace vk::host
