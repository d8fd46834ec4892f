// A vessel in flight over one step.
//
// The state (position and velocity relative to the reference body, orientation as a unit
// quaternion, angular velocity in the vessel frame) is integrated as one with the classical
// fourth-order Runge-Kutta scheme in the frame of the reference body: gravity there is the
// pull of every body on the vessel less their pull on the reference body's centre, so that
// the other bodies act on an orbit about it by their tides, whichever model moves the bodies.
// Each stage sums the loads anew: the thrust, and while the vessel is in air the aerodynamic
// force and moments and the rotational drag, so that the lift function is asked at every
// stage. Rotation follows Euler's equations with the principal moments of inertia times the
// mass at that instant. A step is split into substeps where one would not follow the motion:
// in dense air, when the drag would change the airspeed too fast, when the air's moments or
// damping are stiff, or when the vessel turns far.
#include <algorithm>
#include <cmath>

#include "host/physics/flight.h"

namespace vk::host {

namespace {

constexpr int kMaxSubsteps = 1000;
constexpr int kMaxTurnSubsteps = 64;
constexpr double kMaxTurnPerStep = 0.2;  // rad
// Largest share of the air's damping rate and of its oscillation's angular frequency that one
// substep may span.
constexpr double kMaxDampingPerStep = 0.5;
constexpr double kMaxSwingPerStep = 0.2;

bool finite(VECTOR3 a) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}
double coefficient(double x) {
  return std::isfinite(x) && x > 0 ? x : 0;
}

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
// Between a (f = 0) and b (f = 1) the short way round.
Quat blend(Quat a, Quat b, double f) {
  double sign = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z < 0 ? -1 : 1;
  return normalised(sum(scaled(a, 1 - f), b, f * sign));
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

// The integrated state, and its rate of change.
struct Motion {
  VECTOR3 r, u;  // position and velocity relative to the reference body
  Quat q;        // vessel frame to global axes
  VECTOR3 w;     // angular velocity, vessel frame
};
Motion advanced(const Motion &x, const Motion &rate, double h) {
  return {x.r + rate.r * h, x.u + rate.u * h, sum(x.q, rate.q, h), x.w + rate.w * h};
}

}  // namespace

void FrameBodies::place(Moment &m, double tau, const std::vector<BodyMotion> *known) {
  m.tau = tau;
  if (known)
    m.bodies = *known;
  else
    ephemeris().at(t0_ + tau, m.bodies, scratch_);
  m.pulled.assign(m.bodies.size(), 0);
  m.pull.resize(m.bodies.size());
}

void FrameBodies::begin(const Ephemeris &ephemeris, double t0, double dt,
                        const std::vector<BodyMotion> *start) {
  bodies_ = &ephemeris.bodies;
  start_mjd_ = ephemeris.start_mjd;
  motion_ = ephemeris.motion;
  t0_ = t0;
  dt_ = dt;
  for (Moment &o : other_) o.tau = -1;
  place(start_, 0, start);
  place(middle_, dt / 2);
  place(end_, dt);
}

FrameBodies::Moment &FrameBodies::moment(double tau) {
  if (tau == 0) return start_;
  if (tau == dt_ / 2) return middle_;
  if (tau == dt_) return end_;
  for (Moment &o : other_)
    if (o.tau == tau) return o;
  Moment &o = other_[newer_ ^= 1];
  place(o, tau);
  return o;
}

const std::vector<BodyMotion> &FrameBodies::at(double tau) {
  return moment(tau).bodies;
}

VECTOR3 FrameBodies::pull_on(Moment &m, std::size_t k) {
  if (!m.pulled[k]) {
    // At the centre the body's own field is nought: what is left is the others'.
    m.pull[k] = host::gravity(*bodies_, m.bodies, static_cast<int>(k), {0, 0, 0});
    m.pulled[k] = 1;
  }
  return m.pull[k];
}

VECTOR3 FrameBodies::gravity(int ref, VECTOR3 r, double tau) {
  Moment &m = moment(tau);
  const VECTOR3 field = host::gravity(*bodies_, m.bodies, ref, r);
  if (ref < 0) return field;
  const auto k = static_cast<std::size_t>(ref);
  if (&m == &start_ || &m == &middle_ || &m == &end_) return field - pull_on(m, k);
  // At a vessel's own substep times the pull on the centre, which changes at the pace of the
  // bodies' orbits, is the parabola through its values at the step's three times.
  const double x = tau / dt_;
  return field -
         (pull_on(start_, k) * (2 * (x - 0.5) * (x - 1)) +
          pull_on(middle_, k) * (-4 * x * (x - 1)) + pull_on(end_, k) * (2 * x * (x - 0.5)));
}

FlightResult fly(const FlightInput &in, FrameBodies &bodies) {
  FlightResult out;
  out.state = in.state;
  const FlightState &s = in.state;
  if (!finite(s.rpos) || !finite(s.rvel)) return out;  // nowhere to fly from
  const double dt = bodies.dt();
  const Bodies &list = bodies.bodies();
  const int ref = in.ref;
  const Body *body = ref >= 0 ? list[ref].get() : nullptr;
  const Airframe &af = in.airframe;
  const Burn &burn = in.burn;
  const Mat3 r0 = s.orientation;
  const Quat q0 = quaternion(r0);
  const VECTOR3 pmi = af.pmi;
  // Without positive moments of inertia, a finite spin and a mass the vessel does not turn.
  const bool turns =
      pmi.x > 0 && pmi.y > 0 && pmi.z > 0 && finite(s.vrot) && std::min(burn.m0, burn.m1) > 0;
  auto density = [&](VECTOR3 r) {
    return body ? body->atmosphere.density(length(r) - body->radius) : 0.0;
  };
  // The orientation exactly as given until the vessel turns.
  auto orientation = [&](Quat q) { return q == q0 ? r0 : matrix(q); };

  // The loads' acceleration over a substep's four evaluations, each with its weight.
  VECTOR3 pushes{0, 0, 0};
  auto rate = [&](double tau, const Motion &x, double weight) {
    Motion d{x.u, bodies.gravity(ref, x.r, tau), {0, 0, 0, 0}, {0, 0, 0}};
    double m = burn.m0 + (burn.m1 - burn.m0) * (tau / dt);
    if (!(m > 0)) return d;
    const Mat3 rot = orientation(x.q);
    Load load{burn.force, burn.torque};
    double rho = density(x.r);
    if (rho > 0) {
      Airflow air{rho, rot.transposed() * (x.u - body->surface_velocity(x.r))};
      load = load + aerodynamics(af, air, out.lift_faults) + rotational_drag(af, air, x.w);
    }
    const VECTOR3 push = rot * load.force / m;
    d.u = d.u + push;
    pushes = pushes + push * weight;
    if (turns) {
      if (!s.turn_held) {
        const VECTOR3 inertia = pmi * m;
        const VECTOR3 l{inertia.x * x.w.x, inertia.y * x.w.y, inertia.z * x.w.z};
        const VECTOR3 t = load.torque - cross(x.w, l);
        d.w = {t.x / inertia.x, t.y / inertia.y, t.z / inertia.z};
      }
      d.q = scaled(product(x.q, Quat{0, x.w.x, x.w.y, x.w.z}), 0.5);
    }
    return d;
  };

  // How many substeps the step needs.
  int substeps = 1;
  const double m_min = std::min(burn.m0, burn.m1);
  const double rho0 = density(s.rpos);
  if (rho0 > 0 && m_min > 0) {
    const VECTOR3 air = s.rvel - body->surface_velocity(s.rpos);
    const VECTOR3 cs{coefficient(af.cross_sections.x), coefficient(af.cross_sections.y),
                     coefficient(af.cross_sections.z)};
    double area = std::max({coefficient(af.cw[0]) * cs.z, coefficient(af.cw[1]) * cs.z,
                            coefficient(af.cw[2]) * cs.x, coefficient(af.cw[3]) * cs.y});
    // How fast the drag alone would change the airspeed, per second.
    double rate_drag = rho0 * length(air) * area / m_min;
    double need = rate_drag * dt;
    if (turns) {
      // The air's damping rate and the angular frequency of its swing toward the airflow.
      const double l = coefficient(af.size), speed = length(air);
      const double inertia = std::min({pmi.x, pmi.y, pmi.z}) * m_min;
      double damping = std::max({coefficient(af.rot_drag.x), coefficient(af.rot_drag.y),
                                 coefficient(af.rot_drag.z)}) *
                       0.5 * rho0 * l * l * l * l * (speed + l * length(s.vrot)) / inertia;
      double moment = std::max(coefficient(af.pitch_moment_scale) * cs.y,
                               coefficient(af.bank_moment_scale) * cs.x);
      double swing = std::sqrt(moment * 0.5 * rho0 * speed * speed * l / inertia);
      need = std::max({need, damping * dt / kMaxDampingPerStep, swing * dt / kMaxSwingPerStep});
    }
    if (std::isfinite(need))
      substeps = static_cast<int>(std::clamp(std::ceil(need), 1.0, double{kMaxSubsteps}));
  }
  if (turns && (length(s.vrot) > 0 || length(burn.torque) > 0)) {
    const VECTOR3 inertia = pmi * (0.5 * (burn.m0 + burn.m1));
    VECTOR3 alpha{burn.torque.x / inertia.x, burn.torque.y / inertia.y, burn.torque.z / inertia.z};
    double turn = (length(s.vrot) + length(alpha) * dt) * dt;
    if (std::isfinite(turn))
      // Clamped as a double: a huge turn does not fit an int.
      substeps = std::max(substeps, static_cast<int>(std::clamp(std::ceil(turn / kMaxTurnPerStep),
                                                                1.0, double{kMaxTurnSubsteps})));
  }
  const double h = dt / substeps;

  // Offsets and velocities from every body's centre, for the touchdown test.
  auto relative = [&](const std::vector<BodyMotion> &bm, std::size_t k, VECTOR3 r,
                      VECTOR3 u) -> std::pair<VECTOR3, VECTOR3> {
    if (static_cast<int>(k) == ref) return {r, u};
    if (ref >= 0) return {r + (bm[ref].pos - bm[k].pos), u + (bm[ref].vel - bm[k].vel)};
    return {r - bm[k].pos, u - bm[k].vel};
  };

  Motion x{s.rpos, s.rvel, q0, s.vrot};
  VECTOR3 pushed{0, 0, 0};  // the loads' change of velocity so far
  double flown = 0;
  for (int i = 0; i < substeps; ++i) {
    double tau = h * i;
    double mid = tau + h / 2;
    double end = i == substeps - 1 ? dt : tau + h;
    pushes = {0, 0, 0};
    Motion k1 = rate(tau, x, 1);
    Motion k2 = rate(mid, advanced(x, k1, h / 2), 2);
    Motion k3 = rate(mid, advanced(x, k2, h / 2), 2);
    Motion k4 = rate(end, advanced(x, k3, h), 1);
    Motion next;
    next.r = x.r + (x.u + k2.r * 2 + k3.r * 2 + k4.r) * (h / 6);
    next.u = x.u + (k1.u + k2.u * 2 + k3.u * 2 + k4.u) * (h / 6);
    next.q = sum(x.q, sum(sum(sum(k1.q, k2.q, 2), k3.q, 2), k4.q, 1), h / 6);
    if (!(next.q == x.q)) next.q = normalised(next.q);
    next.w = x.w + (k1.w + k2.w * 2 + k3.w * 2 + k4.w) * (h / 6);

    // The whole segment of the step is tested against every surface, so that no speed
    // carries a vessel through one.
    const std::vector<BodyMotion> &before = bodies.at(tau), &after = bodies.at(end);
    double first = 2;
    for (std::size_t k = 0; k < list.size(); ++k) {
      VECTOR3 a = relative(before, k, x.r, x.u).first;
      VECTOR3 b = relative(after, k, next.r, next.u).first;
      std::optional<double> f = entry_fraction(a, b, contact_radius(af.cog_elev, *list[k]));
      if (!f || *f >= first) continue;
      first = *f;
      Contact c;
      c.body = static_cast<int>(k);
      c.offset = a + (b - a) * first;
      c.vel = relative(before, k, x.r, x.u + (next.u - x.u) * first).second;
      c.tau = tau + first * (end - tau);
      c.orientation = next.q == x.q ? orientation(x.q) : matrix(blend(x.q, next.q, first));
      out.contact = c;
    }
    const double span = out.contact ? out.contact->tau - tau : end - tau;
    pushed = pushed + pushes * (span / 6);
    flown += span;
    x = next;
    if (out.contact) break;
  }
  if (flown > 0) out.specific_force = pushed / flown;
  out.state.rpos = x.r;
  out.state.rvel = x.u;
  out.state.orientation = orientation(x.q);
  out.state.vrot = x.w;
  return out;
}

}  // namespace vk::host
