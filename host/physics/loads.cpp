#include "host/physics/loads.h"

#include <algorithm>
#include <cmath>

namespace vk::host {

namespace {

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

namespace {

// Largest share of the air's damping rate and of its oscillation's angular frequency that one
// substep may span.
constexpr double kMaxDampingPerStep = 0.5;
constexpr double kMaxSwingPerStep = 0.2;

// The thrusters' push, constant over the step.
class Thrust final : public Contributor {
 public:
  void add(Sample &s, Load &load, int &) const override {
    load = load + Load{s.craft.burn.force, s.craft.burn.torque};
  }
};

// Drag, lift and the aerodynamic moments.
class Aerodynamics final : public Contributor {
 public:
  void add(Sample &s, Load &load, int &lift_faults) const override {
    if (s.air().density > 0) load = load + aerodynamics(s.craft.airframe, s.air(), lift_faults);
  }
  // The drag's rate of change of the airspeed, and while the vessel turns the angular
  // frequency of the moments' swing toward the airflow.
  Stiffness stiffness(const StiffnessSample &s) const override {
    const Airframe &af = s.craft.airframe;
    const VECTOR3 cs{coefficient(af.cross_sections.x), coefficient(af.cross_sections.y),
                     coefficient(af.cross_sections.z)};
    const double area = std::max({coefficient(af.cw[0]) * cs.z, coefficient(af.cw[1]) * cs.z,
                                  coefficient(af.cw[2]) * cs.x, coefficient(af.cw[3]) * cs.y});
    Stiffness k{0, s.density * area / s.mass};
    if (s.craft.turns) {
      const double l = coefficient(af.size);
      const VECTOR3 pmi = af.pmi;
      const double inertia = std::min({pmi.x, pmi.y, pmi.z}) * s.mass;
      const double moment = std::max(coefficient(af.pitch_moment_scale) * cs.y,
                                     coefficient(af.bank_moment_scale) * cs.x);
      k.per_speed = std::max(k.per_speed,
                             std::sqrt(moment * 0.5 * s.density * l / inertia) / kMaxSwingPerStep);
    }
    return k;
  }
};

// The air's resistance to the vessel's turning.
class RotationalDrag final : public Contributor {
 public:
  void add(Sample &s, Load &load, int &) const override {
    if (s.air().density > 0) load = load + rotational_drag(s.craft.airframe, s.air(), s.w);
  }
  // Its damping rate while the vessel turns.
  Stiffness stiffness(const StiffnessSample &s) const override {
    if (!s.craft.turns) return {};
    const Airframe &af = s.craft.airframe;
    const double l = coefficient(af.size);
    const double inertia = std::min({af.pmi.x, af.pmi.y, af.pmi.z}) * s.mass;
    const double k = std::max({coefficient(af.rot_drag.x), coefficient(af.rot_drag.y),
                               coefficient(af.rot_drag.z)}) *
                     0.5 * s.density * l * l * l * l / inertia / kMaxDampingPerStep;
    return {k * l * s.spin, k};
  }
};

const Thrust kThrust;
const Aerodynamics kAerodynamics;
const RotationalDrag kRotationalDrag;

}  // namespace

Loads loads_on(const Craft &craft, bool in_air) {
  Loads loads;
  if (!zero(craft.burn.force) || !zero(craft.burn.torque)) loads.add(kThrust);
  if (in_air) {
    loads.add(kAerodynamics);
    loads.add(kRotationalDrag);
  }
  return loads;
}

namespace {

// The zonal pull at r from the centre (dist = |r| > 0); inside the body the value at the
// surface above, scaled down toward the centre.
VECTOR3 zonal_pull(const Attractor &a, VECTOR3 r, double dist) {
  if (!(dist < a.radius)) {
    const double ro = 1 / dist;
    return zonal_pull_at(a, r * ro, ro);
  }
  return zonal_pull_at(a, r / dist, 1 / a.radius) * (dist / a.radius);
}

}  // namespace

VECTOR3 point_mass_gravity(const Body &b, VECTOR3 r) {
  const double dist = length(r);
  return dist == 0 ? VECTOR3{0, 0, 0} : point_mass_pull(b.gm(), b.radius, r, dist);
}

VECTOR3 zonal_gravity(const Body &b, VECTOR3 r) {
  const double dist = length(r);
  return b.j2 == 0 || dist == 0 ? VECTOR3{0, 0, 0} : zonal_pull(attractor(b, {0, 0, 0}), r, dist);
}

VECTOR3 gravity(const Bodies &bodies, const std::vector<BodyMotion> &bm, int ref, VECTOR3 r) {
  VECTOR3 a{0, 0, 0};
  for (std::size_t k = 0; k < bm.size(); ++k) {
    const Body &b = *bodies[k];
    // The point's offset from body k's centre.
    const VECTOR3 offset = static_cast<int>(k) == ref ? r
                           : ref >= 0                 ? r - (bm[k].pos - bm[ref].pos)
                                                      : r - bm[k].pos;
    const double dist = length(offset);
    if (dist == 0) continue;
    a = a + point_mass_pull(b.gm(), b.radius, offset, dist);
    if (b.j2 != 0) a = a + zonal_pull(attractor(b, {0, 0, 0}), offset, dist);
  }
  return a;
}

}  // namespace vk::host
