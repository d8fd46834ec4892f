// A vessel in flight over one step: a list of contributors and one stepper.
//
// Each contributor gives its part of the state's rate of change at any state: a field (an
// acceleration in global axes: the gravity of the bodies) or a load (a force and a torque in
// the vessel frame: thrust, the air's force and moments, the air's resistance to turning),
// and how stiff it is there, which bounds the substeps that follow it. The stepper integrates
// the state (position and velocity relative to the reference body, orientation as a unit
// quaternion, angular velocity in the vessel frame) with the classical fourth-order
// Runge-Kutta scheme from their sum, in the frame of the reference body, and ends the step
// where the path first meets a surface. Rotation follows Euler's equations with the principal
// moments of inertia times the mass at that instant.
//
// A step is split into substeps as the contributors' stiffness at its start asks, and split
// finer along the way where a substep would outrun the stiffness it meets: in air that the
// vessel gains speed into, near a body it falls toward. A vessel with no load but gravity and
// no spin is stepped in translation alone, and skips the surfaces' tests while no surface
// lies within its reach.
#include <algorithm>
#include <cmath>

#include "host/physics/flight.h"

namespace vk::host {

namespace {

// The substeps the stiffness at a step's start may ask for: the air's, and the turn's.
constexpr int kMaxAirSubsteps = 1000;
constexpr int kMaxTurnSubsteps = 64;
constexpr double kMaxTurnPerStep = 0.2;  // rad
// Largest angle of an orbit, about the reference body or of the reference body about the
// others, that one substep may span, rad.
constexpr double kMaxOrbitPerStep = kTwoPi / 32;
// How far a substep may outrun the stiffness it meets (its length over the longest one the
// stiffness allows) before the rest of the step is split finer; the scheme stays stable on a
// decay up to 2.78 times its time constant.
constexpr double kStiffnessSlack = 1.5;
// Substeps of one step in all, however stiff its contributors.
constexpr double kMaxSubsteps = 2e4;
// The stiffness is followed only in states a vessel can hold: below the speed of light, and
// spinning slower than this (a scenario holds 3600 degrees per second about each axis), rad/s.
constexpr double kMaxFollowedSpin = 1000 * kTwoPi;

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

// ---- the states the stepper integrates, each with its rate of change of the same shape

// The whole motion.
struct Motion {
  VECTOR3 r, u;  // position and velocity relative to the reference body
  Quat q;        // vessel frame to global axes
  VECTOR3 w;     // angular velocity, vessel frame
};
Motion advanced(const Motion &x, const Motion &rate, double h) {
  return {x.r + rate.r * h, x.u + rate.u * h, sum(x.q, rate.q, h), x.w + rate.w * h};
}
// x + (k1 + 2 k2 + 2 k3 + k4) h / 6, the orientation kept a unit quaternion.
Motion combined(const Motion &x, const Motion (&k)[4], double h) {
  Motion n;
  n.r = x.r + (k[0].r + k[1].r * 2 + k[2].r * 2 + k[3].r) * (h / 6);
  n.u = x.u + (k[0].u + k[1].u * 2 + k[2].u * 2 + k[3].u) * (h / 6);
  n.q = sum(x.q, sum(sum(sum(k[0].q, k[1].q, 2), k[2].q, 2), k[3].q, 1), h / 6);
  if (!(n.q == x.q)) n.q = normalised(n.q);
  n.w = x.w + (k[0].w + k[1].w * 2 + k[2].w * 2 + k[3].w) * (h / 6);
  return n;
}

// Translation alone, for a vessel that does not turn.
struct Translation {
  VECTOR3 r, u;
};
Translation advanced(const Translation &x, const Translation &rate, double h) {
  return {x.r + rate.r * h, x.u + rate.u * h};
}
Translation combined(const Translation &x, const Translation (&k)[4], double h) {
  return {x.r + (k[0].r + k[1].r * 2 + k[2].r * 2 + k[3].r) * (h / 6),
          x.u + (k[0].u + k[1].u * 2 + k[2].u * 2 + k[3].u) * (h / 6)};
}

// ---- the stepper

// The longest substep from a state that a stiffness allows, the speed growing by at most
// `gain` m/s^2 over it: the root of h (rest + per_speed (speed + gain h)) = 1.
double longest_substep(Stiffness s, double speed, double gain) {
  const double b = s.rest + s.per_speed * speed, a = s.per_speed * gain;
  if (!(b > 0) && !(a > 0)) return INFINITY;
  return 2 / (b + std::sqrt(b * b + 4 * a));
}

// Integrates a state over a step of dt from tau = 0, in `substeps` equal substeps at first.
// The flight f gives:
//   rate(tau, x, weight): the state's rate of change at tau (weight is the evaluation's share
//     of the substep's mean: 1, 2, 2, 1);
//   longest(x): the longest substep its stiffness allows from x; where a substep would be
//     longer by more than the slack, the rest of the step is split finer (only while
//     `checked`: a step whose substeps lie far within the stiffness at its start stays as it
//     was split);
//   event(tau, end, x, next): the fraction of the substep from x at tau to next at end at
//     which the step ends, or a value above 1 for none;
//   flown(tau, span): the substep from tau done over span seconds, its last if it ended at an
//     event.
// Returns the state at the step's end or at its event, the event's fraction in `ended`.
template <class State, class Flight>
State integrate(State x, double dt, double substeps, bool checked, Flight &f, double &ended) {
  double base = 0, h = dt / substeps, taken = 0;
  ended = 2;
  for (double j = 0; j < substeps; ++j, ++taken) {
    const double tau = base + h * j;
    if (checked && taken < kMaxSubsteps) {
      const double longest = f.longest(x);
      if (h > kStiffnessSlack * longest) {
        base = tau;
        substeps = std::clamp(std::ceil((dt - tau) / longest), 1.0, kMaxSubsteps - taken);
        h = (dt - tau) / substeps;
        j = 0;
      }
    }
    const double end = j == substeps - 1 ? dt : tau + h, mid = tau + h / 2;
    State k[4];
    k[0] = f.rate(tau, x, 1);
    k[1] = f.rate(mid, advanced(x, k[0], h / 2), 2);
    k[2] = f.rate(mid, advanced(x, k[1], h / 2), 2);
    k[3] = f.rate(end, advanced(x, k[2], h), 1);
    const State next = combined(x, k, h);
    const double at = f.event(tau, end, x, next);
    const bool event = at <= 1;
    f.flown(tau, event ? at * (end - tau) : end - tau);
    if (event) {
      ended = at;
      return next;
    }
    x = next;
  }
  return x;
}

}  // namespace

bool above_air(const FlightInput &in, const Body *body, double dt) {
  if (!body) return true;
  const double ceiling = body->atmosphere.ceiling();
  if (ceiling == -INFINITY) return true;
  const double m = std::min(in.burn.m0, in.burn.m1), r = body->radius;
  const double thrust = length(in.burn.force);
  const double pull = (thrust > 0 ? thrust / m : 0) + 2 * body->gm() / (r * r) + 1;
  const double reach = length(in.state.rvel) * dt + pull * dt * dt;
  return length(in.state.rpos) - r - reach > ceiling;  // false for any NaN
}

namespace {

// The angular rate of the orbit at r about a body, rad/s: its point-mass field's own rate,
// the field inside it taken at its surface.
double orbit_rate(const Body &b, VECTOR3 r) {
  const double d = std::max(length(r), b.radius);
  return std::sqrt(b.gm() / (d * d * d));
}

// Offsets and velocities from every body's centre, for the touchdown test.
std::pair<VECTOR3, VECTOR3> relative(const std::vector<BodyMotion> &bm, std::size_t k, int ref,
                                     VECTOR3 r, VECTOR3 u) {
  if (static_cast<int>(k) == ref) return {r, u};
  if (ref >= 0) return {r + (bm[ref].pos - bm[k].pos), u + (bm[ref].vel - bm[k].vel)};
  return {r - bm[k].pos, u - bm[k].vel};
}

// The touchdown test of one substep: the whole segment from (r0 at tau) to (r1 at end) is
// tested against every surface, so that no speed carries a vessel through one. Returns the
// fraction of the segment at the first contact (above 1 for none), filling `contact`.
double first_contact(FrameBodies &bodies, int ref, double cog_elev, double tau, double end,
                     VECTOR3 r0, VECTOR3 u0, VECTOR3 r1, VECTOR3 u1,
                     std::optional<Contact> &contact) {
  const Bodies &list = bodies.bodies();
  const std::vector<BodyMotion> &before = bodies.at(tau), &after = bodies.at(end);
  double first = 2;
  for (std::size_t k = 0; k < list.size(); ++k) {
    VECTOR3 a = relative(before, k, ref, r0, u0).first;
    VECTOR3 b = relative(after, k, ref, r1, u1).first;
    std::optional<double> f = entry_fraction(a, b, contact_radius(cog_elev, *list[k]));
    if (!f || *f >= first) continue;
    first = *f;
    Contact c;
    c.body = static_cast<int>(k);
    c.offset = a + (b - a) * first;
    c.vel = relative(before, k, ref, r0, u0 + (u1 - u0) * first).second;
    c.tau = tau + first * (end - tau);
    contact = c;
  }
  return first;
}

}  // namespace

bool clear_of_every_surface(const FrameBodies &bodies, int ref, double cog_elev, VECTOR3 r,
                            VECTOR3 u) {
  const Bodies &list = bodies.bodies();
  const std::vector<BodyMotion> &now = bodies.start();
  const double pull = bodies.strongest_pull(), dt = bodies.dt();
  for (std::size_t k = 0; k < list.size(); ++k) {
    const auto [a, v] = relative(now, k, ref, r, u);
    const double reach = length(v) * dt + pull * dt * dt;
    if (!(length(a) - reach > contact_radius(cog_elev, *list[k]))) return false;
  }
  return true;
}

bool clear_of_surfaces(const FrameBodies &bodies, int ref, double cog_elev, VECTOR3 r, VECTOR3 u) {
  if (ref >= 0) {
    // Every other body's contact sphere lies beyond the gap's bound less the vessel's
    // distance from the centre of body ref, its reach and its centre of gravity's elevation:
    // where that is positive, body ref's own test is the whole answer.
    const double pull = bodies.strongest_pull(), dt = bodies.dt();
    const double rho = length(r), reach = length(u) * dt + pull * dt * dt;
    const double cog = cog_elev > 0 ? cog_elev : 0;
    if (bodies.gaps(ref).clear - (rho + reach) * (1 + kGapRounding) - cog > 0)
      return length(r) - reach > contact_radius(cog_elev, *bodies.bodies()[ref]);
  }
  return clear_of_every_surface(bodies, ref, cog_elev, r, u);
}

int nearest_body(const FrameBodies &bodies, int ref, FlightState &s) {
  if (ref >= 0) {
    // Body ref stays the nearest while the vessel's height over it is less than the least
    // height over any other body can be: the gap's bound less its distance from the centre.
    const double rho = length(s.rpos);
    if (2 * rho * (1 + kGapRounding) - bodies.bodies()[ref]->radius < bodies.gaps(ref).surface)
      return ref;
  }
  return nearest_body(bodies.bodies(), bodies.start(), ref, s);
}

const FrameBodies::Gaps &FrameBodies::gaps(int ref) const {
  const auto k = static_cast<std::size_t>(ref);
  if (!gapped_[k]) {
    const std::vector<BodyMotion> &now = start_.bodies;
    Gaps g{INFINITY, INFINITY};
    bool number = true;
    for (std::size_t i = 0; i < now.size(); ++i) {
      if (i == k) continue;
      const double d = length(now[i].pos - now[k].pos) * (1 - kGapRounding);
      const double w = length(now[i].vel - now[k].vel) * (1 + kGapRounding);
      const double radius = (*bodies_)[i]->radius;
      const double surface = d - radius - 1, clear = d - w * dt_ - radius - 1;
      number = number && !std::isnan(surface) && !std::isnan(clear);
      g.surface = std::min(g.surface, surface);
      g.clear = std::min(g.clear, clear);
    }
    if (!number) g = {NAN, NAN};
    gaps_[k] = g;
    gapped_[k] = 1;
  }
  return gaps_[k];
}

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
  tide_rate_.assign(start_.bodies.size(), -1);
  gaps_.resize(start_.bodies.size());
  gapped_.assign(start_.bodies.size(), 0);
  // A zonal term adds at most 3 J2 times its body's surface gravity (4.5 leaves room for a
  // J2 radius above the mean radius).
  strongest_pull_ = 0;
  for (const auto &b : *bodies_)
    strongest_pull_ += b->gm() / (b->radius * b->radius) * (1 + 4.5 * std::fabs(b->j2));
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

double FrameBodies::tide_rate(int ref) {
  const auto k = static_cast<std::size_t>(ref);
  if (tide_rate_[k] < 0) {
    // The fastest of the relative orbits of the body and each other body, as two point masses.
    double fastest = 0;
    const Body &b = *(*bodies_)[k];
    for (std::size_t i = 0; i < start_.bodies.size(); ++i) {
      if (i == k) continue;
      const double d = std::max(length(start_.bodies[i].pos - start_.bodies[k].pos), b.radius);
      fastest = std::max(fastest, std::sqrt(((*bodies_)[i]->gm() + b.gm()) / (d * d * d)));
    }
    tide_rate_[k] = fastest;
  }
  return tide_rate_[k];
}

VECTOR3 FrameBodies::gravity(int ref, VECTOR3 r, double tau) {
  Moment &m = moment(tau);
  const VECTOR3 field = host::gravity(*bodies_, m.bodies, ref, r);
  if (ref < 0) return field;
  return field - centre_pull(ref, tau);
}

VECTOR3 FrameBodies::centre_pull(int ref, double tau) {
  Moment &m = moment(tau);
  const auto k = static_cast<std::size_t>(ref);
  if (&m == &start_ || &m == &middle_ || &m == &end_) return pull_on(m, k);
  // Over a step that spans much of the reference body's own orbit, the pull on its centre at
  // each substep's own time.
  if (tide_rate(ref) * dt_ > kMaxOrbitPerStep) return pull_on(m, k);
  // Otherwise the pull on the centre, which changes at the pace of the bodies' orbits, is the
  // parabola through its values at the step's three times.
  const double x = tau / dt_;
  return pull_on(start_, k) * (2 * (x - 0.5) * (x - 1)) + pull_on(middle_, k) * (-4 * x * (x - 1)) +
         pull_on(end_, k) * (2 * x * (x - 0.5));
}

namespace {

// The stiffness of the stepper itself: the orbit at r about the reference body, and that
// body's orbit about the others (at the rate tide), whose pull on its centre the vessel's
// motion is taken relative to.
Stiffness orbit_stiffness(const Body *body, double tide, VECTOR3 r) {
  return {std::max(body ? orbit_rate(*body, r) : 0.0, tide) / kMaxOrbitPerStep, 0};
}

// What a flight decides at its step's start: whether the vessel turns, the loads on it, and
// the substeps its orbit asks for.
struct Outset {
  const Body *body;
  bool turns;   // with positive moments of inertia, a finite spin and a mass
  bool in_air;  // it may reach its reference body's air
  Loads loads;
  double tide;      // the rate of the reference body's fastest orbit, rad/s
  Stiffness orbit;  // the orbit's at the step's start
  double orbit_substeps;
  // Gravity alone and no turn: translation only.
  bool coasts(const FlightState &s) const { return loads.count == 0 && (!turns || zero(s.vrot)); }
  // A coast's substeps followed along the way (they are not far within its stiffness).
  bool checked(double dt) const { return dt / orbit_substeps * 4 > longest_substep(orbit, 0, 0); }
};

Outset outset(const FlightInput &in, FrameBodies &bodies) {
  const FlightState &s = in.state;
  const double dt = bodies.dt();
  const int ref = in.ref;
  Outset o;
  o.body = ref >= 0 ? bodies.bodies()[ref].get() : nullptr;
  const VECTOR3 pmi = in.airframe.pmi;
  const double m_min = std::min(in.burn.m0, in.burn.m1);
  o.turns = pmi.x > 0 && pmi.y > 0 && pmi.z > 0 && finite(s.vrot) && m_min > 0;
  o.in_air = !above_air(in, o.body, dt);
  o.loads = loads_on(Craft{in.airframe, in.burn, o.body, dt, o.turns}, o.in_air);
  o.tide = o.body ? bodies.tide_rate(ref) : 0;
  o.orbit = orbit_stiffness(o.body, o.tide, s.rpos);
  const double orbit_need = o.orbit.rest * dt;
  o.orbit_substeps =
      std::isfinite(orbit_need) ? std::clamp(std::ceil(orbit_need), 1.0, kMaxSubsteps) : 1.0;
  return o;
}

}  // namespace

namespace {

// Whether a flight of finite state that starts as `o` is a plain coast. Substeps not followed
// along the way are one (their orbit's pace times the step stays within a quarter).
bool plain(const FlightInput &in, FrameBodies &bodies, const Outset &o) {
  const FlightState &s = in.state;
  return in.ref >= 0 && o.coasts(s) && o.orbit_substeps == 1 && !o.checked(bodies.dt()) &&
         clear_of_surfaces(bodies, in.ref, in.airframe.cog_elev, s.rpos, s.rvel);
}

FlightResult fly_from(const FlightInput &in, FrameBodies &bodies, const Outset &start);

}  // namespace

bool plain_coast(const FlightInput &in, FrameBodies &bodies) {
  const FlightState &s = in.state;
  if (in.ref < 0 || !finite(s.rpos) || !finite(s.rvel)) return false;
  return plain(in, bodies, outset(in, bodies));
}

FlightResult fly(const FlightInput &in, FrameBodies &bodies) {
  const FlightState &s = in.state;
  if (!finite(s.rpos) || !finite(s.rvel)) {  // nowhere to fly from
    FlightResult out;
    out.state = s;
    return out;
  }
  return fly_from(in, bodies, outset(in, bodies));
}

std::optional<FlightResult> fly_unless_plain_coast(const FlightInput &in, FrameBodies &bodies) {
  const FlightState &s = in.state;
  if (!finite(s.rpos) || !finite(s.rvel)) return fly(in, bodies);
  const Outset start = outset(in, bodies);
  if (plain(in, bodies, start)) return std::nullopt;
  return fly_from(in, bodies, start);
}

namespace {

FlightResult fly_from(const FlightInput &in, FrameBodies &bodies, const Outset &start) {
  FlightResult out;
  out.state = in.state;
  const FlightState &s = in.state;
  const double dt = bodies.dt();
  const int ref = in.ref;
  const Body *body = start.body;
  const Airframe &af = in.airframe;
  const Burn &burn = in.burn;
  const VECTOR3 pmi = af.pmi;
  const double m_min = std::min(burn.m0, burn.m1);
  const bool turns = start.turns;
  const Craft craft{af, burn, body, dt, turns};
  const bool in_air = start.in_air;
  const Loads &loads = start.loads;

  auto orbit_stiffness = [&](VECTOR3 r) { return host::orbit_stiffness(body, start.tide, r); };
  // What the speed through the air may gain over a substep: thrust, twice the reference
  // body's surface gravity, a metre per second squared to spare.
  const double thrust = length(burn.force);
  const double gain = body ? (thrust > 0 && m_min > 0 ? thrust / m_min : 0) +
                                 2 * body->gm() / (body->radius * body->radius) + 1
                           : 0;

  auto contact_at = [&](double tau, double end, VECTOR3 r0, VECTOR3 u0, VECTOR3 r1, VECTOR3 u1) {
    return first_contact(bodies, ref, af.cog_elev, tau, end, r0, u0, r1, u1, out.contact);
  };
  const double orbit_substeps = start.orbit_substeps;

  using OrbitStiffness = decltype(orbit_stiffness);
  using ContactAt = decltype(contact_at);
  if (start.coasts(s)) {
    // Gravity alone and no turn: translation only, the orientation and spin as they were.
    struct Coast {
      FrameBodies &bodies;
      int ref;
      OrbitStiffness &stiffness;
      ContactAt &contact;
      bool clear;
      Translation rate(double tau, const Translation &x, double) {
        return {x.u, bodies.gravity(ref, x.r, tau)};
      }
      double longest(const Translation &x) {
        if (!(length(x.u) <= kSpeedOfLight)) return INFINITY;
        return longest_substep(stiffness(x.r), 0, 0);
      }
      double event(double tau, double end, const Translation &x, const Translation &n) {
        return clear ? 2 : contact(tau, end, x.r, x.u, n.r, n.u);
      }
      void flown(double, double) {}
    } coast{bodies, ref, orbit_stiffness, contact_at,
            clear_of_surfaces(bodies, ref, af.cog_elev, s.rpos, s.rvel)};
    double ended;
    const Translation x =
        integrate(Translation{s.rpos, s.rvel}, dt, orbit_substeps, start.checked(dt), coast, ended);
    std::optional<Contact> contact = out.contact;
    out = coasted(in, x.r, x.u);
    out.contact = contact;
    if (out.contact) out.contact->orientation = s.orientation;
    return out;
  }

  const Mat3 r0 = s.orientation;
  const Quat q0 = quaternion(r0);
  // The orientation exactly as given until the vessel turns.
  auto orientation = [&](Quat q) { return q == q0 ? r0 : matrix(q); };

  // The air's loads at a state: the most substeps per second any of them needs there
  // (`need`), and the longest substep they allow from there, the speed gaining `gain` over it.
  auto air_stiffness = [&](VECTOR3 r, VECTOR3 u, VECTOR3 w, double gain, double &need) {
    need = 0;
    double longest = INFINITY;
    if (!in_air || !(m_min > 0)) return longest;
    const double rho = body->atmosphere.density(length(r) - body->radius);
    if (!(rho > 0)) return longest;
    const double speed = length(u - body->surface_velocity(r));
    const StiffnessSample at{craft, rho, speed, length(w), m_min};
    for (const Contributor *c : loads) {
      const Stiffness k = c->stiffness(at);
      need = std::max(need, k.rest + k.per_speed * speed);
      longest = std::min(longest, longest_substep(k, speed, gain));
    }
    return longest;
  };
  using AirStiffness = decltype(air_stiffness);
  using Orientation = decltype(orientation);

  // The loads' acceleration over a substep's four evaluations, each with its weight, and
  // their mean over the step so far.
  VECTOR3 pushes{0, 0, 0}, pushed_dv{0, 0, 0};
  double flown_time = 0;
  struct Full {
    const FlightInput &in;
    const Craft &craft;
    const Loads &loads;
    FrameBodies &bodies;
    FlightResult &out;
    VECTOR3 &pushes, &pushed_dv;
    double &flown_time;
    Orientation &orientation;
    AirStiffness &air;
    OrbitStiffness &orbit;
    ContactAt &contact;
    double gain;

    Motion rate(double tau, const Motion &x, double weight) {
      const Burn &burn = craft.burn;
      Motion d{x.u, bodies.gravity(in.ref, x.r, tau), {0, 0, 0, 0}, {0, 0, 0}};
      double m = burn.m0 + (burn.m1 - burn.m0) * (tau / craft.dt);
      if (!(m > 0)) return d;
      const Mat3 rot = orientation(x.q);
      Load load{{0, 0, 0}, {0, 0, 0}};
      Sample s{craft, tau, x.r, x.u, x.w, m, rot, false, {}};
      for (const Contributor *c : loads) c->add(s, load, out.lift_faults);
      const VECTOR3 push = rot * load.force / m;
      d.u = d.u + push;
      pushes = pushes + push * weight;
      if (craft.turns) {
        if (!in.state.turn_held) {
          const VECTOR3 inertia = craft.airframe.pmi * m;
          const VECTOR3 l{inertia.x * x.w.x, inertia.y * x.w.y, inertia.z * x.w.z};
          const VECTOR3 t = load.torque - cross(x.w, l);
          d.w = {t.x / inertia.x, t.y / inertia.y, t.z / inertia.z};
        }
        d.q = scaled(product(x.q, Quat{0, x.w.x, x.w.y, x.w.z}), 0.5);
      }
      return d;
    }
    double longest(const Motion &x) {
      if (!(length(x.u) <= kSpeedOfLight) || !(length(x.w) <= kMaxFollowedSpin)) return INFINITY;
      double need;
      double h = std::min(air(x.r, x.u, x.w, gain, need), longest_substep(orbit(x.r), 0, 0));
      if (craft.turns) h = std::min(h, longest_substep({length(x.w) / kMaxTurnPerStep, 0}, 0, 0));
      return h;
    }
    double event(double tau, double end, const Motion &x, const Motion &n) {
      const double at = contact(tau, end, x.r, x.u, n.r, n.u);
      if (at <= 1)
        out.contact->orientation = n.q == x.q ? orientation(x.q) : matrix(blend(x.q, n.q, at));
      return at;
    }
    void flown(double, double span) {
      pushed_dv = pushed_dv + pushes * (span / 6);
      flown_time += span;
      pushes = {0, 0, 0};
    }
  } full{in,         craft,       loads,         bodies,          out,        pushes, pushed_dv,
         flown_time, orientation, air_stiffness, orbit_stiffness, contact_at, gain};

  // How many substeps the step needs at its start.
  double substeps = orbit_substeps;
  double air_rate;
  air_stiffness(s.rpos, s.rvel, s.vrot, 0, air_rate);
  const double air_need = air_rate * dt;
  if (std::isfinite(air_need))
    substeps = std::max(substeps, std::clamp(std::ceil(air_need), 1.0, double{kMaxAirSubsteps}));
  if (turns && (length(s.vrot) > 0 || length(burn.torque) > 0)) {
    const VECTOR3 inertia = pmi * (0.5 * (burn.m0 + burn.m1));
    VECTOR3 alpha{burn.torque.x / inertia.x, burn.torque.y / inertia.y, burn.torque.z / inertia.z};
    double turn = (length(s.vrot) + length(alpha) * dt) * dt;
    if (std::isfinite(turn))
      substeps = std::max(
          substeps, std::clamp(std::ceil(turn / kMaxTurnPerStep), 1.0, double{kMaxTurnSubsteps}));
  }
  // A step split far finer than its stiffness at the start asks keeps its split.
  const bool checked = dt / substeps * 4 > full.longest(Motion{s.rpos, s.rvel, q0, s.vrot});
  double ended;
  const Motion x =
      integrate(Motion{s.rpos, s.rvel, q0, s.vrot}, dt, substeps, checked, full, ended);
  if (flown_time > 0) out.specific_force = pushed_dv / flown_time;
  out.state.rpos = x.r;
  out.state.rvel = x.u;
  out.state.orientation = orientation(x.q);
  out.state.vrot = x.w;
  return out;
}

}  // namespace

}  // namespace vk::host
