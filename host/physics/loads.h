// The loads on a vessel in flight: each contributor gives a force and a torque in the vessel
// frame (x right, y up, z forward; torques about the centre of gravity, the vessel's origin),
// and the integrator sums them. Gravity acts on the centre of gravity: each body's field is
// an acceleration in global axes, which the integrator adds.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/api/types.h"
#include "host/physics/body.h"
#include "host/physics/geometry.h"
#include "host/physics/propulsion.h"

namespace vk::host {

// The vessel's make-up as the air sees it.
struct Airframe {
  double size = 1;                  // mean radius, m: the lever of the aerodynamic moments
  double cw[4] = {0, 0, 0, 0};      // drag coefficients: moving forward (+z), backward, x, y
  VECTOR3 cross_sections{1, 1, 1};  // seen along x, y and z, m^2
  VECTOR3 pmi{1, 1, 1};             // principal moments of inertia over the mass, m^2
  VECTOR3 rot_drag{0, 0, 0};        // rotational drag coefficient of each axis
  double cog_elev = 0;              // centre of gravity above the ground when landed, m
  LiftCoeffFunc lift = nullptr;     // lift coefficient at an angle of attack
  double trim_scale = 0;            // lift acts trim_scale x size behind the centre of gravity
  double pitch_moment_scale = 0;    // moment about x toward the airflow
  double bank_moment_scale = 0;     // moment about y toward the airflow
};

struct Load {
  VECTOR3 force{0, 0, 0};   // N
  VECTOR3 torque{0, 0, 0};  // N m
};
inline Load operator+(Load a, Load b) {
  return {a.force + b.force, a.torque + b.torque};
}

// A coefficient or size as the loads take it: a finite positive value, else nought (a value
// handed over as NaN or negative gives no load).
inline double coefficient(double x) {
  return std::isfinite(x) && x > 0 ? x : 0;
}

// The air as the vessel meets it.
struct Airflow {
  double density = 0;         // kg/m^3
  VECTOR3 airspeed{0, 0, 0};  // the vessel's velocity through the air, vessel frame, m/s
};

// Drag along each vessel axis against that axis's airflow, from its drag coefficient (the
// forward one when the vessel moves forward through the air, the backward one when it moves
// backward) and its cross section; lift from the lift function's coefficient at the angle of
// attack, across the airflow in the y-z plane, on the cross section seen along y, acting
// trim_scale x size behind the centre of gravity. Aerodynamic moments turn the vessel's z
// axis toward its airflow: about x, pitch_moment_scale x q x (cross section along y) x size
// x sin(angle of the airflow off z in the y-z plane), about y the same with
// bank_moment_scale and the cross section along x, q being the dynamic pressure.
// A lift function that returns no finite number counts as 0 and adds one to lift_faults.
Load aerodynamics(const Airframe &a, const Airflow &air, int &lift_faults);

// Rotational drag: about each axis a torque against the turn,
//   -rot_drag x density / 2 x size^4 x (airspeed + size x |angular velocity|) x rate,
// the air's resistance to the vessel's sides sweeping through it: linear in the rate while
// the vessel flies through the air, quadratic while it turns in still air.
Load rotational_drag(const Airframe &a, const Airflow &air, VECTOR3 vrot);

// ---- the loads as contributors to a flight: each gives its load at any state of the step
// and how stiff it is there, which bounds the substeps that follow it

// How stiff a contributor is at a state: the rate at which it changes the motion, 1/s, as
// `rest + per_speed x` the vessel's speed through the air. A substep of length h follows it
// while h times that rate stays at most 1.
struct Stiffness {
  double rest = 0;
  double per_speed = 0;
};

// What the contributors see of the vessel through the step.
struct Craft {
  const Airframe &airframe;
  const Burn &burn;
  const Body *body;  // the reference body, nullptr for none
  double dt;
  bool turns;  // with moments of inertia, a finite spin and a mass
};

// One evaluation: the state tau seconds into the step, its mass and orientation then, and
// the air there, found once for every load that asks.
struct Sample {
  const Craft &craft;
  double tau;
  const VECTOR3 &r, &u;  // relative to the reference body
  const VECTOR3 &w;      // vessel frame
  double mass;
  const Mat3 &rot;  // vessel frame to global axes

  const Airflow &air() {
    if (!found_) {
      found_ = true;
      const Body *b = craft.body;
      air_.density = b ? b->atmosphere.density(length(r) - b->radius) : 0.0;
      if (air_.density > 0) air_.airspeed = rot.transposed() * (u - b->surface_velocity(r));
    }
    return air_;
  }
  bool found_ = false;
  Airflow air_;
};

// The state a stiffness is judged at: the air's density and the speed through it.
struct StiffnessSample {
  const Craft &craft;
  double density;  // kg/m^3
  double speed;    // through the air, m/s
  double spin;     // |angular velocity|, rad/s
  double mass;     // the least over the step, kg
};

// A load on the vessel. Gravity is not one: it acts on the centre of gravity as a field in
// global axes, which the stepper adds, with its own stiffness (the orbits' pace).
class Contributor {
 public:
  // Its load at s, added to `load` (vessel frame).
  virtual void add(Sample &s, Load &load, int &lift_faults) const = 0;
  // How stiff it is at a state (by default not at all).
  virtual Stiffness stiffness(const StiffnessSample &) const { return {}; }

 protected:
  ~Contributor() = default;
};

// The loads on one vessel through a step, in the order they are summed.
struct Loads {
  const Contributor *list[3];
  int count = 0;
  void add(const Contributor &c) { list[count++] = &c; }
  const Contributor *const *begin() const { return list; }
  const Contributor *const *end() const { return list + count; }
};

// The loads on a vessel through a step: its thrust while that pushes, and while it may reach
// its reference body's air, the aerodynamic force and moments and the rotational drag.
Loads loads_on(const Craft &craft, bool in_air);

// ---- gravity: accelerations in global axes, m/s^2, at r from a body's centre (global axes)

// A point mass's pull, -GM r / |r|^3; inside the body that of a uniform sphere,
// -GM r / radius^3, so that a path through it stays finite until the touchdown catches it.
// Nought at the centre.
VECTOR3 point_mass_gravity(const Body &b, VECTOR3 r);

// The pull of the body's oblateness: the second zonal harmonic about its pole,
//   -3/2 J2 GM Rj^2 / |r|^4 ((1 - 5 s^2) r / |r| + 2 s pole),  s = r . pole / |r|,
// Rj being the radius J2 is referred to (Body::j2_radius). It pulls toward the equator's
// plane and, there, inward. Inside the body it is the value at the surface above, falling
// off toward the centre as the point-mass term does. Nought for a body without J2.
VECTOR3 zonal_gravity(const Body &b, VECTOR3 r);

// One body's field as the sum over the bodies takes it: where its centre lies, from the
// reference body's centre at one time of a step (nought for the reference body itself), and
// what its pull needs. Both the gravity of one vessel and that of vessels over arrays are
// sums of these terms, by the functions below, so that they agree to the bit.
struct Attractor {
  VECTOR3 offset{0, 0, 0};  // global axes, m
  double gm = 0;            // m^3/s^2
  double radius = 0;        // m
  bool zonal = false;       // with a J2 term
  double zonal_gm = 0;      // -3/2 J2 GM
  double j2_radius = 0;     // m
  VECTOR3 pole{0, 1, 0};    // unit, global axes
};
inline Attractor attractor(const Body &b, VECTOR3 offset) {
  return {offset, b.gm(), b.radius, b.j2 != 0, -1.5 * b.j2 * b.gm(), b.j2_radius, b.pole()};
}

// The point-mass pull at r from the centre (dist = |r| > 0), a uniform sphere's inside.
inline VECTOR3 point_mass_pull(double gm, double radius, VECTOR3 r, double dist) {
  const double inner = std::max(dist, radius);
  return r * -(gm / (inner * inner * inner));
}

// The zonal pull in the direction up (a unit vector) at the distance 1 / ro, outside the body.
inline VECTOR3 zonal_pull_at(const Attractor &a, VECTOR3 up, double ro) {
  const double s = dot(up, a.pole);  // the sine of the latitude
  const double q = a.j2_radius * ro;
  const double k = a.zonal_gm * q * q * ro * ro;
  return (up * (1 - 5 * s * s) + a.pole * (2 * s)) * k;
}

// The gravity of every body at r, relative to the centre of body ref (global without one),
// with the bodies where bm puts them: the sum of each body's point-mass and zonal pulls.
// With r = 0 it is the pull of the others on body ref's centre.
VECTOR3 gravity(const Bodies &bodies, const std::vector<BodyMotion> &bm, int ref, VECTOR3 r);

}  // namespace vk::host
