// The loads on a vessel in flight: each contributor gives a force and a torque in the vessel
// frame (x right, y up, z forward; torques about the centre of gravity, the vessel's origin),
// and the integrator sums them. Gravity acts on the centre of gravity: each body's field is
// an acceleration in global axes, which the integrator adds.
#pragma once

#include <cmath>
#include <vector>

#include "frame/api/types.h"
#include "host/physics/body.h"
#include "host/physics/geometry.h"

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

// The gravity of every body at r, relative to the centre of body ref (global without one),
// with the bodies where bm puts them: the sum of each body's point-mass and zonal pulls.
// With r = 0 it is the pull of the others on body ref's centre.
VECTOR3 gravity(const Bodies &bodies, const std::vector<BodyMotion> &bm, int ref, VECTOR3 r);

}  // namespace vk::host
