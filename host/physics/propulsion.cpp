#include "host/physics/propulsion.h"

#include <cmath>
#include <vector>

namespace vk::host {

namespace {

bool finite(VECTOR3 a) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

}  // namespace

double total_mass(double empty_mass, std::span<const Propellant> propellants) {
  double m = empty_mass;
  for (const Propellant &p : propellants) m += p.mass;
  return m;
}

Burn run_engines(std::span<const Thruster> thrusters, std::span<Propellant> propellants,
                 double empty_mass, double dt) {
  Burn b;
  b.m0 = total_mass(empty_mass, propellants);
  auto flow_rate = [&](const Thruster &t) {
    const Propellant &p = propellants[t.propellant];
    return t.level * t.max_thrust / (t.isp * (p.efficiency > 0 ? p.efficiency : 1));
  };
  auto flows = [](const Thruster &t) {
    return t.level > 0 && t.max_thrust > 0 && t.isp > 0 && t.propellant >= 0;
  };
  // Each resource's demand over the step; kept between calls so that a step allocates nothing.
  thread_local std::vector<double> demand;
  demand.assign(propellants.size(), 0.0);
  for (const Thruster &t : thrusters)
    if (flows(t)) demand[t.propellant] += flow_rate(t) * dt;
  for (const Thruster &t : thrusters) {
    if (!(t.level > 0 && t.max_thrust > 0) || t.propellant < 0 || !finite(t.pos) || !finite(t.dir))
      continue;
    const Propellant &p = propellants[t.propellant];
    double need = demand[t.propellant];
    double share = !(p.mass > 0) ? 0 : need > p.mass ? p.mass / need : 1;
    VECTOR3 f = unit(t.dir) * (t.level * t.max_thrust * share);
    b.force = b.force + f;
    b.torque = b.torque + cross(t.pos, f);
  }
  for (const Thruster &t : thrusters) {
    if (!flows(t)) continue;
    Propellant &p = propellants[t.propellant];
    p.mass = std::fmax(0.0, p.mass - flow_rate(t) * dt);
  }
  b.m1 = total_mass(empty_mass, propellants);
  return b;
}

}  // namespace vk::host
