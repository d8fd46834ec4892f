// A vessel in flight over one frame: thrust, gravity, air and rotation.
//
// Translation is integrated with the classical fourth-order Runge-Kutta scheme in the frame
// of the reference body (positions relative to it, global axes), which subtracts the
// reference body's own acceleration. Each step evaluates the forces four times; the
// aerodynamic forces, and with them the vessel's lift function, are evaluated at each of
// those evaluations while the vessel is in air. A frame is one step, or more in dense air
// when the drag would change the airspeed too fast for one step to follow it.
//
// Rotation: Euler's equations in the vessel frame with the principal moments of inertia times
// the mass, and the orientation as a unit quaternion, integrated together with the same
// scheme; then the rotational drag damps each axis.
#include <algorithm>
#include <cmath>

#include "host/physics/atmosphere.h"
#include "host/physics/flight.h"

namespace vk::host {

namespace {

constexpr int kMaxSubsteps = 1000;
constexpr int kMaxRotationSteps = 64;
constexpr double kMaxTurnPerStep = 0.2;  // rad

// ceil(x) steps from 1 to most, bounded before the conversion so that no value (huge, NaN)
// overflows it.
int step_count(double x, int most) {
  if (!(x > 1)) return 1;
  return x >= most ? most : static_cast<int>(std::ceil(x));
}

bool finite(VECTOR3 a) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}
double coefficient(double x) {
  return std::isfinite(x) && x > 0 ? x : 0;
}

struct Quat {
  double w, x, y, z;
};
Quat product(Quat a, Quat b) {
  return {
      a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
      a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}
Quat scaled(Quat a, double s) {
  return {a.w * s, a.x * s, a.y * s, a.z * s};
}
// a + b s
Quat sum(Quat a, Quat b, double s) {
  return {a.w + b.w * s, a.x + b.x * s, a.y + b.y * s, a.z + b.z * s};
}
Quat normalised(Quat q) {
  double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  return n > 0 ? scaled(q, 1 / n) : Quat{1, 0, 0, 0};
}

Mat3 matrix(Quat q) {
  Mat3 m;
  m.m[0][0] = 1 - 2 * (q.y * q.y + q.z * q.z);
  m.m[0][1] = 2 * (q.x * q.y - q.w * q.z);
  m.m[0][2] = 2 * (q.x * q.z + q.w * q.y);
  m.m[1][0] = 2 * (q.x * q.y + q.w * q.z);
  m.m[1][1] = 1 - 2 * (q.x * q.x + q.z * q.z);
  m.m[1][2] = 2 * (q.y * q.z - q.w * q.x);
  m.m[2][0] = 2 * (q.x * q.z - q.w * q.y);
  m.m[2][1] = 2 * (q.y * q.z + q.w * q.x);
  m.m[2][2] = 1 - 2 * (q.x * q.x + q.y * q.y);
  return m;
}

Quat quaternion(const Mat3 &r) {
  const auto &m = r.m;
  double trace = m[0][0] + m[1][1] + m[2][2];
  Quat q;
  if (trace > 0) {
    double s = 2 * std::sqrt(trace + 1);
    q = {s / 4, (m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s};
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    double s = 2 * std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]);
    q = {(m[2][1] - m[1][2]) / s, s / 4, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s};
  } else if (m[1][1] > m[2][2]) {
    double s = 2 * std::sqrt(1 + m[1][1] - m[0][0] - m[2][2]);
    q = {(m[0][2] - m[2][0]) / s, (m[0][1] + m[1][0]) / s, s / 4, (m[1][2] + m[2][1]) / s};
  } else {
    double s = 2 * std::sqrt(1 + m[2][2] - m[0][0] - m[1][1]);
    q = {(m[1][0] - m[0][1]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, s / 4};
  }
  return normalised(q);
}

// The orientation's rate and the angular acceleration (Euler's equations).
struct Spin {
  Quat q;
  VECTOR3 w;
};
Spin spin_rate(const Spin &s, VECTOR3 inertia, VECTOR3 torque) {
  VECTOR3 l{inertia.x * s.w.x, inertia.y * s.w.y, inertia.z * s.w.z};
  VECTOR3 t = torque - cross(s.w, l);
  return {scaled(product(s.q, Quat{0, s.w.x, s.w.y, s.w.z}), 0.5),
          {t.x / inertia.x, t.y / inertia.y, t.z / inertia.z}};
}
Spin advanced(const Spin &s, const Spin &rate, double h) {
  return {sum(s.q, rate.q, h), s.w + rate.w * h};
}

// The body's air turns with it: the air's velocity at r relative to the body's centre.
VECTOR3 air_velocity(const Body &b, VECTOR3 r) {
  double w = b.rotation_period != 0 ? kTwoPi / b.rotation_period : 0;
  return {-w * r.z, 0, w * r.x};  // (0, -w, 0) x r: the surface turns from +x toward +z
}

double density(const Body *b, VECTOR3 r) {
  return b && b->atmosphere ? standard_density(length(r) - b->radius) : 0;
}

// Drag along each vessel axis against that axis's airflow, from its drag coefficient (the
// positive-z one when the vessel moves forward through the air, the negative-z one when it
// moves backward) and its cross section; lift from the lift function's coefficient at the
// angle of attack, across the airflow in the vessel's y-z plane, on the cross section in y.
VECTOR3 aerodynamic_force(World::Impl &w, Vessel &v, double rho, VECTOR3 airspeed) {
  const Setup &s = v.setup;
  double q = 0.5 * rho * length(airspeed);
  double cw_z = airspeed.z > 0 ? s.cw[0] : s.cw[1];
  VECTOR3 force{-q * airspeed.x * coefficient(s.cw[2]) * coefficient(s.cross_sections.x),
                -q * airspeed.y * coefficient(s.cw[3]) * coefficient(s.cross_sections.y),
                -q * airspeed.z * coefficient(cw_z) * coefficient(s.cross_sections.z)};
  if (s.lift) {
    double aoa = std::atan2(-airspeed.y, airspeed.z);
    double cl = s.lift(aoa);
    if (!std::isfinite(cl)) {
      w.diagnose(&v, "SetLiftCoeffFunc", "the lift function returned a value that is not finite");
      cl = 0;
    }
    double flow = airspeed.y * airspeed.y + airspeed.z * airspeed.z;
    if (flow > 0 && cl != 0)
      force = force + VECTOR3{0, airspeed.z, -airspeed.y} *
                          (0.5 * rho * std::sqrt(flow) * cl * coefficient(s.cross_sections.y));
  }
  return force;
}

// Point-mass gravity of every body at r (relative to body ref, or global without one), less
// the reference body's own acceleration. Inside a body its field falls off as in a uniform
// sphere, so that a path through it stays finite until the touchdown catches it.
VECTOR3 gravity(const World::Impl &w, int ref, VECTOR3 r, const std::vector<BodyMotion> &bm) {
  VECTOR3 a{0, 0, 0};
  for (std::size_t k = 0; k < bm.size(); ++k) {
    const Body &b = *w.registry.bodies()[k];
    VECTOR3 d = static_cast<int>(k) == ref ? -r
                : ref >= 0                 ? (bm[k].pos - bm[ref].pos) - r
                                           : bm[k].pos - r;
    double dist = length(d);
    if (dist == 0) continue;
    double inner = std::max(dist, b.radius);
    a = a + d * (b.gm() / (inner * inner * inner));
  }
  return ref >= 0 ? a - bm[ref].acc : a;
}

}  // namespace

Drive run_engines(Vessel &v, double dt) {
  Drive d;
  d.m0 = v.mass();
  auto flow_rate = [&](const Thruster &t) {
    const Propellant &p = v.propellants[t.propellant];
    return t.level * t.max_thrust / (t.isp * (p.efficiency > 0 ? p.efficiency : 1));
  };
  auto flows = [](const Thruster &t) {
    return t.level > 0 && t.max_thrust > 0 && t.isp > 0 && t.propellant >= 0;
  };
  std::vector<double> demand(v.propellants.size(), 0.0);
  for (const Thruster &t : v.thrusters)
    if (flows(t)) demand[t.propellant] += flow_rate(t) * dt;
  for (const Thruster &t : v.thrusters) {
    if (!(t.level > 0 && t.max_thrust > 0) || t.propellant < 0 || !finite(t.pos) || !finite(t.dir))
      continue;
    const Propellant &p = v.propellants[t.propellant];
    double need = demand[t.propellant];
    double share = !(p.mass > 0) ? 0 : need > p.mass ? p.mass / need : 1;
    VECTOR3 f = unit(t.dir) * (t.level * t.max_thrust * share);
    d.force = d.force + f;
    d.torque = d.torque + cross(t.pos, f);
  }
  for (const Thruster &t : v.thrusters) {
    if (!flows(t)) continue;
    Propellant &p = v.propellants[t.propellant];
    p.mass = std::fmax(0.0, p.mass - flow_rate(t) * dt);
  }
  d.m1 = v.mass();
  return d;
}

FrameBodies::FrameBodies(const World::Impl &w, double t0_, double dt_) : t0(t0_), dt(dt_), w_(w) {
  w.bodies_at(t0, start_);
  w.bodies_at(t0 + dt / 2, middle_);
  w.bodies_at(t0 + dt, end_);
}

const std::vector<BodyMotion> &FrameBodies::at(double tau) {
  if (tau == 0) return start_;
  if (tau == dt / 2) return middle_;
  if (tau == dt) return end_;
  w_.bodies_at(t0 + tau, other_);
  return other_;
}

std::optional<Contact> fly(World::Impl &w, Vessel &v, const Drive &drive, FrameBodies &bodies) {
  VesselState &s = v.state;
  if (!finite(s.rpos) || !finite(s.rvel)) return std::nullopt;  // nowhere to fly from
  const double dt = bodies.dt;
  const int ref = w.body_index(s.ref);
  const double mass = 0.5 * (drive.m0 + drive.m1);
  const double rho0 = density(s.ref, s.rpos);

  // Rotation over the whole frame.
  const Mat3 r0 = s.orientation;
  const Quat q0 = quaternion(r0);
  Quat q1 = q0;
  const VECTOR3 inertia = v.setup.pmi * mass;
  const bool turning = length(s.vrot) > 0 || length(drive.torque) > 0;
  if (turning && inertia.x > 0 && inertia.y > 0 && inertia.z > 0 && finite(s.vrot)) {
    VECTOR3 alpha{drive.torque.x / inertia.x, drive.torque.y / inertia.y,
                  drive.torque.z / inertia.z};
    double turn = (length(s.vrot) + length(alpha) * dt) * dt;
    int n = step_count(turn / kMaxTurnPerStep, kMaxRotationSteps);
    double h = dt / n;
    Spin x{q0, s.vrot};
    for (int i = 0; i < n; ++i) {
      Spin k1 = spin_rate(x, inertia, drive.torque);
      Spin k2 = spin_rate(advanced(x, k1, h / 2), inertia, drive.torque);
      Spin k3 = spin_rate(advanced(x, k2, h / 2), inertia, drive.torque);
      Spin k4 = spin_rate(advanced(x, k3, h), inertia, drive.torque);
      Quat dq = sum(sum(sum(k1.q, k2.q, 2), k3.q, 2), k4.q, 1);
      x.q = normalised(sum(x.q, dq, h / 6));
      x.w = x.w + (k1.w + k2.w * 2 + k3.w * 2 + k4.w) * (h / 6);
    }
    q1 = x.q;
    s.vrot = x.w;
  }
  if (rho0 > 0) {  // rotational drag: each axis decays in proportion to the air's density
    double f = rho0 / kSeaLevelDensity * dt;
    s.vrot = {s.vrot.x * std::exp(-coefficient(v.setup.rot_drag.x) * f),
              s.vrot.y * std::exp(-coefficient(v.setup.rot_drag.y) * f),
              s.vrot.z * std::exp(-coefficient(v.setup.rot_drag.z) * f)};
  }
  const bool rotated = q1.w != q0.w || q1.x != q0.x || q1.y != q0.y || q1.z != q0.z;
  const Mat3 r1 = rotated ? matrix(q1) : r0;
  auto orientation = [&](double tau) -> Mat3 {
    if (!rotated || tau == 0) return r0;
    if (tau == dt) return r1;
    double f = tau / dt;
    double sign = q0.w * q1.w + q0.x * q1.x + q0.y * q1.y + q0.z * q1.z < 0 ? -1 : 1;
    return matrix(normalised(sum(scaled(q0, 1 - f), q1, f * sign)));
  };

  // Translation.
  auto acceleration = [&](double tau, VECTOR3 r, VECTOR3 u) {
    const std::vector<BodyMotion> &bm = bodies.at(tau);
    VECTOR3 a = gravity(w, ref, r, bm);
    double m = drive.m0 + (drive.m1 - drive.m0) * (tau / dt);
    if (!(m > 0)) return a;
    double rho = density(s.ref, r);
    VECTOR3 f = drive.force;
    Mat3 rot = orientation(tau);
    if (rho > 0)
      f = f + aerodynamic_force(w, v, rho, rot.transposed() * (u - air_velocity(*s.ref, r)));
    return a + rot * f / m;
  };

  int substeps = 1;
  if (rho0 > 0 && std::min(drive.m0, drive.m1) > 0) {
    const Setup &st = v.setup;
    double area = std::max({coefficient(st.cw[0]) * coefficient(st.cross_sections.z),
                            coefficient(st.cw[1]) * coefficient(st.cross_sections.z),
                            coefficient(st.cw[2]) * coefficient(st.cross_sections.x),
                            coefficient(st.cw[3]) * coefficient(st.cross_sections.y)});
    // How fast the drag alone would change the airspeed, per second.
    double rate =
        rho0 * length(s.rvel - air_velocity(*s.ref, s.rpos)) * area / std::min(drive.m0, drive.m1);
    substeps = step_count(rate * dt, kMaxSubsteps);
  }
  const double h = dt / substeps;

  // Offsets from every body's centre, for the touchdown test.
  auto offsets = [&](double tau, VECTOR3 r, std::vector<VECTOR3> &out) {
    const std::vector<BodyMotion> &bm = bodies.at(tau);
    out.resize(bm.size());
    for (std::size_t k = 0; k < bm.size(); ++k)
      out[k] = static_cast<int>(k) == ref ? r
               : ref >= 0                 ? r + (bm[ref].pos - bm[k].pos)
                                          : r - bm[k].pos;
  };
  std::vector<VECTOR3> before, after;

  VECTOR3 r = s.rpos, u = s.rvel;
  for (int i = 0; i < substeps; ++i) {
    double tau = h * i;
    double mid = tau + h / 2;
    double end = i == substeps - 1 ? dt : tau + h;
    VECTOR3 a1 = acceleration(tau, r, u);
    VECTOR3 r2 = r + u * (h / 2), u2 = u + a1 * (h / 2);
    VECTOR3 a2 = acceleration(mid, r2, u2);
    VECTOR3 r3 = r + u2 * (h / 2), u3 = u + a2 * (h / 2);
    VECTOR3 a3 = acceleration(mid, r3, u3);
    VECTOR3 r4 = r + u3 * h, u4 = u + a3 * h;
    VECTOR3 a4 = acceleration(end, r4, u4);
    VECTOR3 r_next = r + (u + u2 * 2 + u3 * 2 + u4) * (h / 6);
    VECTOR3 u_next = u + (a1 + a2 * 2 + a3 * 2 + a4) * (h / 6);

    // The whole segment of the step is tested against every surface, so that no speed
    // carries a vessel through one.
    offsets(tau, r, before);
    offsets(end, r_next, after);
    std::optional<Contact> contact;
    double first = 2;
    for (std::size_t k = 0; k < before.size(); ++k) {
      Body &b = *w.registry.bodies()[k];
      std::optional<double> f = entry_fraction(before[k], after[k], contact_radius(v, b));
      if (!f || *f >= first) continue;
      first = *f;
      contact = Contact{&b, before[k] + (after[k] - before[k]) * first, tau + first * (end - tau),
                        Mat3{}};
    }
    if (contact) {
      contact->orientation = orientation(contact->tau);
      s.orientation = r1;
      return contact;
    }
    r = r_next;
    u = u_next;
  }
  s.rpos = r;
  s.rvel = u;
  s.orientation = r1;
  return std::nullopt;
}

}  // namespace vk::host
