/*
 * Turns thruster levels into one step's force, torque and propellant use. run_engines goes over
 * the thrusters three times: it sums the demand on each resource, pushes with the share that the
 * resource can meet, and only then draws the mass down, so thrusters on a shared resource are all
 * judged by its starting mass. total_mass weighs the vessel before and after.
 */
#include "host/physics/propulsion.h"

#include <cmath>
#include <vector>

namespace vk::host {

double total_mass(double empty_mass, std::span<const Propellant> propellants) {
  double m = empty_mass;
  for (const Propellant &p : propellants) m += p.mass;
  return m;
}

Burn run_engines(std::span<const Thruster> thrusters, std::span<Propellant> propellants,
                 double empty_mass, double dt) {
  Burn b;
  b.m0 = total_mass(empty_mass, propellants);
  // Divides by isp, so call it only for a thruster that passes flows().
  auto flow_rate = [&](const Thruster &t) {
    const ThrusterSpec &s = *t.spec;
    const Propellant &p = propellants[s.propellant];
    return t.level * s.max_thrust / (s.isp * (p.efficiency > 0 ? p.efficiency : 1));
  };
  auto flows = [](const Thruster &t) {
    return t.level > 0 && t.spec->max_thrust > 0 && t.spec->isp > 0 && t.spec->propellant >= 0;
  };
  // Each resource's demand over the step; kept between calls so that a step allocates nothing.
  thread_local std::vector<double> demand;
  demand.assign(propellants.size(), 0.0);
  for (const Thruster &t : thrusters)
    if (flows(t)) demand[t.spec->propellant] += flow_rate(t) * dt;
  for (const Thruster &t : thrusters) {
    if (!(t.level > 0)) continue;
    const ThrusterSpec &s = *t.spec;
    if (!(s.max_thrust > 0) || s.propellant < 0 || !finite(s.pos) || !finite(s.dir)) continue;
    const Propellant &p = propellants[s.propellant];
    double need = demand[s.propellant];
    // With 3 kg left and 4 kg demanded, each thruster on the resource pushes at 0.75 of its
    // thrust.
    double share = !(p.mass > 0) ? 0 : need > p.mass ? p.mass / need : 1;
    VECTOR3 f = unit(s.dir) * (t.level * s.max_thrust * share);
    b.force = b.force + f;
    b.torque = b.torque + cross(s.pos, f);
  }
  for (const Thruster &t : thrusters) {
    if (!flows(t)) continue;
    Propellant &p = propellants[t.spec->propellant];
    // When demand exceeds the mass, the full flow would take it below zero; the clamp leaves the
    // resource empty.
    p.mass = std::fmax(0.0, p.mass - flow_rate(t) * dt);
  }
  b.m1 = total_mass(empty_mass, propellants);
  return b;
}

}  // namespace vk::host
