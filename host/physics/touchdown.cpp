// Where flight meets the surface: the reference body, touchdown and lift-off.
#include <cmath>

#include "host/physics/flight.h"
#include "host/physics/surface.h"

namespace vk::host {

// Solves |a + s(b - a)| = r for the first crossing, s being the fraction of the path flown. With r
// = 1, a path from (3,0,0) to the centre has c = 8, dd = 9, half_b = -9 and disc = 9, so s = 8 /
// (9 + 3) = 2/3, which is x = 1.
std::optional<double> entry_fraction(VECTOR3 a, VECTOR3 b, double r) {
  double c = dot(a, a) - r * r;
  if (c <= 0) {  // starts on or inside the sphere: in unless the path leaves it
    if (dot(b, b) >= r * r) return std::nullopt;
    return 0.0;
  }
  VECTOR3 d = b - a;
  double dd = dot(d, d), half_b = dot(a, d);
  if (dd == 0 || half_b >= 0) return std::nullopt;  // still, or not moving inward
  double disc = half_b * half_b - dd * c;
  if (disc < 0) return std::nullopt;             // passes outside
  double s = c / (-half_b + std::sqrt(disc));    // the nearer root, without cancellation
  if (!(s >= 0 && s <= 1)) return std::nullopt;  // also a path that is not a number
  return s;
}

// An elevation that makes the sum infinite, NaN or not positive falls back to the bare radius.
double contact_radius(double cog_elev, const Body &b) {
  double r = b.radius + cog_elev;
  return std::isfinite(r) && r > 0 ? r : b.radius;
}

// Compares altitudes above the surface, not distances to centres, and re-expresses s relative to
// the winner. A negative ref means s is in the global frame.
int nearest_body(const Bodies &bodies, const std::vector<BodyMotion> &now, int ref,
                 FlightState &s) {
  int best = -1;
  double best_altitude = INFINITY;
  VECTOR3 best_offset{0, 0, 0};
  for (std::size_t k = 0; k < now.size(); ++k) {
    const int i = static_cast<int>(k);
    VECTOR3 offset = i == ref   ? s.rpos
                     : ref >= 0 ? s.rpos + (now[ref].pos - now[k].pos)
                                : s.rpos - now[k].pos;
    double altitude = length(offset) - bodies[k]->radius;
    // On a tie the current reference wins, so equal altitudes do not switch it.
    if (altitude < best_altitude || (altitude == best_altitude && i == ref)) {
      best = i;
      best_altitude = altitude;
      best_offset = offset;
    }
  }
  if (best < 0 || best == ref) return ref;
  // The velocity goes through the global frame: the old body's is added, the new one's taken off.
  VECTOR3 vel = ref >= 0 ? s.rvel + now[ref].vel : s.rvel;
  s.rpos = best_offset;
  s.rvel = vel - now[best].vel;
  return best;
}

bool lifts_off(const FlightState &s, const Body &ref, const Burn &burn) {
  double r = length(s.rpos);
  if (r == 0 || !(burn.m0 > 0)) return false;
  double up = dot(s.orientation * burn.force, s.rpos / r);
  double weight = burn.m0 * ref.gm() / (r * r);
  // zonal_gravity's outward part lightens the weight, an inward part adds to it.
  if (ref.j2 != 0) weight -= burn.m0 * dot(zonal_gravity(ref, s.rpos), s.rpos / r);
  return up > weight;
}

double Touchdown::speed() const {
  return std::hypot(sink_speed, ground_speed);
}

Touchdown touchdown(const Contact &c, const Body &b, const BodyAxes &turned) {
  Touchdown t;
  // A contact at the centre has no up direction, so +x stands in.
  VECTOR3 p = length(c.offset) > 0 ? c.offset : VECTOR3{1, 0, 0};
  VECTOR3 up = unit(p);
  const SurfacePoint s = surface_point(p, turned);
  t.latitude = s.latitude;
  t.longitude = s.longitude;
  VECTOR3 rel = ground_velocity(b, p, c.vel);
  double vertical = dot(rel, up);
  // Rising motion counts as zero sink.
  t.sink_speed = std::fmax(0.0, -vertical);
  t.ground_speed = length(rel - up * vertical);
  return t;
}

}  // namespace vk::host
