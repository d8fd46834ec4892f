#include "host/physics/loads.h"

#include <cmath>

namespace vk::host {

namespace {

double coefficient(double x) {
  return std::isfinite(x) && x > 0 ? x : 0;
}
double scale(double x) {
  return std::isfinite(x) ? x : 0;
}

}  // namespace

Load aerodynamics(const Airframe &a, const Airflow &air, int &lift_faults) {
  const double rho = air.density;
  const VECTOR3 u = air.airspeed;
  const double speed = length(u);
  const double q = 0.5 * rho * speed;  // dynamic pressure over the airspeed
  const double cw_z = u.z > 0 ? a.cw[0] : a.cw[1];
  const VECTOR3 cs{coefficient(a.cross_sections.x), coefficient(a.cross_sections.y),
                   coefficient(a.cross_sections.z)};
  Load load;
  load.force = {-q * u.x * coefficient(a.cw[2]) * cs.x, -q * u.y * coefficient(a.cw[3]) * cs.y,
                -q * u.z * coefficient(cw_z) * cs.z};
  if (a.lift) {
    double aoa = std::atan2(-u.y, u.z);
    double cl = a.lift(aoa);
    if (!std::isfinite(cl)) {
      ++lift_faults;
      cl = 0;
    }
    double flow = u.y * u.y + u.z * u.z;
    if (flow > 0 && cl != 0) {
      VECTOR3 lift = VECTOR3{0, u.z, -u.y} * (0.5 * rho * std::sqrt(flow) * cl * cs.y);
      load.force = load.force + lift;
      load.torque = load.torque + cross({0, 0, -scale(a.trim_scale) * coefficient(a.size)}, lift);
    }
  }
  // z x u / |u| turns z toward the airflow; its size is the sine of the angle between them.
  const double lever = q * speed * coefficient(a.size);
  if (speed > 0 && (a.pitch_moment_scale != 0 || a.bank_moment_scale != 0))
    load.torque = load.torque + VECTOR3{scale(a.pitch_moment_scale) * lever * cs.y * -u.y / speed,
                                        scale(a.bank_moment_scale) * lever * cs.x * u.x / speed, 0};
  return load;
}

Load rotational_drag(const Airframe &a, const Airflow &air, VECTOR3 vrot) {
  const double l = coefficient(a.size), l4 = l * l * l * l;
  const double k = 0.5 * air.density * l4 * (length(air.airspeed) + l * length(vrot));
  return {{0, 0, 0},
          {-coefficient(a.rot_drag.x) * k * vrot.x, -coefficient(a.rot_drag.y) * k * vrot.y,
           -coefficient(a.rot_drag.z) * k * vrot.z}};
}

}  // namespace vk::host
